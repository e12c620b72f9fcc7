#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace spdlog {
class logger;
}

// Logging of the program. spdlog writes to the console and to the rotating
// log file in the settings folder; with the argument "--logfile" a Qt message
// handler appends every Qt debug, warning, critical and fatal message to the
// same file as one line:
//   "Warning: <text> ; <source file> ; <function> ; <line>"
class Logger
{
public:
    static constexpr std::size_t maxFileSize = 104857600;
    static constexpr std::size_t maxFiles = 99999;
    static constexpr const char* pattern = "[thread %t , time %H:%M:%S:%e] %v";

    // Built on the first call, which installs the handler when the
    // application's arguments hold "--logfile" (exact letter case).
    static Logger* instance();

    void initialize(const QStringList& arguments);
    // The Qt message handler. A fatal message asks the application to exit
    // with code 1 after its line is written.
    static void message(QtMsgType type, const QMessageLogContext& context, const QString& text);
    // The line the handler writes; empty for messages it does not write.
    static QString formatLine(QtMsgType type, const QMessageLogContext& context, const QString& text);
    // Appends one line to the log file; a line that cannot be written there
    // goes to standard error.
    void write(const QString& line);
    // Empties the log file.
    void clear();
    QString path() const;

    // Deletes the log file, then builds (or takes, when one already exists)
    // the logger named after the application over the console and rotating
    // file sinks and makes it spdlog's default logger: pattern above, level
    // info, every message flushed at once. When the log file cannot be
    // opened (a read-only settings folder, a file in its place) the log goes
    // to standard error instead of the file, and fileProblem() says why.
    static std::shared_ptr<spdlog::logger> setupSpdlog();
    // Why the last setupSpdlog() could not open the log file; empty when it
    // could.
    static QString fileProblem();

private:
    Logger();

    const QString m_path;
};
