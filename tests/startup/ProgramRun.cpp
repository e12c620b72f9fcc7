/*
 * Starts the built program as a child process in a throwaway environment and gathers its exit
 * code, output and running time. AppFolder sets up a folder with the program and what it needs
 * beside it, and Sandbox supplies private home, config and runtime folders. environment() turns a
 * sandbox into variables, start() launches with them, and collect() waits and fills in the result;
 * run() chains these steps. The clock handed to collect() has to be started before the program.
 */
#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace ProgramRun {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data, QIODevice::OpenMode mode)
{
    QFile f(path);
    return f.open(mode) && f.write(data) == data.size();
}

QString builtProgram()
{
    return QDir(QCoreApplication::applicationDirPath() + "/../../app").absoluteFilePath("Tarvos2");
}

bool AppFolder::create(const QString& builtProgram, const QStringList& plugins)
{
    if (!m_dir.isValid())
        return false;
    const QFileInfo program(builtProgram);
    m_program = m_dir.path() + "/Tarvos2";
    // A hard link costs no copying and, unlike a symbolic one, lets the program find itself in
    // this folder and not in the build tree. Copying covers a temporary folder on another file
    // system, where link() fails.
    if (::link(QFile::encodeName(builtProgram).constData(), QFile::encodeName(m_program).constData()) != 0
        && !QFile::copy(builtProgram, m_program))
        return false;
    const QDir built = program.absoluteDir();
    // The libraries the program links, not the sound-device plug-in beside
    // them: the sandboxed program runs without any plug-in.
    for (const QString& lib : built.entryList({QStringLiteral("*.so"), QStringLiteral("*.so.*")}, QDir::Files)) {
        if (lib != QLatin1String("libSonovex.so"))
            QFile::link(built.filePath(lib), m_dir.path() + "/" + lib);
    }
    QFile::link(built.filePath("translations"), m_dir.path() + "/translations");
    for (const QString& plugin : plugins) {
        const QString target = m_dir.path() + "/" + plugin;
        // The existence check is needed because a symbolic link to a missing file would be created
        // without complaint.
        if (!QFile::exists(built.filePath(plugin)) || !QDir().mkpath(QFileInfo(target).absolutePath())
            || !QFile::link(built.filePath(plugin), target))
            return false;
    }
    return true;
}

Sandbox::Sandbox()
{
    QDir().mkpath(home());
    QDir().mkpath(config());
    QDir().mkpath(runtime());
    // The XDG rules want the runtime folder open to its owner only, and Qt warns about other
    // permissions.
    QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment environment(const Sandbox& box, const QMap<QString, QString>& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Test settings left in the caller's shell must not reach the program; those a test wants come
    // in through extra.
    for (const char* name : {"TARVOS2_TEST_PASSWORD", "TARVOS2_TEST_SECOND_INSTANCE", "TARVOS2_TEST_QUIT_AFTER_MS",
                             "TARVOS2_TEST_STALL_BEFORE_CHECKSUM", "TARVOS2_TEST_POWER_ON_MS",
                             "TARVOS2_TEST_POWER_OFF_MS"})
        env.remove(name);
    env.insert("HOME", box.home());
    env.insert("XDG_CONFIG_HOME", box.config());
    env.insert("XDG_RUNTIME_DIR", box.runtime());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LANG", "C");
    env.insert("LC_ALL", "C");
    // No message box can wait for somebody to close it.
    env.insert("TARVOS2_TEST_PRINT_MESSAGES", "1");
    // Applied last, so a test can override any of the values above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

void start(QProcess& p, const QString& program, const Sandbox& box, const QStringList& args,
           const QMap<QString, QString>& extra)
{
    p.setProcessEnvironment(environment(box, extra));
    p.start(program, args);
}

Run collect(QProcess& p, const QElapsedTimer& clock, int timeoutMs)
{
    Run r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        // Waits for the killed process to be gone, so that its exit status and remaining output
        // can be read below.
        p.waitForFinished(5000);
    }
    r.ms = clock.elapsed();
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    if (!r.finished) {
        const QStringList seams = r.err.split('\n').filter(QStringLiteral("test seam: "));
        r.failure = QStringLiteral("waited %1 s for the program to end by itself, in vain (its last seam line: %2)\n%3")
                        .arg(timeoutMs / 1000)
                        .arg(seams.isEmpty() ? QStringLiteral("none") : seams.last())
                        .arg(r.err.right(3000));
    }
    return r;
}

Run run(const QString& program, const Sandbox& box, const QStringList& args, QMap<QString, QString> extra,
        const QByteArray& input)
{
    // Without a limit from the caller the program is told to quit by itself, so an ordinary run
    // does not end in the timeout.
    if (!extra.contains("TARVOS2_TEST_QUIT_AFTER_MS"))
        extra.insert("TARVOS2_TEST_QUIT_AFTER_MS", QString::number(quitMs));
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    start(p, program, box, args, extra);
    if (!input.isEmpty()) {
        p.waitForStarted();
        p.write(input);
        // Gives the program an end of file on its standard input once the data is written.
        p.closeWriteChannel();
    }
    return collect(p, clock);
}

QByteArray md5sumOf(const QString& path)
{
    QProcess p;
    p.start("md5sum", {path});
    p.waitForFinished(10000);
    // md5sum prints the digest, blanks and the path; the first field is turned from 32 hex digits
    // into 16 bytes. If the tool fails, the result is empty.
    return QByteArray::fromHex(p.readAllStandardOutput().split(' ').value(0));
}

} // namespace ProgramRun
