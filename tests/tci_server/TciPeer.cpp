/*
 * Drives a Python script as a child process: commands go out as lines on its standard input, and
 * its output lines are sorted into messages and events. The readLines() slot does the sorting,
 * filing "recv" lines by client name and all others in one event list. The waiting methods spin
 * the event loop until those stores satisfy a condition or time runs out, so a result can only
 * appear while events are processed. start() must come before any command.
 */
#include "TciPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QTimer>

#ifndef TCI_PEER_SCRIPT
#error TCI_PEER_SCRIPT names the peer script
#endif

namespace {

// Runs the event loop until done() holds. The thread sleeps until an event
// comes (the peer's output, a socket, the wake-up timer); the timer only
// bounds how late the deadline is noticed.
template <typename Done>
bool waitUntil(Done done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setSingleShot(true);
    // The condition is tested before the deadline, so a wait with no time left still succeeds if
    // it already holds.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Without this timer, WaitForMoreEvents could block past the deadline. With 500 ms left it
        // wakes after 20, with 7 left after 7, and never with 0.
        wake.start(int(qBound<qint64>(1, deadline.remainingTime(), 20)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

TciPeer::TciPeer(QObject* parent)
    : QObject(parent)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &TciPeer::readLines);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

TciPeer::~TciPeer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        // This wait runs no event loop, so a server on this thread cannot answer closing
        // handshakes meanwhile.
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool TciPeer::start()
{
    // Debian's interpreter, where python3-websockets is installed.
    m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TCI_PEER_SCRIPT)});
    // True means the interpreter was launched, not that the script is ready.
    return m_process.waitForStarted(10000);
}

void TciPeer::command(const QString& line)
{
    // The newline ends the command, so the line itself must hold none.
    m_process.write(line.toUtf8() + '\n');
}

bool TciPeer::open(const QString& name, quint16 port, bool noread, const QString& source)
{
    command(QStringLiteral("open %1 %2%3%4")
                .arg(name)
                .arg(port)
                .arg(noread ? QStringLiteral(" noread") : QString())
                .arg(source.isEmpty() ? QString() : QStringLiteral(" from ") + source));
    // Events are never removed, so each open needs a fresh name: an earlier line for the same name
    // would end the wait at once.
    const QString ok = QStringLiteral("open ") + name;
    const QString failed = QStringLiteral("error ") + name;
    waitUntil([&] {
        for (const QString& e : qAsConst(m_events))
            if (e == ok || e.startsWith(failed))
                return true;
        return false;
    }, 30000);
    return m_events.contains(ok);
}

void TciPeer::send(const QString& name, const QString& text)
{
    command(QStringLiteral("send %1 %2").arg(name, text));
}

qint64 TciPeer::sendStamped(const QString& name, const QString& text, int timeoutMs)
{
    // Every "sent" line of NAME before this one is already taken.
    const QString prefix = QStringLiteral("sent ") + name + QLatin1Char(' ');
    int seen = 0;
    for (const QString& e : qAsConst(m_events))
        seen += e.startsWith(prefix) ? 1 : 0;
    command(QStringLiteral("stamp %1 %2").arg(name, text));
    qint64 ns = -1;
    waitUntil([&] {
        int n = 0;
        for (const QString& e : qAsConst(m_events)) {
            // With two earlier stamps, seen is 2 and the third matching line is taken; n counts
            // matching lines only.
            if (e.startsWith(prefix) && n++ == seen) {
                bool ok = false;
                ns = e.mid(prefix.size()).toLongLong(&ok);
                if (!ok)
                    ns = -1;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return ns;
}

QStringList TciPeer::received(const QString& name) const
{
    return m_received.value(name);
}

bool TciPeer::waitReceived(const QString& name, int count, int timeoutMs)
{
    return waitUntil([&] { return m_received.value(name).size() >= count; }, timeoutMs);
}

int TciPeer::waitFor(const QString& name, const QString& text, int timeoutMs, int from)
{
    waitUntil([&] { return m_received.value(name).indexOf(text, from) >= 0; }, timeoutMs);
    return m_received.value(name).indexOf(text, from);
}

bool TciPeer::waitEvent(const QString& line, int timeoutMs)
{
    return waitUntil([&] { return m_events.contains(line); }, timeoutMs);
}

int TciPeer::waitClosed(const QString& name, int timeoutMs)
{
    // The trailing space keeps client "a" from matching "a1".
    const QString prefix = QStringLiteral("closed ") + name + QLatin1Char(' ');
    int code = -1;
    waitUntil([&] {
        for (const QString& e : qAsConst(m_events)) {
            if (e.startsWith(prefix)) {
                bool ok = false;
                code = e.mid(prefix.size()).toInt(&ok);
                // An unreadable code becomes 0, since -1 means not closed.
                if (!ok)
                    code = 0;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return code;
}

QList<int> TciPeer::times(const QString& name) const
{
    return m_times.value(name);
}

void TciPeer::clear(const QString& name)
{
    // Later indexes count from 0 again; events, including the close code, stay.
    m_received.remove(name);
    m_times.remove(name);
}

void TciPeer::readLines()
{
    // Output may arrive in mid-line, so the unfinished tail waits here for the next read.
    m_partial += m_process.readAllStandardOutput();
    int end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
        if (line.startsWith(QLatin1String("recv "))) {
            // recv NAME MS TEXT
            const int a = line.indexOf(QLatin1Char(' '), 5);
            // For "recv a 12 dds:0;" a is 6 and b is 9, giving name "a", time 12 and the text from
            // index 10, which may itself contain spaces.
            const int b = a < 0 ? -1 : line.indexOf(QLatin1Char(' '), a + 1);
            if (b < 0)
                continue;
            const QString name = line.mid(5, a - 5);
            // Both lists grow together, so one index fits a message and its time.
            m_times[name] << line.mid(a + 1, b - a - 1).toInt();
            m_received[name] << line.mid(b + 1);
        } else {
            m_events << line;
        }
    }
}
