/*
 * Gives the CAT tests a linked terminal pair, a peer port to talk through, a recorder of key calls
 * and a log of port messages. Bytes a test sends through PeerPort cross the socat pair to the code
 * under test, and the answers gather in a buffer until taken. The recorder and the port log are
 * each guarded by a mutex, so other threads may add to them while the test thread reads.
 */
#include "CatTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtTest>

#include <mutex>

PtyPair::PtyPair()
{
    static int serial = 0;
    // The counter separates pairs within one process: with process id 4711 the first pair's names
    // end in "cat4711x1a" and "cat4711x1b", the second's in "cat4711x2a" and "cat4711x2b".
    const QString stem = m_dir.path() + QStringLiteral("/cat%1x%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    m_a = stem + QStringLiteral("a");
    m_b = stem + QStringLiteral("b");
    m_ready = start();
}

bool PtyPair::start()
{
    stop();
    // Names an ended pair left behind would keep the new one from linking.
    QFile::remove(m_a);
    QFile::remove(m_b);
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + m_a,
                                            QStringLiteral("pty,raw,echo=0,link=") + m_b});
    if (!m_socat.waitForStarted(10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    // A started process has not necessarily made its links yet, so both names are polled for up to
    // 10 s.
    while (clock.elapsed() < 10000) {
        if (QFileInfo::exists(m_a) && QFileInfo::exists(m_b))
            return true;
        QTest::qWait(10);
    }
    return false;
}

void PtyPair::stop()
{
    if (m_socat.state() == QProcess::NotRunning)
        return;
    m_socat.terminate();
    // A process that ignores the polite request for 5 s is killed, and the last wait lets QProcess
    // see it end before a restart.
    if (!m_socat.waitForFinished(5000))
        m_socat.kill();
    m_socat.waitForFinished(5000);
}

PtyPair::~PtyPair()
{
    stop();
}

bool PeerPort::open(const QString& name)
{
    m_port.setPortName(name);
    m_port.setBaudRate(9600);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    QObject::connect(&m_port, &QIODevice::readyRead, [this] { m_received += m_port.readAll(); });
    return true;
}

void PeerPort::send(const QByteArray& bytes)
{
    m_port.write(bytes);
    // write() only queues the bytes; waiting here pushes them out without the event loop.
    m_port.waitForBytesWritten(5000);
}

QByteArray PeerPort::readAtLeast(int count, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // qWait() runs the event loop, which lets the readyRead handler fill the buffer; on a time-out
    // whatever came is returned, possibly fewer than count bytes.
    while (m_received.size() < count && clock.elapsed() < ms)
        QTest::qWait(5);
    return take();
}

QByteArray PeerPort::take()
{
    QCoreApplication::processEvents();
    m_received += m_port.readAll();
    // Leaves the buffer empty, so each byte is handed out once.
    return std::exchange(m_received, QByteArray());
}

void RecordingKeys::setKey(uint transceiver, uint source, bool dash, bool dot)
{
    std::lock_guard<std::mutex> l(m_mutex);
    // Dash and dot are folded into one state, true when either is set.
    m_calls.push_back({QStringLiteral("paddle"), transceiver, source, dash || dot, std::chrono::steady_clock::now()});
}

void RecordingKeys::setKey(uint transceiver, uint source, bool key)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_calls.push_back({QStringLiteral("key"), transceiver, source, key, std::chrono::steady_clock::now()});
}

void RecordingKeys::setTrx(uint transceiver, uint ptt, bool state)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_calls.push_back({QStringLiteral("trx"), transceiver, ptt, state, std::chrono::steady_clock::now()});
}

std::vector<RecordingKeys::Call> RecordingKeys::calls() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    // The copy is made under the lock, so callers can walk it while new calls are recorded.
    return m_calls;
}

int RecordingKeys::count() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return int(m_calls.size());
}

void RecordingKeys::clear()
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_calls.clear();
}

void offerPorts(const QStringList& names)
{
    // A colon separates the names, as in "/tmp/a:/tmp/b", so no name may contain one.
    qputenv("TARVOS2_CAT_PORTS", names.join(QLatin1Char(':')).toLocal8Bit());
}

namespace {

std::mutex g_portLogLock;
QStringList g_portLog;
QtMessageHandler g_previousHandler = nullptr;

void keepPortLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("serial port"))) {
        // The lock ends with this block, before the previous handler runs, so that handler is
        // never called with it held.
        std::lock_guard<std::mutex> l(g_portLogLock);
        g_portLog << text;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

void recordPortLog()
{
    // Call this once per process: a second call would store keepPortLine as its own predecessor,
    // and it would then call itself without end.
    g_previousHandler = qInstallMessageHandler(&keepPortLine);
}

int portLogged(const char* what)
{
    std::lock_guard<std::mutex> l(g_portLogLock);
    return int(g_portLog.filter(QLatin1String(what)).size());
}

void clearPortLog()
{
    std::lock_guard<std::mutex> l(g_portLogLock);
    g_portLog.clear();
}
