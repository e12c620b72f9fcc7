#pragma once

// Runs the real program for the tests. Every run gets fresh HOME,
// XDG_CONFIG_HOME and XDG_RUNTIME_DIR folders and the offscreen platform;
// the program's modal questions are answered and its message boxes printed
// through its test seam (environment variables), and it closes its main
// window by itself shortly after start.

#include "ProgramWatch.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ProgramRun {

constexpr int quitMs = 200;
// A whole run: the start, the main window's time and the end.
constexpr int runTimeoutMs = programStartMs + programStepMs;

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& data, QIODevice::OpenMode mode = QIODevice::WriteOnly);

// The program built beside the test executables (build/app/Tarvos2).
QString builtProgram();

// A folder with its own copy of the program (a hard link, so the program's
// folder, and with it its instance key and installation settings, is this
// one) and links to the libraries beside the built program. The plug-ins it
// holds are the ones named, by their place below the built program's folder
// ("device/libKalyx2.so"); without any, the program runs without plug-ins.
class AppFolder
{
public:
    bool create(const QString& builtProgram, const QStringList& plugins = {});
    QString program() const { return m_program; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir{QDir::homePath() + "/app-XXXXXX"};
    QString m_program;
};

// The user side of one or more runs: home, configuration and runtime folders.
class Sandbox
{
public:
    Sandbox();
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString home() const { return m_dir.path() + "/home"; }
    QString config() const { return m_dir.path() + "/config"; }
    QString runtime() const { return m_dir.path() + "/run"; }
    QString settings() const { return config() + "/Kestrova/Tarvos2"; }
    QString file(const QString& name) const { return settings() + "/" + name; }

private:
    // Short, so the local socket path stays well inside its limit.
    QTemporaryDir m_dir{QDir::tempPath() + "/tst-XXXXXX"};
};

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString out;
    QString err;
    qint64 ms = 0;
    // What a run that did not end by itself was waiting for, and how far it got.
    QString failure;

    bool seamReported(const QString& what) const { return err.contains("test seam: " + what); }
    // How many seam lines begin with `what`.
    int seamCount(const QString& what) const { return err.count("test seam: " + what); }
};

QProcessEnvironment environment(const Sandbox& box, const QMap<QString, QString>& extra);
void start(QProcess& p, const QString& program, const Sandbox& box, const QStringList& args,
           const QMap<QString, QString>& extra);
Run collect(QProcess& p, const QElapsedTimer& clock, int timeoutMs = runTimeoutMs);
// A run to its end; it quits quitMs after its main window is shown unless
// `extra` says otherwise.
Run run(const QString& program, const Sandbox& box, const QStringList& args, QMap<QString, QString> extra = {},
        const QByteArray& input = QByteArray());
// The raw digest md5sum(1) gives for a file.
QByteArray md5sumOf(const QString& path);

} // namespace ProgramRun
