#include "TciClosingDrain.h"
#include "TciCommandFrequency.h"
#include "TciCommandReceiver.h"
#include "TciCommandRxLevel.h"
#include "TciCommandTable.h"
#include "TciControlItem.h"
#include "IQReceiverChannelClient.h"
#include "IQReceiverClient.h"
#include "IqServer.h"
#include "TciStreamHeader.h"
#include "TciParser.h"
#include "TciPeer.h"
#include "TciServer.h"
#include "TciTrxState.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace Kestrova;

#if defined(__SANITIZE_ADDRESS__)
#define TCI_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TCI_SANITIZED 1
#endif
#endif

#ifndef TCI_FLOOD_SCRIPT
#error TCI_FLOOD_SCRIPT names the flood script
#endif
#ifndef TCI_WIRE_SCRIPT
#error TCI_WIRE_SCRIPT names the script of misbehaving clients
#endif

namespace {

// Bytes the heap holds now.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What a raw WebSocket client saw that opened a text message announced as
// 1 TiB and then sent its payload without pause until it could not.
struct EndlessSender {
    bool opened = false;
    QByteArray received; // everything after the opening handshake
    bool endOfData = false; // the server ended its side before the client was cut
    bool cut = false; // a send or receive failed: the server reset the connection
    std::atomic<bool> done{false};
};

void sendWithoutEnd(quint16 port, EndlessSender* result)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        result->done = true;
        return;
    }
    const QByteArray request = QByteArrayLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                                 "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                 "Sec-WebSocket-Version: 13\r\n\r\n");
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray in;
    char buffer[65536];
    while (!in.contains("\r\n\r\n") && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        in.append(buffer, int(n));
    }
    const int headerEnd = in.indexOf("\r\n\r\n");
    result->opened = in.startsWith("HTTP/1.1 101") && headerEnd > 0;
    if (result->opened) {
        result->received = in.mid(headerEnd + 4);
        // FIN + text, masked, 64-bit length 2^40, mask key 0.
        QByteArray header("\x81\xff", 2);
        const quint64 length = quint64(1) << 40;
        for (int shift = 56; shift >= 0; shift -= 8)
            header.append(char((length >> shift) & 0xff));
        header.append(4, '\0');
        ::send(fd, header.constData(), size_t(header.size()), MSG_NOSIGNAL);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const QByteArray payload(65536, 'a');
        while (!result->cut && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, short(POLLIN | POLLOUT), 0};
            if (::poll(&p, 1, 100) < 0)
                break;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n > 0)
                    result->received.append(buffer, int(n));
                else if (n == 0)
                    result->endOfData = true;
                else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    result->cut = true;
            }
            if (!result->cut && (p.revents & POLLOUT)) {
                const ssize_t n = ::send(fd, payload.constData(), size_t(payload.size()), MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    result->cut = true;
            }
            if (result->endOfData && !(p.revents & POLLOUT))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::close(fd);
    result->done = true;
}

// The close code of the first close frame in data (unmasked server frames),
// -1 when there is none.
int closeCodeIn(const QByteArray& data)
{
    int at = 0;
    while (at + 2 <= data.size()) {
        const int opcode = quint8(data.at(at)) & 0x0f;
        quint64 length = quint8(data.at(at + 1)) & 0x7f;
        int start = at + 2;
        if (length == 126 || length == 127) {
            const int bytes = length == 126 ? 2 : 8;
            if (start + bytes > data.size())
                return -1;
            length = 0;
            for (int i = 0; i < bytes; ++i)
                length = (length << 8) | quint8(data.at(start + i));
            start += bytes;
        }
        if (quint64(data.size() - start) < length)
            return -1;
        if (opcode == 0x8)
            return length >= 2 ? (quint8(data.at(start)) << 8) | quint8(data.at(start + 1)) : -1;
        at = start + int(length);
    }
    return -1;
}

// The descriptors this process has open.
int openDescriptors()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count - 1; // the folder's own
}

// The soft limit of open files lowered for a scope (the hard one kept).
class FileLimit
{
public:
    explicit FileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min(soft, m_saved.rlim_cur);
        m_ok = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

// A TCP connection to port on loopback (-1 on failure), non-blocking once
// connected; closed with the object.
class RawConnection
{
public:
    explicit RawConnection(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0)
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawConnection() { close(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool send(const QByteArray& data)
    {
        return ::send(m_fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == data.size();
    }
    // Reads what has come; true once the server has ended the connection
    // (end of data or reset).
    bool ended()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                m_received.append(buffer, int(n));
                continue;
            }
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
    }
    const QByteArray& received() const { return m_received; }

private:
    int m_fd = -1;
    QByteArray m_received;
};

const QByteArray OpeningRequest =
    QByteArrayLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");

// The processor time of the calling thread, ms.
double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// tci_flood.py: many raw connections held by a process of their own.
class Flood
{
public:
    bool start(quint16 port, const QString& mode, int count)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TCI_FLOOD_SCRIPT), QString::number(port),
                                                            mode, QString::number(count)});
        return m_process.waitForStarted(10000);
    }
    ~Flood()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void command(const QByteArray& line) { m_process.write(line + '\n'); }
    // The next line that starts with prefix (the event loop runs meanwhile);
    // empty on time-out.
    QString waitLine(const QString& prefix, int timeoutMs)
    {
        // The thread sleeps only until the next event (QTest::qWaitFor sleeps
        // 10 ms a round, in which the listener's queue of 50 can fill up and
        // connections wait a second to try again).
        QString found;
        QDeadlineTimer deadline(timeoutMs);
        QTimer wake;
        wake.setSingleShot(true);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            wake.start(int(qBound<qint64>(1, deadline.remainingTime(), 20)));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return found;
    }
    // "count" answered: the connections the server has not ended.
    int stillOpen()
    {
        command("count");
        const QString line = waitLine(QStringLiteral("open "), 30000);
        return line.isEmpty() ? -1 : line.mid(5).toInt();
    }
    bool quit()
    {
        command("quit");
        return !waitLine(QStringLiteral("bye"), 30000).isEmpty();
    }

private:
    QProcess m_process;
};

// The highest descriptor count, handshaking and drain count seen while it
// lives: sampled every 5 ms by the event loop of whatever waits.
class Peaks
{
public:
    explicit Peaks(TciServer& server)
        : m_server(server)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(5);
        sample();
    }
    void sample()
    {
        descriptors = std::max(descriptors, openDescriptors());
        handshaking = std::max(handshaking, m_server.handshakingCount());
        drains = std::max(drains, m_server.closingDrainCount());
    }
    int descriptors = 0;
    int handshaking = 0;
    int drains = 0;

private:
    TciServer& m_server;
    QTimer m_timer;
};

// tci_wire.py: raw clients that misbehave, in a process of their own.
class Wire
{
public:
    bool start(quint16 port, const QString& source, const QStringList& args)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(TCI_WIRE_SCRIPT), QString::number(port), source} + args);
        return m_process.waitForStarted(10000);
    }
    ~Wire()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The next line that starts with prefix (the event loop runs meanwhile);
    // empty on time-out.
    QString waitLine(const QString& prefix, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        QTimer wake;
        wake.setSingleShot(true);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            wake.start(int(qBound<qint64>(1, deadline.remainingTime(), 20)));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return QString();
    }
    // How many of its connections the server has closed so far.
    int closed()
    {
        m_process.write("count\n");
        const QString line = waitLine(QStringLiteral("closed "), 30000);
        return line.isEmpty() ? -1 : line.mid(7).toInt();
    }

private:
    QProcess m_process;
};

// The largest unsent count of any connection, sampled every 5 ms while it lives.
class UnsentPeak
{
public:
    explicit UnsentPeak(TciServer& server)
        : m_server(server)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(5);
    }
    void sample()
    {
        for (TciControlItem* item : m_server.control().items())
            peak = std::max(peak, item->unsentBytes());
    }
    qint64 peak = 0;

private:
    TciServer& m_server;
    QTimer m_timer;
};

// Resident memory of the process, bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

// Warnings and notes of the code under test, collected while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    static QStringList lines() { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        s_lines << text;
        if (s_previous)
            s_previous(type, context, text);
    }
    static QStringList s_lines;
    static QtMessageHandler s_previous;
};
QStringList LogCapture::s_lines;
QtMessageHandler LogCapture::s_previous = nullptr;

// Feeds receiver IQ into the IQ server from a thread of its own, at rate.
class IqFeeder
{
public:
    explicit IqFeeder(double rate)
        : m_thread([this, rate] { run(rate); })
    {
    }
    ~IqFeeder()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void run(double rate)
    {
        std::vector<complex<double>> block(400, complex<double>{0.25, -0.25});
        const auto period = std::chrono::nanoseconds(qint64(1e9 * 400 / rate));
        auto next = std::chrono::steady_clock::now();
        while (!m_stop) {
            IqServer::instance()->writeIQ(0, block.data(), uint(block.size()));
            next += period;
            std::this_thread::sleep_until(next);
        }
    }
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class TstTciServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dump();
    void frequency();
    void receiver();
    void outOfRangeSetsMakeNothing_data();
    void outOfRangeSetsMakeNothing();
    void distinctIndexesStayBounded();
    void connectionLimit();
    void messageOfTheLimit();
    void oversizedMessage_data();
    void oversizedMessage();
    void clientThatKeepsSending();
    void clientThatDoesNotRead();
    void unfinishedHandshakeIsClosed();
    void endedHandshakesLeaveTheList();
    void idleFloodAtLowFileLimit();
    void oversizedFlood();
    void acceptWithoutDescriptors();
    void unsentBytesStayBounded_data();
    void unsentBytesStayBounded();
    void nonReadersCostNothing();
    void keepAlive_data();
    void keepAlive();
    void placesPerAddress_data();
    void placesPerAddress();
    void fairService_data();
    void fairService();

private:
    // Opens real clients named prefix1, prefix2, ... until one is open
    // (false after timeoutMs); its name in name.
    bool openRetrying(const QString& prefix, int timeoutMs, QString* name, int* tries);
    // Waits until the server has accepted n connections.
    bool waitConnections(int n);
    // Cells of every coalescing command of the first connection.
    int cellsOfFirst();
    // Sends a query from name and waits for its answer: everything the
    // server sent name before it has arrived.
    bool sync(const QString& name);

    std::unique_ptr<TciTrxState> m_state;
    std::unique_ptr<TciServer> m_server;
    std::unique_ptr<TciPeer> m_peer;
    quint16 m_port = 0;
};

void TstTciServer::initTestCase()
{
    qRegisterMetaType<qlonglong>("qlonglong");
}

void TstTciServer::init()
{
    m_state = std::make_unique<TciTrxState>(true, nullptr);
    m_state->setTrxCount(2);
    m_server = std::make_unique<TciServer>(*m_state, nullptr);
    QVERIFY(m_server->open(0));
    m_port = m_server->serverPort();
    QVERIFY(m_port != 0);
    m_peer = std::make_unique<TciPeer>();
    QVERIFY(m_peer->start());
    // The state ignores VFO requests in its first 100 ms; set-up waits that
    // out before any test sends one.
    QTest::qWait(static_cast<int>(TciTrxState::HoldOffMs) + 50);
}

void TstTciServer::cleanup()
{
    // The peer closes its clients and leaves while this thread serves the
    // closing handshakes (a peer told to quit in its destructor, with no
    // event loop running, waits out its own close time-outs first).
    if (m_peer) {
        m_peer->command(QStringLiteral("quit"));
        QVERIFY(m_peer->waitEvent(QStringLiteral("bye"), 60000));
    }
    m_peer.reset();
    m_server.reset();
    m_state.reset();
}

bool TstTciServer::waitConnections(int n)
{
    return QTest::qWaitFor([&] { return m_server->control().count() == n; }, 30000);
}

int TstTciServer::cellsOfFirst()
{
    const QList<TciControlItem*> items = m_server->control().items();
    if (items.isEmpty())
        return -1;
    TciControlItem* item = items.first();
    int cells = 0;
    for (auto* c : item->findChildren<TciCommandVfo*>())
        cells += c->cellCount();
    for (auto* c : item->findChildren<TciCommandDds*>())
        cells += c->cellCount();
    for (auto* c : item->findChildren<TciCommandIf*>())
        cells += c->cellCount();
    for (auto* c : item->findChildren<TciCommandModulation*>())
        cells += c->cellCount();
    for (auto* c : item->findChildren<TciCommandRxFilter*>())
        cells += c->cellCount();
    for (auto* c : item->findChildren<TciCommandRxChannel*>())
        cells += c->cellCount();
    for (auto* c : item->findChildren<TciCommandRxLevel*>())
        cells += c->cellCount();
    return cells;
}

bool TstTciServer::sync(const QString& name)
{
    const int before = m_peer->received(name).size();
    m_peer->send(name, QStringLiteral("rx_smeter:0,0"));
    return m_peer->waitFor(name, QStringLiteral("rx_smeter:0,0,-130;"), 60000, before) >= before;
}

bool TstTciServer::openRetrying(const QString& prefix, int timeoutMs, QString* name, int* tries)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; clock.elapsed() < timeoutMs; ++i) {
        *tries = i;
        *name = prefix + QString::number(i);
        if (m_peer->open(*name, m_port))
            return true;
        QTest::qWait(200);
    }
    return false;
}

void TstTciServer::dump()
{
    // What the parser sends for this state is what the client must read.
    TciTrxState own(false, nullptr);
    own.setTrxCount(m_state->trxCount()); // as the connection sets its own state
    QObject owner;
    TciParser parser;
    createTciCommands(parser, *m_state, own, &owner);
    QStringList expected;
    connect(&parser, &TciParser::message, [&](const QString& m) { expected << m; });
    parser.sendStatus();

    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(m_peer->waitReceived("a", expected.size()));
    QVERIFY(sync("a"));
    QStringList got = m_peer->received("a");
    got.removeLast(); // the sync answer
    QCOMPARE(got.first(), QStringLiteral("protocol:tarv,1.4;"));
    QCOMPARE(got, expected);
    const int ready = got.indexOf("ready;");
    QVERIFY(ready > got.lastIndexOf(QRegularExpression("rx_channel_enable:.*")));
    QVERIFY(ready < got.indexOf(QRegularExpression("rx_volume:.*")));
    QCOMPARE(m_server->control().count(), 1);

    // A client that leaves is deleted and leaves the list.
    m_peer->command("close a");
    QCOMPARE(m_peer->waitClosed("a"), 1000);
    QVERIFY(waitConnections(0));
}

void TstTciServer::frequency()
{
    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(m_peer->open("b", m_port));
    QVERIFY(waitConnections(2));
    QVERIFY(m_peer->waitFor("a", "ready;") >= 0);
    QVERIFY(m_peer->waitFor("b", "ready;") >= 0);
    QVERIFY(sync("a"));
    QVERIFY(sync("b"));

    // A set from one client is announced to both.
    const int aBefore = m_peer->received("a").size();
    const int sentAt = m_peer->times("a").isEmpty() ? 0 : m_peer->times("a").last();
    m_peer->send("a", "dds:0,7100000");
    const int atA = m_peer->waitFor("a", "dds:0,7100000;");
    QVERIFY(atA >= aBefore);
    QVERIFY(m_peer->waitFor("b", "dds:0,7100000;") >= 0);
    QCOMPARE(m_state->ddsFreq(0), 7100000.0);
    qInfo("set to notification, roughly: %d ms", m_peer->times("a").at(atA) - sentAt);

    // A query answers the asker only.
    m_peer->clear("a");
    m_peer->clear("b");
    m_peer->send("b", "dds:0");
    QCOMPARE(m_peer->waitFor("b", "dds:0,7100000;"), 0);
    QVERIFY(sync("a"));
    QCOMPARE(m_peer->received("a"), QStringList{"rx_smeter:0,0,-130;"});

    // Ten sets within one message, and so within one period: one delivery,
    // the last frequency.
    QSignalSpy vfo(m_state.get(), &TciTrxState::vfoChanged);
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("vfo:0,0,%1").arg(7000000 + 1000 * i);
    m_peer->clear("a");
    m_peer->send("a", ten.join(';'));
    QVERIFY(vfo.wait(10000));
    QVERIFY(m_peer->waitFor("a", "vfo:0,0,7010000;") >= 0);
    // Several periods later still one.
    QTest::qWait(500);
    QCOMPARE(vfo.count(), 1);
    QCOMPARE(vfo.at(0).at(2).toLongLong(), 7010000LL);
    QCOMPARE(m_state->vfo(0, 0), 7010000LL);
    QCOMPARE(m_peer->received("a").filter(QRegularExpression("^vfo:0,0,")).size(), 1);

    // While transmitting, a set is answered with the unchanged line and
    // reaches nothing, also when a cell exists already.
    const QString ddsNow = QStringLiteral("dds:0,%1;").arg(qint64(m_state->ddsFreq(0)));
    QVERIFY(m_state->setTrx(0, true));
    QVERIFY(m_peer->waitFor("a", "trx:0,true;") >= 0);
    QSignalSpy dds(m_state.get(), &TciTrxState::ddsFreqChanged);
    m_peer->clear("a");
    m_peer->send("a", "dds:0,14000000");
    QCOMPARE(m_peer->waitFor("a", ddsNow), 0);
    QTest::qWait(300);
    QCOMPARE(dds.count(), 0);
    QVERIFY(m_state->setTrx(0, false));
    QVERIFY(m_peer->waitFor("b", "trx:0,false;") >= 0);

    // Every channel of a transceiver.
    m_peer->clear("b");
    m_peer->send("b", "vfo:0,-1");
    QVERIFY(m_peer->waitReceived("b", 2));
    QVERIFY(sync("b"));
    QCOMPARE(m_peer->received("b"),
             (QStringList{QStringLiteral("vfo:0,0,%1;").arg(m_state->vfo(0, 0)),
                          QStringLiteral("vfo:0,1,%1;").arg(m_state->vfo(0, 1)), "rx_smeter:0,0,-130;"}));
}

void TstTciServer::receiver()
{
    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(m_peer->open("b", m_port));
    QVERIFY(waitConnections(2));
    QVERIFY(sync("a"));
    QVERIFY(sync("b"));

    // Mode refused while transmitting.
    const QString mode = m_state->modulation(0);
    QVERIFY(m_state->setTrx(0, true));
    QVERIFY(m_peer->waitFor("a", "trx:0,true;") >= 0);
    m_peer->clear("a");
    m_peer->send("a", "modulation:0,usb");
    QCOMPARE(m_peer->waitFor("a", QStringLiteral("modulation:0,%1;").arg(mode)), 0);
    QTest::qWait(300);
    QCOMPARE(m_state->modulation(0), mode);
    QVERIFY(m_state->setTrx(0, false));
    // Accepted while receiving, announced to both.
    m_peer->send("a", "modulation:0,usb");
    QVERIFY(m_peer->waitFor("a", "modulation:0,usb;") >= 0);
    QVERIFY(m_peer->waitFor("b", "modulation:0,usb;") >= 0);

    // Filter edges in either order.
    m_peer->send("a", "rx_filter_band:0,2700,100");
    QVERIFY(m_peer->waitFor("b", "rx_filter_band:0,100,2700;") >= 0);
    int low = 0;
    int high = 0;
    QVERIFY(m_state->rxFilter(0, low, high));
    QCOMPARE(low, 100);
    QCOMPARE(high, 2700);

    // A word other than true and false does nothing.
    QSignalSpy rxEnable(m_state.get(), &TciTrxState::rxEnableChanged);
    m_peer->clear("a");
    m_peer->send("a", "rx_enable:1,yes");
    QVERIFY(sync("a"));
    QTest::qWait(200);
    QCOMPARE(rxEnable.count(), 0);
    QCOMPARE(m_peer->received("a"), QStringList{"rx_smeter:0,0,-130;"});
    // True is passed on at once.
    m_peer->send("a", "rx_enable:1,true");
    QVERIFY(m_peer->waitFor("b", "rx_enable:1,true;") >= 0);

    // The volume is clamped by the state; every client hears the result.
    m_peer->send("b", "rx_volume:0,1,-100");
    QVERIFY(m_peer->waitFor("a", "rx_volume:0,1,-60;") >= 0);
    QVERIFY(m_peer->waitFor("b", "rx_volume:0,1,-60;") >= 0);
    QCOMPARE(m_state->rxVolume(0, 1), -60);

    // The S-meter before any reading.
    m_peer->clear("b");
    m_peer->send("b", "rx_smeter:0,1");
    QCOMPARE(m_peer->waitFor("b", "rx_smeter:0,1,-130;"), 0);
}

void TstTciServer::outOfRangeSetsMakeNothing_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("channels");
    QTest::newRow("dds beyond the transceivers") << "dds:7,1" << 2;
    QTest::newRow("dds at the count") << "dds:2,7000000" << 2;
    QTest::newRow("if beyond the table") << "if:12,0,5" << 2;
    QTest::newRow("vfo negative transceiver") << "vfo:-3,0,1" << 2;
    QTest::newRow("vfo negative channel") << "vfo:0,-1,7000000" << 2;
    QTest::newRow("vfo beyond the channels") << "vfo:0,2,7000000" << 2;
    QTest::newRow("channel enable beyond the table") << "rx_channel_enable:10,1,true" << 2;
    QTest::newRow("volume beyond the table") << "rx_volume:11,0,-5" << 2;
    QTest::newRow("volume channel beyond the level table") << "rx_volume:0,12,-5" << 16;
    QTest::newRow("balance huge transceiver") << "rx_balance:2147483647,0,5" << 2;
    QTest::newRow("modulation beyond") << "modulation:9,usb" << 2;
    QTest::newRow("filter beyond") << "rx_filter_band:4294967295,100,200" << 2;
    QTest::newRow("rx enable beyond") << "rx_enable:8,true" << 2;
    QTest::newRow("smeter far channel") << "rx_smeter:1,15" << 16;
}

void TstTciServer::outOfRangeSetsMakeNothing()
{
    QFETCH(QString, item);
    QFETCH(int, channels);
    m_state->setChannelsCount(static_cast<unsigned int>(channels));
    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(waitConnections(1));
    QVERIFY(sync("a"));

    QSignalSpy dds(m_state.get(), &TciTrxState::ddsFreqChanged);
    QSignalSpy ifs(m_state.get(), &TciTrxState::ifFreqChanged);
    QSignalSpy vfo(m_state.get(), &TciTrxState::vfoChanged);
    QSignalSpy channel(m_state.get(), &TciTrxState::channelEnableChanged);
    QSignalSpy volume(m_state.get(), &TciTrxState::rxVolumeChanged);
    QSignalSpy balance(m_state.get(), &TciTrxState::rxBalanceChanged);
    QSignalSpy modulation(m_state.get(), &TciTrxState::modulationChanged);
    QSignalSpy filter(m_state.get(), &TciTrxState::rxFilterChanged);
    QSignalSpy rxEnable(m_state.get(), &TciTrxState::rxEnableChanged);
    m_peer->clear("a");
    m_peer->send("a", item);
    QVERIFY(sync("a"));
    // Longer than a cell period: a cell would have delivered by now.
    QTest::qWait(300);
    QCOMPARE(cellsOfFirst(), 0);
    for (QSignalSpy* spy : {&dds, &ifs, &vfo, &channel, &volume, &balance, &modulation, &filter, &rxEnable})
        QCOMPARE(spy->count(), 0);
    const QStringList got = m_peer->received("a");
    // rx_smeter answers from the state's floor for a place outside its table.
    if (item.startsWith("rx_smeter"))
        QCOMPARE(got, (QStringList{"rx_smeter:1,15,-130;", "rx_smeter:0,0,-130;"}));
    else
        QCOMPARE(got, QStringList{"rx_smeter:0,0,-130;"});
}

void TstTciServer::distinctIndexesStayBounded()
{
    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(waitConnections(1));
    QVERIFY(sync("a"));
    const size_t before = heapInUse();

    // 100000 distinct indexes in all, over every coalescing command.
    const QStringList forms{"dds:%1,1000", "if:%1,%1,5", "vfo:%1,%1,7000000", "modulation:%1,usb",
                            "rx_filter_band:%1,100,200", "rx_channel_enable:%1,%1,true", "rx_volume:%1,%1,-5",
                            "rx_balance:%1,%1,5"};
    int index = 0;
    for (int message = 0; message < 20; ++message) {
        QStringList items;
        for (int i = 0; i < 5000; ++i, ++index)
            items << forms.at(index % forms.size()).arg(index - 50000);
        m_peer->send("a", items.join(';'));
    }
    QVERIFY(sync("a"));
    QTest::qWait(300);
    // Only keys below the counts (2 transceivers, 2 channels) may have cells.
    const int cells = cellsOfFirst();
    QVERIFY2(cells <= 2 + 4 + 4 + 2 + 2 + 4 + 4 + 4, qPrintable(QString::number(cells)));
    const qint64 grown = qint64(heapInUse()) - qint64(before);
    qInfo("heap growth after 100000 distinct indexes: %lld bytes, %d cells", grown, cells);
#ifndef TCI_SANITIZED
    QVERIFY2(grown < 1024 * 1024, qPrintable(QString::number(grown)));
#endif
}

void TstTciServer::connectionLimit()
{
    // One address takes MaxConnectionsPerAddress places, the others the rest.
    const int own = TciServer::MaxConnectionsPerAddress;
    for (int i = 1; i <= own; ++i) {
        QVERIFY(m_peer->open(QStringLiteral("c%1").arg(i), m_port));
        QVERIFY(sync(QStringLiteral("c%1").arg(i)));
    }
    QVERIFY(waitConnections(own));
    QVERIFY(m_peer->open("more", m_port));
    QCOMPARE(m_peer->waitClosed("more"), 1008);
    for (int i = own + 1; i <= TciServer::MaxConnections; ++i) {
        QVERIFY(m_peer->open(QStringLiteral("c%1").arg(i), m_port, false, QStringLiteral("127.0.0.2")));
        QVERIFY(sync(QStringLiteral("c%1").arg(i)));
    }
    QVERIFY(waitConnections(TciServer::MaxConnections));
    QVERIFY(m_peer->open("c33", m_port, false, QStringLiteral("127.0.0.3")));
    QCOMPARE(m_peer->waitClosed("c33"), 1008);
    QCOMPARE(m_server->control().count(), TciServer::MaxConnections);
    // The others still work.
    QVERIFY(sync("c1"));
    QVERIFY(sync("c32"));
    // A place that frees up can be taken again.
    m_peer->command("close c5");
    QCOMPARE(m_peer->waitClosed("c5"), 1000);
    QVERIFY(waitConnections(TciServer::MaxConnections - 1));
    QVERIFY(m_peer->open("c34", m_port));
    QVERIFY(waitConnections(TciServer::MaxConnections));
    QVERIFY(sync("c34"));
}

void TstTciServer::messageOfTheLimit()
{
    QSignalSpy logged(m_server.get(), &TciServer::log);
    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(waitConnections(1));
    m_peer->command(QStringLiteral("big a %1").arg(TciServer::MaxMessageBytes));
    QVERIFY(sync("a"));
    const bool taken = std::any_of(logged.cbegin(), logged.cend(), [](const QList<QVariant>& args) {
        return args.at(0).toString() == QString(int(TciServer::MaxMessageBytes), QLatin1Char('a'));
    });
    QVERIFY(taken);
    QCOMPARE(m_server->control().count(), 1);
}

void TstTciServer::oversizedMessage_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("answersOnTheirWay");
    const int mib = 1024 * 1024;
    QTest::newRow("1 MiB + 1") << mib + 1 << false;
    QTest::newRow("2 MiB") << 2 * mib << false;
    // The server is still sending answers when the large message comes: the
    // close frame waits behind them.
    QTest::newRow("1 MiB + 1, answers on their way") << mib + 1 << true;
    QTest::newRow("2 MiB, answers on their way") << 2 * mib << true;
}

void TstTciServer::oversizedMessage()
{
    QFETCH(int, bytes);
    QFETCH(bool, answersOnTheirWay);
    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(m_peer->open("b", m_port));
    QVERIFY(waitConnections(2));
    QVERIFY(sync("a"));
    if (answersOnTheirWay) {
        QString queries;
        while (queries.size() < 20000)
            queries += QStringLiteral("rx_smeter:0,0;");
        m_peer->send("a", queries);
    }
    // The client reads the close frame: the code it got, not a dropped
    // connection (1006).
    m_peer->command(QStringLiteral("big a %1").arg(bytes));
    QCOMPARE(m_peer->waitClosed("a", 60000), 1009);
    QVERIFY(waitConnections(1));
    QVERIFY(sync("b"));
}

void TstTciServer::clientThatKeepsSending()
{
    // A client that goes on sending after the close frame still gets it,
    // then the end of the server's data, and is cut only when the drain
    // gives up on it.
    EndlessSender sender;
    std::thread client(sendWithoutEnd, m_port, &sender);
    const bool done = QTest::qWaitFor([&] { return sender.done.load(); }, 180000);
    client.join();
    QVERIFY(done);
    QVERIFY(sender.opened);
    QCOMPARE(closeCodeIn(sender.received), 1009);
    QVERIFY(sender.endOfData);
    QVERIFY(sender.cut);
    QVERIFY(waitConnections(0));
}

void TstTciServer::clientThatDoesNotRead()
{
    QVERIFY(m_peer->open("r", m_port));
    QVERIFY(m_peer->open("s", m_port, true));
    QVERIFY(waitConnections(2));
    // Queries answered to s only, about 24 bytes out per 14 bytes in: a
    // little over 16 MiB of answers that s never reads.
    QString queries;
    const QString query = QStringLiteral("rx_smeter:0,0;");
    while (queries.size() + query.size() <= int(TciServer::MaxMessageBytes) - 16)
        queries += query;
    const int answersPerMessage = queries.size() / query.size();
    const int messages = int(TciControlItem::MaxUnsentBytes / (answersPerMessage * 20)) + 4;
    m_peer->command(QStringLiteral("flood s %1 %2").arg(messages).arg(queries));
    QVERIFY(QTest::qWaitFor([&] { return m_server->control().count() == 1; }, 120000));
    // The reading client is untouched.
    QVERIFY(sync("r"));
}

void TstTciServer::unfinishedHandshakeIsClosed()
{
    // A client that sends nothing and one that sends half an opening request
    // are closed once HandshakeTimeoutMs have passed; one that finishes its
    // request late, and a real client, are not.
    QElapsedTimer clock;
    clock.start();
    RawConnection idle(m_port);
    RawConnection half(m_port);
    RawConnection late(m_port);
    QVERIFY(idle.isOpen() && half.isOpen() && late.isOpen());
    QVERIFY(half.send(OpeningRequest.left(OpeningRequest.indexOf("Connection:"))));
    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(QTest::qWaitFor([&] { return m_server->handshakingCount() == 3; }, 10000));
    QTest::qWait(3000);
    QVERIFY(late.send(OpeningRequest));
    QVERIFY(QTest::qWaitFor([&] { late.ended(); return late.received().startsWith("HTTP/1.1 101"); }, 10000));
    QVERIFY(waitConnections(2));
    QCOMPARE(m_server->handshakingCount(), 2);

    qint64 idleEnded = -1;
    qint64 halfEnded = -1;
    // Late on a loaded machine is fine; never is the fault.
    const int bound = TciServer::HandshakeTimeoutMs + 20000;
    (void)QTest::qWaitFor(
        [&] {
            if (idleEnded < 0 && idle.ended())
                idleEnded = clock.elapsed();
            if (halfEnded < 0 && half.ended())
                halfEnded = clock.elapsed();
            return idleEnded >= 0 && halfEnded >= 0;
        },
        bound);
    qInfo("idle connection closed after %lld ms, half request after %lld ms", idleEnded, halfEnded);
    QVERIFY2(idleEnded >= TciServer::HandshakeTimeoutMs - 100 && idleEnded < bound,
             qPrintable(QString::number(idleEnded)));
    QVERIFY2(halfEnded >= TciServer::HandshakeTimeoutMs - 100 && halfEnded < bound,
             qPrintable(QString::number(halfEnded)));
    QCOMPARE(m_server->handshakingCount(), 0);
    // The late one's handshake time is over too: it stays.
    QTest::qWait(500);
    QVERIFY(!late.ended());
    QCOMPARE(m_server->control().count(), 2);
    QVERIFY(sync("a"));
}

void TstTciServer::endedHandshakesLeaveTheList()
{
    // Connections that end before their handshake leave the pending list at
    // once, not when a later one finishes.
    const int before = openDescriptors();
    for (int round = 0; round < 5; ++round) {
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < TciServer::MaxHandshakingPerAddress; ++i) {
            connections.push_back(std::make_unique<RawConnection>(m_port));
            QVERIFY(connections.back()->isOpen());
            if (i % 2)
                connections.back()->send(OpeningRequest.left(20));
        }
        QVERIFY(QTest::qWaitFor(
            [&] { return m_server->handshakingCount() == TciServer::MaxHandshakingPerAddress; }, 10000));
        connections.clear();
        QVERIFY(QTest::qWaitFor([&] { return m_server->handshakingCount() == 0; }, 5000));
    }
    QVERIFY(QTest::qWaitFor([&] { return openDescriptors() <= before; }, 5000));
    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(sync("a"));
}

void TstTciServer::idleFloodAtLowFileLimit()
{
    // 1000 connections that send nothing, with room for 256 open files: the
    // server holds MaxHandshakingPerAddress of them (they come from one
    // address) and closes the others at once, so
    // its descriptors stay far from the limit; a real client is served once
    // the held ones have timed out, while the flood still holds its sockets,
    // and after the flood.
    FileLimit limit(256);
    QVERIFY(limit.ok());
    const int before = openDescriptors();
    QVERIFY(before > 0 && before < 128);
    Peaks peaks(*m_server);
    QElapsedTimer clock;
    clock.start();
    auto flood = std::make_unique<Flood>();
    QVERIFY(flood->start(m_port, QStringLiteral("idle"), 1000));
    const QString opened = flood->waitLine(QStringLiteral("opened "), 120000);
    QVERIFY(!opened.isEmpty());
    qInfo("%s in %lld ms", qPrintable(opened), clock.elapsed());
    QVERIFY(opened.mid(7).toInt() >= 900);
    QCOMPARE(m_server->handshakingCount(), TciServer::MaxHandshakingPerAddress);

    QString name;
    int tries = 0;
    const bool served = openRetrying(QStringLiteral("during"), 30000, &name, &tries);
    qInfo("a real client in after %lld ms from the start of the flood, at try %d", clock.elapsed(), tries);
    QVERIFY(served);
    QVERIFY(sync(name));
    // Every connection of the flood has been closed by now, by the bound or
    // by the time-out.
    QVERIFY(QTest::qWaitFor([&] { return m_server->handshakingCount() == 0; }, 10000));
    QCOMPARE(flood->stillOpen(), 0);
    QVERIFY(flood->quit());
    flood.reset();

    QVERIFY(m_peer->open("after", m_port));
    QVERIFY(sync("after"));
    QVERIFY(sync(name));
    peaks.sample();
    qInfo("descriptors: %d before, %d at the peak, %d after; %d handshaking at the peak", before, peaks.descriptors,
          openDescriptors(), peaks.handshaking);
    QVERIFY(peaks.handshaking <= TciServer::MaxHandshakingPerAddress);
    QVERIFY2(peaks.descriptors <= before + TciServer::MaxHandshakingPerAddress + 12,
             qPrintable(QString::number(peaks.descriptors)));
    // Two real clients now, the flood's pipes gone.
    QVERIFY(QTest::qWaitFor([&] { return openDescriptors() <= before + 2; }, 10000));
}

void TstTciServer::oversizedFlood()
{
    // 200 connections one after the other that each finish the handshake,
    // announce a message of 2 MiB and then hold the connection: each would
    // hold a drain for TciClosingDrain::BoundMs. At most MaxClosingDrains
    // run; the other connections are closed at once. Real clients are
    // served meanwhile and after.
    const int before = openDescriptors();
    Peaks peaks(*m_server);
    auto flood = std::make_unique<Flood>();
    QVERIFY(flood->start(m_port, QStringLiteral("oversize"), 200));
    QVERIFY(m_peer->open("during", m_port));
    QVERIFY(sync("during"));
    const QString opened = flood->waitLine(QStringLiteral("opened "), 120000);
    QVERIFY(!opened.isEmpty());
    qInfo("%s", qPrintable(opened));
    QVERIFY(QRegularExpression(QStringLiteral("^opened 200 upgraded 200$")).match(opened).hasMatch());
    QVERIFY(sync("during"));
    QVERIFY(m_peer->open("while", m_port));
    QVERIFY(sync("while"));
    QCOMPARE(peaks.drains, TciServer::MaxClosingDrains);
    // The flood's connections are over; the drains end by their bound.
    QVERIFY(QTest::qWaitFor([&] { return m_server->closingDrainCount() == 0; },
                            TciClosingDrain::BoundMs + 10000));
    QCOMPARE(flood->stillOpen(), 0);
    QVERIFY(flood->quit());
    flood.reset();
    QVERIFY(m_peer->open("after", m_port));
    QVERIFY(sync("after"));
    QCOMPARE(m_server->control().count(), 3);
    peaks.sample();
    qInfo("descriptors: %d before, %d at the peak, %d after; %d drains at the peak", before, peaks.descriptors,
          openDescriptors(), peaks.drains);
    QVERIFY2(peaks.descriptors <= before + 2 * TciServer::MaxClosingDrains + 16,
             qPrintable(QString::number(peaks.descriptors)));
}

void TstTciServer::acceptWithoutDescriptors()
{
    // With no descriptor left, accepting fails (EMFILE): the server neither
    // spins nor stops accepting for good. A connection that waited is served
    // once descriptors are free again.
    QVERIFY(m_peer->open("a", m_port));
    QVERIFY(waitConnections(1));
    std::vector<int> fillers;
    struct Closer {
        std::vector<int>& fds;
        ~Closer()
        {
            for (int fd : fds)
                ::close(fd);
            fds.clear();
        }
    } closer{fillers};
    double cpuMs = 0;
    {
        FileLimit limit(rlim_t(openDescriptors() + 16));
        QVERIFY(limit.ok());
        RawConnection waiting(m_port);
        QVERIFY(waiting.isOpen());
        QVERIFY(waiting.send(OpeningRequest));
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                QCOMPARE(errno, EMFILE);
                break;
            }
            fillers.push_back(fd);
        }
        const double cpuBefore = threadCpuMs();
        QTest::qWait(2000);
        cpuMs = threadCpuMs() - cpuBefore;
        QVERIFY(!waiting.ended());
        QVERIFY(waiting.received().isEmpty());
        for (int fd : fillers)
            ::close(fd);
        fillers.clear();
        QVERIFY(QTest::qWaitFor([&] { waiting.ended(); return waiting.received().startsWith("HTTP/1.1 101"); },
                                10000));
        QVERIFY(waitConnections(2));
    }
    qInfo("processor time of the server's thread in 2 s without descriptors: %.1f ms", cpuMs);
    QVERIFY2(cpuMs < 400, qPrintable(QString::number(cpuMs)));
    QVERIFY(sync("a"));
    QVERIFY(m_peer->open("b", m_port));
    QVERIFY(sync("b"));
}

void TstTciServer::unsentBytesStayBounded_data()
{
    // What writes to a client that does not read, and what must become of
    // the connection: cut (its unsent bytes over the bound), kept with its
    // streams paused, or gone after a close that it never reads.
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<bool>("streams");
    QTest::addColumn<QString>("outcome");
    const QString queries = QString::number(70000);
    // Pongs: 400,000 pings of 125 bytes, about 50 MB of answers.
    QTest::newRow("pongs") << QStringList{"pings", "400000", "125"} << false << "cut";
    // Answers: 20 messages of 70,000 queries, about 29 MB of answers.
    QTest::newRow("answers") << QStringList{"send", "20", queries, "rx_smeter:0,0;"} << false << "cut";
    // Stream frames: IQ fed at full speed to a client that started it.
    QTest::newRow("streams") << QStringList{"send", "1", "1", "iq_start:0;"} << true << "kept";
    // A close frame behind some 12 MB of answers (below the bound), after
    // a message larger than the server takes.
    QTest::newRow("close frame") << QStringList{"send", "8", queries, "rx_smeter:0,0;", "2000000"} << false
                                 << "gone";
}

void TstTciServer::unsentBytesStayBounded()
{
    QFETCH(QStringList, wire);
    QFETCH(bool, streams);
    QFETCH(QString, outcome);
    m_state->setSampleRate(312500.0);
    IqServer::instance()->setReceivers(2);
    QVERIFY(m_peer->open("r", m_port));
    QVERIFY(waitConnections(1));
    QVERIFY(sync("r"));
    const size_t heapBefore = heapInUse();
    const qint64 rssBefore = residentBytes();
    UnsentPeak unsent(*m_server);
    QElapsedTimer clock;
    clock.start();
    Wire client;
    QVERIFY(client.start(m_port, QStringLiteral("127.0.0.1"), wire));
    QVERIFY(waitConnections(2));
    TciControlItem* item = m_server->control().items().last();
    std::unique_ptr<IqFeeder> feeder;
    if (streams) {
        QVERIFY(QTest::qWaitFor([&] { return item->iqClient().channel(0)->isOpen(); }, 30000));
        // Far faster than the device would: the client's side fills soon.
        feeder = std::make_unique<IqFeeder>(20e6);
    }
    QVERIFY(!client.waitLine(QStringLiteral("sent "), 120000).isEmpty());
    // The reading client is served meanwhile.
    QVERIFY(sync("r"));
    if (outcome == QLatin1String("cut") || outcome == QLatin1String("gone")) {
        const bool gone = QTest::qWaitFor([&] { return m_server->control().count() == 1; }, 60000);
        qInfo("%s: connection %s after %lld ms, %lld bytes unsent at the most", QTest::currentDataTag(),
              gone ? "gone" : "still there", clock.elapsed(), unsent.peak);
        QVERIFY2(gone, qPrintable(QStringLiteral("%1 bytes unsent at the most").arg(unsent.peak)));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return item->droppedFrames() >= 5; }, 60000));
        QTest::qWait(1000);
        qInfo("%s: %lld bytes unsent at the most, %llu dropped", QTest::currentDataTag(), unsent.peak,
              item->droppedFrames());
        QCOMPARE(m_server->control().count(), 2);
        QVERIFY(item->streamsPaused());
        feeder.reset();
    }
    QVERIFY2(unsent.peak <= TciControlItem::MaxUnsentBytes + 1024 * 1024, qPrintable(QString::number(unsent.peak)));
    if (streams)
        QVERIFY2(unsent.peak <= TciControlItem::MaxUnsentStreamBytes + 2 * 16448,
                 qPrintable(QString::number(unsent.peak)));
    QVERIFY(sync("r"));
    const qint64 grown = qint64(heapInUse()) - qint64(heapBefore);
    qInfo("%s: heap %+lld bytes, resident memory %+lld bytes after", QTest::currentDataTag(), grown,
          residentBytes() - rssBefore);
#ifndef TCI_SANITIZED
    // What the connection held is given back.
    if (!streams)
        QVERIFY2(grown < 4 * 1024 * 1024, qPrintable(QString::number(grown)));
#endif
}

void TstTciServer::nonReadersCostNothing()
{
    // 31 clients start IQ at 384 kHz (the device at 312.5 kHz: every block
    // is resampled) and audio on both receivers, and never read; a real
    // client reads its IQ beside them.
    m_state->setSampleRate(312500.0);
    IqServer::instance()->setReceivers(2);
    QWebSocket reader;
    std::atomic<qint64> samples{0};
    connect(&reader, &QWebSocket::binaryMessageReceived, [&](const QByteArray& frame) {
        TciStreamHeader h;
        if (TciStream::readHeader(frame.constData(), frame.size(), h) && h.type == TciStream::Iq)
            samples += h.length / 2;
    });
    reader.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port)));
    QVERIFY(QTest::qWaitFor([&] { return reader.state() == QAbstractSocket::ConnectedState; }, 30000));
    QVERIFY(waitConnections(1));
    reader.sendTextMessage(QStringLiteral("iq_samplerate:384000;iq_start:0;"));
    // From two other hosts (one host has MaxConnectionsPerAddress places).
    const QString streams = QStringLiteral("iq_samplerate:384000;iq_start:0;audio_start:0;audio_start:1;");
    Wire others2;
    Wire others3;
    QVERIFY(others2.start(m_port, QStringLiteral("127.0.0.2"), {"nonread", "16", streams}));
    QVERIFY(others3.start(m_port, QStringLiteral("127.0.0.3"), {"nonread", "15", streams}));
    QCOMPARE(others2.waitLine(QStringLiteral("opened "), 120000), QStringLiteral("opened 16"));
    QCOMPARE(others3.waitLine(QStringLiteral("opened "), 120000), QStringLiteral("opened 15"));
    QVERIFY(waitConnections(32));
    IqFeeder feeder(312500.0);
    TciControlItem* own = m_server->control().items().first();
    // Their sides fill; from then on they cost nothing (until they are cut
    // for leaving the server's pings unanswered).
    const auto paused = [&] {
        int n = 31 - (m_server->control().count() - 1);
        for (TciControlItem* item : m_server->control().items())
            n += item != own && item->streamsPaused();
        return n;
    };
    const bool allPaused = QTest::qWaitFor([&] { return paused() == 31; }, 120000);
    qInfo("%d of 31 paused or gone, %d gone", paused(), 32 - m_server->control().count());
    QVERIFY(allPaused);
    // The reader is served: a busy machine may leave it behind for a moment,
    // and the server pauses its streams until it has read what waits, as it
    // does for any client; they must flow again.
    QVERIFY(QTest::qWaitFor([&] { return !own->streamsPaused(); }, 60000));
    const size_t heapBefore = heapInUse();
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const qint64 samplesBefore = samples;
    QElapsedTimer window;
    window.start();
    qint64 unsent = 0;
    while (window.elapsed() < 3000) {
        QTest::qWait(100);
        qint64 now = 0;
        for (TciControlItem* item : m_server->control().items())
            now += item->unsentBytes();
        unsent = std::max(unsent, now);
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const double seconds = window.elapsed() / 1000.0;
    const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec + after.ru_stime.tv_sec -
                        before.ru_stime.tv_sec) +
                       (after.ru_utime.tv_usec - before.ru_utime.tv_usec + after.ru_stime.tv_usec -
                        before.ru_stime.tv_usec) / 1e6;
    const double rate = (samples - samplesBefore) / seconds;
    const qint64 grown = qint64(heapInUse()) - qint64(heapBefore);
    qInfo("reader: %.0f IQ samples/s in the window (it streams 384000 a second); processor %.0f %%; %lld bytes unsent in all; heap %+lld bytes",
          rate, 100.0 * cpu / seconds, unsent, grown);
    // Streams framed for the non-readers left the reader under 2 % of its
    // rate; a tenth tells that from a sanitized run on two loaded cores (38 %).
    QVERIFY2(rate > 0.1 * 384000, qPrintable(QString::number(rate)));
    QVERIFY2(unsent <= 32 * (TciControlItem::MaxUnsentStreamBytes + 4 * 16448), qPrintable(QString::number(unsent)));
#ifndef TCI_SANITIZED
    QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
    // The feed, the reader's stream and the server: a fraction of one
    // processor (the 31 streams converted and framed for nothing took more
    // than two).
    QVERIFY2(cpu / seconds < 1.0, qPrintable(QString::number(cpu / seconds)));
#endif
    reader.close();
}

void TstTciServer::keepAlive_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("hangs while keyed") << false;
    QTest::newRow("answers its pings") << true;
}

void TstTciServer::keepAlive()
{
    // A client keys the transmitter; one then neither reads nor answers
    // pings, with its socket left open; the other goes on reading.
    QFETCH(bool, answers);
    // A radio that runs: the request keys it.
    m_state->start();
    LogCapture log;
    Wire hung;
    QElapsedTimer clock;
    if (answers) {
        QVERIFY(m_peer->open("k", m_port));
        m_peer->send("k", "trx:0,true");
    } else {
        QVERIFY(hung.start(m_port, QStringLiteral("127.0.0.1"), {"send", "1", "1", "trx:0,true;"}));
        QCOMPARE(hung.waitLine(QStringLiteral("sent "), 30000), QStringLiteral("sent 1"));
    }
    QVERIFY(QTest::qWaitFor([&] { return m_state->trx(0); }, 30000));
    clock.start();
    QVERIFY(m_peer->open("r", m_port));
    // Released within a few rounds of pings (late on a loaded machine is
    // fine; keyed for good is the fault).
    const int bound = TciServer::PingIntervalMs * (TciControlItem::MissedPingsToCut + 1);
    const bool released = QTest::qWaitFor([&] { return !m_state->trx(0); }, answers ? bound + 2000 : bound + 20000);
    qInfo("%s: keyed for %lld ms after it was switched on", answers ? "answering" : "hung",
          released ? clock.elapsed() : -1);
    if (answers) {
        QVERIFY(!released);
        QCOMPARE(m_server->control().count(), 2);
        QVERIFY(sync("k"));
        m_peer->command("close k");
        QVERIFY(QTest::qWaitFor([&] { return !m_state->trx(0); }, 30000));
    } else {
        QVERIFY(released);
        QVERIFY(waitConnections(1));
        const QStringList said = LogCapture::lines().filter(QStringLiteral("has not answered a ping"));
        QCOMPARE(said.size(), 1);
    }
    QVERIFY(sync("r"));
}

void TstTciServer::placesPerAddress_data()
{
    // A second host (127.0.0.2) holds many sockets and makes each again as
    // soon as the server closes it; clients from 127.0.0.1 must get in.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("speaking");
    QTest::addColumn<int>("wanted");
    QTest::newRow("handshakes") << "raw" << 32 << 0 << 12;
    QTest::newRow("connections") << "upgraded" << 32 << 0 << TciServer::MaxConnections - TciServer::MaxConnectionsPerAddress;
    // The server full: 24 silent ones and 8 that speak; a ninth of those
    // gets the place of a silent one.
    QTest::newRow("silent ones give way") << "upgraded" << 24 << 8 << 1;
}

void TstTciServer::placesPerAddress()
{
    QFETCH(QString, kind);
    QFETCH(int, held);
    QFETCH(int, speaking);
    QFETCH(int, wanted);
    QElapsedTimer clock;
    clock.start();
    Wire host;
    QVERIFY(host.start(m_port, QStringLiteral("127.0.0.2"), {"silent", QString::number(held), kind}));
    QVERIFY(!host.waitLine(QStringLiteral("holding "), 120000).isEmpty());
    for (int i = 1; i <= speaking; ++i) {
        QVERIFY(m_peer->open(QStringLiteral("s%1").arg(i), m_port));
        QVERIFY(sync(QStringLiteral("s%1").arg(i)));
    }
    if (speaking > 0)
        QTest::qWait(int(qMax<qint64>(0, TciServer::SilentGraceMs + 500 - clock.elapsed())));
    int served = 0;
    for (int i = 1; i <= wanted; ++i) {
        const QString name = QStringLiteral("w%1").arg(i);
        // Opened and answered: a refused one is closed right after its
        // handshake.
        if (m_peer->open(name, m_port)) {
            const int before = m_peer->received(name).size();
            m_peer->send(name, QStringLiteral("rx_smeter:0,0"));
            if (m_peer->waitFor(name, QStringLiteral("rx_smeter:0,0,-130;"), 10000, before) >= before)
                ++served;
        }
        QTest::qWait(200);
    }
    qInfo("%s: %d of %d clients from 127.0.0.1 served; the other host's sockets closed %d times",
          QTest::currentDataTag(), served, wanted, host.closed());
    QCOMPARE(served, wanted);
    for (int i = 1; i <= speaking; ++i)
        QVERIFY(sync(QStringLiteral("s%1").arg(i)));
    QVERIFY(m_server->handshakingCount() <= TciServer::MaxHandshaking);
}

void TstTciServer::fairService_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("setters") << "vfo:0,0,7000000;";
    // Many items in each message (the flood's own answers would make it a
    // client that does not read: queries are left out).
    QString many;
    for (int i = 0; i < 200; ++i)
        many += QStringLiteral("vfo:0,0,%1;").arg(7000000 + i);
    QTest::newRow("200 setters a message") << many;
}

void TstTciServer::fairService()
{
    // One client sends as fast as it can for 8 s (and reads what comes);
    // another's queries are answered meanwhile.
    QFETCH(QString, text);
    QVERIFY(m_peer->open("b", m_port));
    QVERIFY(sync("b"));
    Wire flood;
    QVERIFY(flood.start(m_port, QStringLiteral("127.0.0.1"), {"flood", "8", text}));
    QVERIFY(waitConnections(2));
    QList<qint64> waits;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8000) {
        QElapsedTimer one;
        one.start();
        const int before = m_peer->received("b").size();
        m_peer->send("b", QStringLiteral("rx_smeter:0,0"));
        const bool answered = m_peer->waitFor("b", QStringLiteral("rx_smeter:0,0,-130;"), 30000, before) >= before;
        waits << (answered ? one.elapsed() : 30000);
        QTest::qWait(200);
    }
    const QString flooded = flood.waitLine(QStringLiteral("flooded "), 60000);
    std::sort(waits.begin(), waits.end());
    qInfo("%s: %s; answers to the other client after %lld ms (median), %lld ms at the most, %d queries",
          QTest::currentDataTag(), qPrintable(flooded), waits.at(waits.size() / 2), waits.last(), int(waits.size()));
    // A second is the aim; the bound holds on a loaded machine (the flood
    // held the other client 2.5 s and more when it was served to its end).
    QVERIFY2(waits.last() < 2000, qPrintable(QString::number(waits.last())));
}

QTEST_GUILESS_MAIN(TstTciServer)
#include "tst_tci_server.moc"
