#include "SessionBusDaemon.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

void SessionBusDaemon::Process::setupChildProcess()
{
    // In a session of its own: a stopped member of a process group that is
    // left orphaned is sent SIGHUP and SIGCONT by the kernel, and the test's
    // group is left so when the test runs in the background. Killed when
    // the starting thread ends, or at once when the test is gone already.
    ::setsid();
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
}

SessionBusDaemon::~SessionBusDaemon()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    end();
    if (!m_daemon.waitForFinished(60000))
        m_daemon.kill();
}

bool SessionBusDaemon::start(const QString& dir, Socket socket)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return false;
    QFile config(dir + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("<busconfig><type>session</type><listen>unix:" +
                 QByteArray(socket == Socket::Abstract ? "abstract=" : "path=") + dir.toUtf8() +
                 "/bus</listen><policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" "
                 "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.parent = ::getpid();
    // Without forking: the process started is the daemon.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(60000))
        return false;
    m_pid = m_daemon.processId();
    QElapsedTimer waited;
    waited.start();
    while (!m_daemon.canReadLine() && waited.elapsed() < 60000 && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(1000);
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    return !m_address.isEmpty();
}

bool SessionBusDaemon::stop()
{
    if (m_daemon.state() != QProcess::Running || ::kill(pid_t(m_pid), SIGSTOP) != 0)
        return false;
    // The signal is delivered in the daemon's own time.
    QElapsedTimer waited;
    waited.start();
    while (!stopped() && waited.elapsed() < 60000)
        QThread::msleep(5);
    return stopped();
}

bool SessionBusDaemon::stopped() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (m_pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
}

void SessionBusDaemon::end()
{
    if (m_pid > 0) {
        ::kill(pid_t(m_pid), SIGCONT);
        ::kill(pid_t(m_pid), SIGTERM);
    }
}
