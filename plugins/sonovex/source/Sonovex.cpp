/*
 * Hands out one shared logger, set up on the first call to log() and kept for the life of the
 * process.
 */
#include "Sonovex.h"

#include "SonovexLog.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

Sonovex::Sonovex(QObject* parent) : QObject(parent) {}

namespace sonovex {

spdlog::logger& log()
{
    static const std::shared_ptr<spdlog::logger> logger = [] {
        std::shared_ptr<spdlog::logger> existing = spdlog::get("Sonovex");
        // spdlog throws when a name is registered twice, so a new logger is registered only if the
        // lookup gave null.
        if (!existing) {
            existing = std::make_shared<spdlog::logger>("Sonovex", std::make_shared<spdlog::sinks::stderr_sink_mt>());
            spdlog::register_logger(existing);
        }
        existing->set_pattern("[thread %t , time %H:%M:%S:%e] %v", spdlog::pattern_time_type::local);
        return existing;
    }();
    return *logger;
}

} // namespace sonovex
