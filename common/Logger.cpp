/*
 * Two log writers share one file path: a Qt message handler that opens, appends and closes the
 * file for each line, and an spdlog logger that writes through sinks kept for the whole run. The
 * handler goes in while the singleton is built, and from then on it reaches the file through that
 * singleton. The spdlog setup needs no Logger object.
 */
#include "Logger.h"

#include "Common.h"
#include "SafeSave.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <vector>

Logger* Logger::instance()
{
    static Logger logger;
    return &logger;
}

Logger::Logger()
    : m_path(Common::logFile())
{
    initialize(QCoreApplication::arguments());
}

void Logger::initialize(const QStringList& arguments)
{
    if (!arguments.contains(QStringLiteral("--logfile")))
        return;
    // Emptied before the handler goes in, so the first message caught is not wiped.
    clear();
    qInstallMessageHandler(&Logger::message);
}

QString Logger::formatLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const char* prefix = nullptr;
    switch (type) {
    case QtDebugMsg: prefix = "Debug: "; break;
    case QtWarningMsg: prefix = "Warning: "; break;
    case QtCriticalMsg: prefix = "Critical: "; break;
    case QtFatalMsg: prefix = "Fatal: "; break;
    // The empty result tells message() to write nothing.
    case QtInfoMsg: return QString();
    }
    return QLatin1String(prefix) + text + " ; " + QString::fromLocal8Bit(context.file) + " ; "
           + QString::fromLocal8Bit(context.function) + " ; " + QString::number(context.line);
}

void Logger::message(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QString line = formatLine(type, context, text);
    if (!line.isEmpty())
        instance()->write(line);
    if (type == QtFatalMsg)
        QCoreApplication::exit(1);
}

void Logger::write(const QString& line)
{
    QFile file(m_path);
    // Append puts the line after whatever the file holds by then, spdlog's lines included.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        return;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << line << '\n';
    stream.flush();
    file.close();
}

void Logger::clear()
{
    QFile file(m_path);
    // Opening with WriteOnly alone truncates the file; nothing has to be written.
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

QString Logger::path() const
{
    return m_path;
}

namespace {
QString g_fileProblem;
} // namespace

QString Logger::fileProblem()
{
    return g_fileProblem;
}

std::shared_ptr<spdlog::logger> Logger::setupSpdlog()
{
    const std::string file = Common::logFile().toLocal8Bit().toStdString();

    // Static, so a second call reuses the open sinks and does not delete the log being written.
    // After a failed opening the file is not tried again either, and g_fileProblem keeps its text.
    static std::vector<spdlog::sink_ptr> sinks;
    if (sinks.empty()) {
        QFile::remove(Common::logFile());
        sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
        try {
            sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file, maxFileSize, maxFiles, false));
            SafeSave::giveToFolderOwner(Common::logFile());
            g_fileProblem.clear();
        } catch (const spdlog::spdlog_ex& e) {
            // The program runs on; its log then goes to standard error.
            g_fileProblem = QString::fromLocal8Bit(e.what());
            sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        }
    }

    std::shared_ptr<spdlog::logger> logger = spdlog::get(Common::applicationName);
    // Registering a name twice throws in spdlog, hence the lookup first.
    if (!logger) {
        logger = std::make_shared<spdlog::logger>(Common::applicationName, sinks.begin(), sinks.end());
        spdlog::register_logger(logger);
    }
    spdlog::set_default_logger(logger);
    for (const spdlog::sink_ptr& sink : sinks)
        sink->set_pattern(pattern);
    spdlog::flush_on(spdlog::level::debug);
    spdlog::set_level(spdlog::level::info);
    if (!g_fileProblem.isEmpty())
        logger->warn("The log goes to standard error: {}", g_fileProblem.toStdString());
    return logger;
}
