#pragma once

namespace spdlog {
class logger;
}

namespace sonovex {

// The plug-in's logger ("Sonovex"), pattern
// "[thread %t , time %H:%M:%S:%e] %v" in local time. spdlog's registry is
// one per process, so a logger of that name made elsewhere is taken over.
spdlog::logger& log();

} // namespace sonovex
