// The command channel against the simulated radio, which runs as a host of
// its own (10.77.1.2) behind a private link: resends and their spacing,
// waits and time-outs, reply matching, and the datagrams the channel must
// drop.
#include "Control/driver/UdpCmd2.h"

#include "NetTestTools.h"
#include "SimRadio.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QHostAddress radioAddress(QStringLiteral("10.77.1.2"));
constexpr quint16 port = 50001;

// Holds a channel's thread in an event of its own until release(), so that
// whatever the thread would send waits; however the test ends, the thread
// runs again before the channel (declared before the stall) is closed.
class ChannelStall
{
public:
    ~ChannelStall() { m_release.release(); }
    bool hold(UdpCmd2& channel)
    {
        auto* stall = new QObject;
        stall->moveToThread(&channel);
        QObject::connect(&channel, &QThread::finished, stall, &QObject::deleteLater);
        QMetaObject::invokeMethod(stall, [this] {
            m_stalled.release();
            m_release.acquire();
        }, Qt::QueuedConnection);
        return m_stalled.tryAcquire(1, 10000);
    }
    void release() { m_release.release(); }

private:
    QSemaphore m_stalled;
    QSemaphore m_release;
};

// The datagrams that leave this host towards the radio's command port, with
// the time the kernel saw each one go out on the link (taken inside the
// sending thread's send call). What the simulated radio notes comes behind
// the link's relay thread and its own thread, each of which a loaded machine
// may hold up by tens of milliseconds; this is when the channel sent.
class OutgoingCapture
{
public:
    struct Sent
    {
        qint64 timeUs = 0;
        QByteArray payload;
    };

    explicit OutgoingCapture(const char* interface)
    {
        // Outgoing frames reach only the sockets that take every protocol.
        m_fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
        if (m_fd < 0)
            return;
        sockaddr_ll where{};
        where.sll_family = AF_PACKET;
        where.sll_protocol = htons(ETH_P_ALL);
        where.sll_ifindex = static_cast<int>(if_nametoindex(interface));
        const int on = 1;
        if (where.sll_ifindex == 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0
            || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~OutgoingCapture()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OutgoingCapture(const OutgoingCapture&) = delete;
    OutgoingCapture& operator=(const OutgoingCapture&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Everything captured so far that went out to `to`:`toPort` over UDP.
    QList<Sent> take(const QHostAddress& to, quint16 toPort)
    {
        QList<Sent> sent;
        char frame[2048];
        char control[CMSG_SPACE(sizeof(timespec))];
        for (;;) {
            sockaddr_ll from{};
            iovec io{frame, sizeof frame};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(m_fd, &message, 0);
            if (n < 0)
                break;
            if (from.sll_pkttype != PACKET_OUTGOING || from.sll_protocol != htons(ETH_P_IP)
                || n < static_cast<ssize_t>(sizeof(iphdr)))
                continue;
            iphdr ip{};
            std::memcpy(&ip, frame, sizeof ip);
            const size_t ipBytes = size_t(ip.ihl) * 4;
            if (ip.protocol != IPPROTO_UDP || ipBytes < sizeof ip || size_t(n) < ipBytes + sizeof(udphdr)
                || ntohl(ip.daddr) != to.toIPv4Address())
                continue;
            udphdr udp{};
            std::memcpy(&udp, frame + ipBytes, sizeof udp);
            const size_t udpBytes = ntohs(udp.len);
            if (ntohs(udp.dest) != toPort || udpBytes < sizeof udp || ipBytes + udpBytes > size_t(n))
                continue;
            Sent s;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    s.timeUs = qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
                }
            }
            s.payload = QByteArray(frame + ipBytes + sizeof udp, int(udpBytes - sizeof udp));
            sent.append(s);
        }
        return sent;
    }

private:
    int m_fd = -1;
};

SimRadio::Config radioConfig()
{
    SimRadio::Config c;
    c.address = radioAddress;
    c.port = port;
    c.serial = 4711;
    c.versionMajor = 72;
    c.versionMinor = 8;
    return c;
}

QByteArray setter(quint16 code, quint32 value, quint32 argument = 0)
{
    QByteArray payload(4, '\0');
    qToLittleEndian<quint32>(value, payload.data());
    return CommandHeader::application(code, 4, argument).toDatagram(22, payload);
}

SimRadio::Fault fault(SimRadio::Fault::Kind kind, int command = -1, qint64 argument = -1, int count = -1)
{
    SimRadio::Fault f;
    f.kind = kind;
    f.command = command;
    f.argument = argument;
    f.count = count;
    return f;
}

} // namespace

class tst_Kalyx2LinkChannel : public QObject
{
    Q_OBJECT
private slots:
    void unansweredSetterResends_data();
    void unansweredSetterResends();
    void answeredSetterSentOnce();
    void waitedRequestTimesOut();
    void waitedRequestAnswered();
    void foreignRepliesIgnored();
    void write2NeverResent();
    void reopen_data();
    void reopen();
    void getInfoOpensAndCloses_data();
    void getInfoOpensAndCloses();
    void replyMatches_data();
    void replyMatches();
    void receiversDoNotCancelEachOther();
    void bootProbeNotAnsweredByApplication();
    void oneReplyAnswersOneRequest();
    void repliesReachOnlyTheirRequest_data();
    void repliesReachOnlyTheirRequest();
    void newerSettingEndsOlderResends_data();
    void newerSettingEndsOlderResends();
    void keyChangeLeavesOnTheCallersThread_data();
    void keyChangeLeavesOnTheCallersThread();
    void requestsOfTwoThreadsKeepTheirOrder();
    void waitedRequestCountsFromItsTransmission();
    void badDatagramsDropped_data();
    void badDatagramsDropped();
    void closedChannelSendsNothing();
    void closeWhileWaiting();
    void checkTimerRunsOnlyWhileNeeded_data();
    void checkTimerRunsOnlyWhileNeeded();
};

void tst_Kalyx2LinkChannel::unansweredSetterResends_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("preamp, 40 ms") << 0x05 << 40;
    QTest::newRow("drive, 25 ms") << 0x17 << 25;
}

void tst_Kalyx2LinkChannel::unansweredSetterResends()
{
    QFETCH(int, code);
    QFETCH(int, timeoutMs);
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::Drop));
    OutgoingCapture capture("tl1h");
    QVERIFY(capture.isOpen());
    // The first datagram to a new neighbour waits in the kernel until the
    // radio's link address is resolved, behind the relay thread; a datagram
    // from another socket resolves it before the measured request goes.
    QUdpSocket primer;
    const QByteArray primed = setter(0x24, 0);
    QCOMPARE(primer.writeDatagram(primed, radioAddress, port), qint64(primed.size()));
    QTRY_COMPARE_WITH_TIMEOUT(radio->requests(1, 0x24).size(), 1, 30000);
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));

    QByteArray data = setter(static_cast<quint16>(code), 1);
    QVERIFY(channel.Write(data, false, timeoutMs));
    QTest::qWait(6 * timeoutMs + 150);

    // The radio heard the request and its four resends, and no more.
    const QList<SimRadio::Request> heard = radio->requests(1, code);
    QCOMPARE(heard.size(), 5);
    // Their spacing is taken where they left this host, so only the
    // channel thread's own lateness counts: each resend falls just after its
    // multiple of the time-out (never before it), and within 20 ms after it,
    // which tells a resend every time-out from one every 1 ms tick or every
    // second time-out.
    QList<OutgoingCapture::Sent> sent;
    for (const OutgoingCapture::Sent& s : capture.take(radioAddress, port)) {
        if (s.payload != primed)
            sent.append(s);
    }
    QCOMPARE(sent.size(), 5);
    for (int i = 1; i < sent.size(); ++i) {
        QCOMPARE(sent.at(i).payload, setter(static_cast<quint16>(code), 1));
        const qint64 afterFirstUs = sent.at(i).timeUs - sent.at(0).timeUs;
        const qint64 dueUs = qint64(i) * timeoutMs * 1000;
        QVERIFY2(afterFirstUs >= dueUs && afterFirstUs <= dueUs + 20000,
                 qPrintable(QStringLiteral("send %1 left %2 us after the first, due just after %3 us")
                                .arg(i).arg(afterFirstUs).arg(dueUs)));
    }
    QCOMPARE(channel.queueSize(), 0);
}

void tst_Kalyx2LinkChannel::answeredSetterSentOnce()
{
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray data = setter(0x24, 1);
    QVERIFY(channel.Write(data, false, 40));
    QTest::qWait(300);
    QCOMPARE(radio->requests(1, 0x24).size(), 1);
    QCOMPARE(radio->lastPayload(0x24), QByteArray::fromHex("01000000"));
    QCOMPARE(channel.queueSize(), 0);
}

void tst_Kalyx2LinkChannel::waitedRequestTimesOut()
{
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::Drop, 0x1A));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray data = CommandHeader::application(0x1A).toDatagram();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!channel.Write(data, true, 200));
    const qint64 took = clock.elapsed();
    // It gives up no earlier than asked; the upper bound only tells a wait
    // that ends from one that runs on (a busy machine may wake it late).
    QVERIFY2(took >= 200 && took < 3000, qPrintable(QString::number(took)));
    QVERIFY(data.isEmpty());
    QVERIFY(radio->requests(1, 0x1A).size() <= 2);
    QCOMPARE(channel.queueSize(), 0);
}

void tst_Kalyx2LinkChannel::waitedRequestAnswered()
{
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray data = CommandHeader::application(0x1A).toDatagram();
    QVERIFY(channel.Write(data, true, 200));
    QCOMPARE(data.size(), 50);
    const klx2_header info = klx2_header::fromBytes(data.constData() + 18);
    QCOMPARE(info.serial, 4711u);
    QCOMPARE(info.version_major, quint16(72));
    QCOMPARE(info.version_minor, quint16(8));
    QCOMPARE(info.hw_code, radioConfig().hwCode);
    QCOMPARE(channel.queueSize(), 0);
}

void tst_Kalyx2LinkChannel::foreignRepliesIgnored()
{
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::WrongSender));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray info = CommandHeader::application(0x1A).toDatagram();
    QVERIFY(!channel.Write(info, true, 100));
    QByteArray drive = setter(0x17, 127);
    QVERIFY(channel.Write(drive, false, 40));
    QTest::qWait(350);
    QCOMPARE(radio->requests(1, 0x17).size(), 5);
    QVERIFY(channel.counters().foreign >= 6);
    QCOMPARE(channel.counters().matched, 0u);
}

void tst_Kalyx2LinkChannel::write2NeverResent()
{
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::Drop));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray data = setter(0x18, 1);
    QVERIFY(channel.Write2(data, false, 30));
    QTest::qWait(60);
    QCOMPARE(channel.queueSize(), 1); // kept until 4T
    QTest::qWait(140);
    QCOMPARE(channel.queueSize(), 0);
    QCOMPARE(radio->requests(1, 0x18).size(), 1);
}

void tst_Kalyx2LinkChannel::reopen_data()
{
    QTest::addColumn<int>("otherPort");
    QTest::addColumn<QString>("otherAddress");
    QTest::addColumn<bool>("result");
    QTest::newRow("same port and address") << int(port) << radioAddress.toString() << true;
    QTest::newRow("another port") << int(port + 2) << radioAddress.toString() << false;
    QTest::newRow("another address") << int(port) << QStringLiteral("127.0.0.7") << false;
}

void tst_Kalyx2LinkChannel::reopen()
{
    QFETCH(int, otherPort);
    QFETCH(QString, otherAddress);
    QFETCH(bool, result);
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::Drop));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray data = setter(0x19, 10);
    QVERIFY(channel.Write(data, false, 1000));
    QCOMPARE(channel.Open(static_cast<quint16>(otherPort), QHostAddress(otherAddress)), result);
    QVERIFY(channel.isOpen());
    QCOMPARE(channel.port(), port);
    QCOMPARE(channel.address(), radioAddress);
    QCOMPARE(channel.queueSize(), 1);
}

void tst_Kalyx2LinkChannel::getInfoOpensAndCloses_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("answered") << true;
    QTest::newRow("unanswered") << false;
}

void tst_Kalyx2LinkChannel::getInfoOpensAndCloses()
{
    QFETCH(bool, answered);
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    if (!answered)
        radio->addFault(fault(SimRadio::Fault::Drop, 0x1A));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress)); // stores port and address
    channel.Close();
    QVERIFY(!channel.isOpen());

    klx2_header info;
    QCOMPARE(channel.getInfo(&info), answered);
    QVERIFY(!channel.isOpen());
    QVERIFY(!channel.isRunning());
    if (answered)
        QCOMPARE(info.serial, 4711u);
    const QList<SimRadio::Request> sent = radio->requests(1, 0x1A);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first().datagram, QByteArray::fromHex("01ff1a00" "0000" "00000000" "01000000" "00000000"));
}

void tst_Kalyx2LinkChannel::replyMatches_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("argument");
    QTest::addColumn<bool>("matches");
    const QByteArray rx1 = setter(0x08, 140740000, 1);
    QTest::newRow("same code and target") << setter(0x05, 2) << 1 << 0x05 << 0 << true;
    QTest::newRow("another code") << setter(0x05, 2) << 1 << 0x06 << 0 << false;
    QTest::newRow("application reply to a boot probe")
        << CommandHeader::boot(0x05).toDatagram() << 1 << 0x05 << 0 << false;
    QTest::newRow("boot reply to an application request") << setter(0x05, 2) << 0 << 0x05 << 0 << false;
    QTest::newRow("receiver 1 reply to receiver 1") << rx1 << 1 << 0x08 << 1 << true;
    QTest::newRow("receiver 0 reply to receiver 1") << rx1 << 1 << 0x08 << 0 << false;
    QTest::newRow("argument plays no part elsewhere")
        << CommandHeader::boot(0x02, 1024, 4096).toDatagram(1218) << 0 << 0x02 << 0 << true;
    QTest::newRow("request too short") << QByteArray("\x01\xFF\x05\x00", 4) << 1 << 0x05 << 0 << false;
}

void tst_Kalyx2LinkChannel::replyMatches()
{
    QFETCH(QByteArray, request);
    QFETCH(int, target);
    QFETCH(int, code);
    QFETCH(int, argument);
    QFETCH(bool, matches);
    CommandHeader reply;
    reply.target = static_cast<quint8>(target);
    reply.command = static_cast<quint16>(code);
    reply.argument = static_cast<quint32>(argument);
    QCOMPARE(UdpCmd2::replyMatches(request, reply), matches);
}

void tst_Kalyx2LinkChannel::receiversDoNotCancelEachOther()
{
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::Drop, 0x08, 1)); // receiver 1 never hears back
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray rx1 = setter(0x08, 70000000, 1);
    QByteArray rx0 = setter(0x08, 140740000, 0);
    QVERIFY(channel.Write(rx1, false, 40));
    QVERIFY(channel.Write(rx0, false, 40));
    QTest::qWait(350);
    int sent0 = 0;
    int sent1 = 0;
    for (const SimRadio::Request& r : radio->requests(1, 0x08))
        (r.argument == 0 ? sent0 : sent1)++;
    QCOMPARE(sent0, 1);
    QCOMPARE(sent1, 5);
    QCOMPARE(radio->lastPayload(0x08, 0), rx0.mid(18, 4));
}

void tst_Kalyx2LinkChannel::bootProbeNotAnsweredByApplication()
{
    // While the boot-loader probe (code 0x05, target 0) waits, the
    // application firmware sends a reply with the same code and a status of
    // 0, which would read as "the boot loader answered": it must not count.
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    CommandHeader application = CommandHeader::application(0x05);
    application.status = 0;
    QTimer::singleShot(5, &channel, [&] { radio->inject(application.toDatagram(), radio.hostAddress(), port); });
    QVERIFY(!channel.bootReadSN());
    const int probes = radio->requests(0, 0x05).size();
    QVERIFY(probes == 1 || probes == 2); // at most one resend before the 20 ms run out
    QCOMPARE(channel.counters().unmatched, 1u);
    QCOMPARE(channel.counters().matched, 0u);

    // The boot loader's own answer does count.
    CommandHeader boot = CommandHeader::boot(0x05);
    QTimer::singleShot(5, &channel, [&] { radio->inject(boot.toDatagram(), radio.hostAddress(), port); });
    QVERIFY(channel.bootReadSN());
}

void tst_Kalyx2LinkChannel::oneReplyAnswersOneRequest()
{
    // Two requests with one code have left; the radio answers each one, so
    // a reply answers one of them, the older first, never both.
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::Drop));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray a = setter(0x17, 10);
    QByteArray b = setter(0x17, 20);
    QVERIFY(channel.Write(a, false, 200));
    QVERIFY(channel.Write(b, false, 200));
    QCOMPARE(channel.queueSize(), 2);
    QTRY_COMPARE(radio->requests(1, 0x17).size(), 2); // both have left
    const QByteArray reply = CommandHeader::application(0x17).toDatagram();
    QCOMPARE(channel.processDatagram(radioAddress, port, reply), UdpCmd2::Intake::Matched);
    QTRY_COMPARE(channel.queueSize(), 1);
    QCOMPARE(channel.processDatagram(radioAddress, port, reply), UdpCmd2::Intake::Matched);
    QTRY_COMPARE(channel.queueSize(), 0);
    // A third reply finds nothing waiting: a duplicate, dropped.
    QCOMPARE(channel.processDatagram(radioAddress, port, reply), UdpCmd2::Intake::Duplicate);
    QCOMPARE(channel.counters().duplicate, 1u);
    QCOMPARE(channel.counters().matched, 2u);
    QTest::qWait(250);
    QCOMPARE(radio->requests(1, 0x17).size(), 2); // neither was resent
}

namespace {

// One waited information request of a row; the radio echoes its header's
// parameter, which tells whose reply a caller got.
struct Asked
{
    quint32 parameter;
    int timeoutMs;
    bool neverResent; // Write2
    bool answered;
};

} // namespace

Q_DECLARE_METATYPE(QList<SimRadio::Fault>)
Q_DECLARE_METATYPE(QList<Asked>)

void tst_Kalyx2LinkChannel::repliesReachOnlyTheirRequest_data()
{
    QTest::addColumn<QList<SimRadio::Fault>>("faults"); // in the radio's order
    QTest::addColumn<QList<Asked>>("asked");            // one after the other
    QTest::addColumn<quint64>("matched");
    QTest::addColumn<quint64>("late");      // at least
    QTest::addColumn<quint64>("duplicate"); // at least
    QTest::addColumn<quint64>("foreign");   // at least
    SimRadio::Fault otherPort = fault(SimRadio::Fault::OtherPort, 0x1A);
    QTest::newRow("replies from another port of the radio")
        << QList<SimRadio::Fault>{otherPort} << QList<Asked>{{1, 40, false, false}} << 0ull << 0ull << 0ull << 1ull;
    SimRadio::Fault twice = fault(SimRadio::Fault::Twice, 0x1A);
    QTest::newRow("a radio that answers twice")
        << QList<SimRadio::Fault>{twice} << QList<Asked>{{1, 100, false, true}, {2, 100, false, true}, {3, 100, false, true}}
        << 3ull << 0ull << 3ull << 0ull;
    // The first request gives up at 10 ms; the next one leaves then and its
    // reply is held 350 ms (well inside its 1000 ms, so nothing is resent),
    // so the first one's reply, 300 ms late, comes while it waits, long after
    // the radio would have answered it. The radio sets both delays: a loaded
    // machine moves neither reply past the other.
    SimRadio::Fault late = fault(SimRadio::Fault::Delay, 0x1A, -1, 1);
    late.delayMs = 300;
    SimRadio::Fault held = fault(SimRadio::Fault::Delay, 0x1A, -1, 1);
    held.delayMs = 350;
    QTest::newRow("one answered 300 ms late while the next waits")
        << QList<SimRadio::Fault>{late, held}
        << QList<Asked>{{1, 10, true, false}, {2, 1000, false, true}} << 1ull << 1ull << 0ull << 0ull;
}

void tst_Kalyx2LinkChannel::repliesReachOnlyTheirRequest()
{
    QFETCH(QList<SimRadio::Fault>, faults);
    QFETCH(QList<Asked>, asked);
    QFETCH(quint64, matched);
    QFETCH(quint64, late);
    QFETCH(quint64, duplicate);
    QFETCH(quint64, foreign);
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    for (const SimRadio::Fault& f : faults)
        radio->addFault(f);
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    for (const Asked& a : asked) {
        CommandHeader h = CommandHeader::application(0x1A);
        h.parameter = a.parameter;
        QByteArray data = h.toDatagram();
        const bool ok = a.neverResent ? channel.Write2(data, true, a.timeoutMs) : channel.Write(data, true, a.timeoutMs);
        QCOMPARE(ok, a.answered);
        if (ok) {
            QVERIFY(data.size() >= CommandHeader::size);
            QCOMPARE(CommandHeader::read(data.constData()).parameter, a.parameter); // its own reply
        }
    }
    // What the radio still sends (late, second copies) is counted, and
    // answers nothing.
    QTRY_VERIFY_WITH_TIMEOUT(channel.counters().late >= late && channel.counters().duplicate >= duplicate
                                 && channel.counters().foreign >= foreign,
                             10000);
    QTest::qWait(100);
    QCOMPARE(channel.counters().matched, matched);
    QCOMPARE(channel.queueSize(), 0);
}

void tst_Kalyx2LinkChannel::newerSettingEndsOlderResends_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<quint32>("olderValue");
    QTest::addColumn<quint32>("newerValue");
    QTest::newRow("drive") << 0x17 << 10u << 20u;
    // A key change leaves on the caller's thread, its resends on the
    // channel thread: a key-down resent after the key-up would key the
    // radio again.
    QTest::newRow("key down, then up") << 0x23 << 8u << 0u;
}

void tst_Kalyx2LinkChannel::newerSettingEndsOlderResends()
{
    // Two values of one setting while no reply comes: once the second is
    // queued, the first is not resent, so the radio never hears the older
    // value after the newer one, and it keeps the newer. The second is
    // resent as usual.
    QFETCH(int, code);
    QFETCH(quint32, olderValue);
    QFETCH(quint32, newerValue);
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::Drop));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray older = setter(quint16(code), olderValue);
    QByteArray newer = setter(quint16(code), newerValue);
    QVERIFY(channel.Write(older, false, 40));
    QTRY_VERIFY_WITH_TIMEOUT(!radio->requests(1, code).isEmpty(), 10000); // the first has left
    QVERIFY(channel.Write(newer, false, 40));
    QTRY_COMPARE_WITH_TIMEOUT(channel.queueSize(), 0, 10000);

    QStringList heard; // the values in arrival order
    for (const SimRadio::Request& r : radio->requests(1, code))
        heard << QString::number(qFromLittleEndian<quint32>(r.datagram.constData() + 18));
    const QString olderText = QString::number(olderValue);
    const QString newerText = QString::number(newerValue);
    const int firstNewer = heard.indexOf(newerText);
    QVERIFY2(firstNewer > 0, qPrintable(heard.join(' ')));
    QVERIFY2(heard.lastIndexOf(olderText) < firstNewer, qPrintable(heard.join(' ')));
    QCOMPARE(heard.count(newerText), 5);
    QByteArray stored(4, '\0');
    qToLittleEndian<quint32>(newerValue, stored.data());
    QCOMPARE(radio->lastPayload(quint16(code)), stored);
}

void tst_Kalyx2LinkChannel::keyChangeLeavesOnTheCallersThread_data()
{
    QTest::addColumn<bool>("setterFirst");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("alone") << false << true;
    QTest::newRow("behind a setter not yet sent") << true << true;
    QTest::newRow("handed to the channel thread (reference)") << true << false;
}

void tst_Kalyx2LinkChannel::keyChangeLeavesOnTheCallersThread()
{
    // The channel thread is kept from running (as a busy machine may keep a
    // thread of ordinary priority): a key change still reaches the radio
    // from the thread that keys, and a setter queued before it, which only
    // the channel thread would have sent, goes out first. Handed to the
    // channel thread instead, nothing leaves until that thread runs, and
    // then in the same order.
    QFETCH(bool, setterFirst);
    QFETCH(bool, atOnce);
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    UdpCmd2 channel;
    channel.setKeyChangesLeaveAtOnce(atOnce);
    ChannelStall stall;
    QVERIFY(channel.Open(port, radioAddress));
    QVERIFY(stall.hold(channel));

    QByteArray drive = setter(0x17, 42);
    if (setterFirst)
        QVERIFY(channel.Write(drive, false, 2000));
    bool written = false;
    std::thread keyer([&] {
        QByteArray key = setter(0x23, 8);
        written = channel.Write(key, false, 2000);
    });
    keyer.join();
    QVERIFY(written);

    QList<int> want;
    if (setterFirst)
        want << 0x17;
    want << 0x23;
    const auto heard = [&] {
        QList<int> codes;
        for (const SimRadio::Request& r : radio->requests())
            codes << r.command;
        return codes;
    };
    if (atOnce) {
        // The channel thread is still held: all of it left from the callers.
        QTRY_COMPARE_WITH_TIMEOUT(heard(), want, 10000);
    } else {
        QTest::qWait(200);
        QVERIFY(heard().isEmpty());
    }
    stall.release();
    QTRY_COMPARE_WITH_TIMEOUT(channel.queueSize(), 0, 10000); // answered, let go
    QCOMPARE(heard(), want); // and nothing sent twice
}

void tst_Kalyx2LinkChannel::requestsOfTwoThreadsKeepTheirOrder()
{
    // A keyer thread keys while the caller's thread sends setters: each
    // thread's requests reach the radio once each and in the order they
    // were made, whichever thread sent them (the numbers ride in the
    // header's parameter field, which the radio does not read).
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    constexpr quint32 count = 200;
    const auto numbered = [](quint16 code, quint32 value, quint32 n) {
        QByteArray d = setter(code, value);
        qToLittleEndian<quint32>(n, d.data() + 14);
        return d;
    };
    std::atomic<int> failed{0};
    std::thread keyer([&] {
        for (quint32 n = 0; n < count; ++n) {
            QByteArray key = numbered(0x23, (n & 1) ? 0u : 8u, n);
            if (!channel.Write(key, false, 5000))
                ++failed;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (quint32 n = 0; n < count; ++n) {
        QByteArray drive = numbered(0x17, n, n);
        if (!channel.Write(drive, false, 5000))
            ++failed;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    keyer.join();
    QCOMPARE(failed.load(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(radio->requests(1, 0x23).size() >= int(count)
                                 && radio->requests(1, 0x17).size() >= int(count), 20000);
    for (int code : {0x23, 0x17}) {
        QList<quint32> order;
        for (const SimRadio::Request& r : radio->requests(1, code))
            order << r.parameter;
        QList<quint32> want;
        for (quint32 n = 0; n < count; ++n)
            want << n;
        QCOMPARE(order, want);
    }
}

void tst_Kalyx2LinkChannel::waitedRequestCountsFromItsTransmission()
{
    // The channel thread is kept busy for longer than the request's time-out
    // (as a loaded machine may keep it from running): the waiting caller
    // still gets the radio's answer, as the request only leaves then.
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    UdpCmd2 channel;
    ChannelStall stall;
    QVERIFY(channel.Open(port, radioAddress));
    QVERIFY(stall.hold(channel));
    QTimer::singleShot(1500, &channel, [&] { stall.release(); });
    QByteArray data = CommandHeader::application(0x1A).toDatagram();
    QVERIFY(channel.Write(data, true, 500));
    QCOMPARE(data.size(), 50);
    QVERIFY(!radio->requests(1, 0x1A).isEmpty());
}

void tst_Kalyx2LinkChannel::badDatagramsDropped_data()
{
    QTest::addColumn<bool>("wrongSender");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("intake");
    const QByteArray good = CommandHeader::application(0x1A, 32).toDatagram(50);
    QByteArray noMarker = good;
    noMarker[1] = '\0';
    CommandHeader overrun = CommandHeader::application(0x1A, 33);
    QTest::newRow("valid, from the radio") << false << good << int(UdpCmd2::Intake::Matched);
    QTest::newRow("valid, from another host") << true << good << int(UdpCmd2::Intake::Foreign);
    QTest::newRow("3 bytes") << false << good.left(3) << int(UdpCmd2::Intake::TooShort);
    QTest::newRow("17 bytes") << false << good.left(17) << int(UdpCmd2::Intake::TooShort);
    QTest::newRow("payload past the end") << false << overrun.toDatagram(50)
                                          << int(UdpCmd2::Intake::TooShort);
    QTest::newRow("1219 bytes") << false << good + QByteArray(1169, '\0')
                                << int(UdpCmd2::Intake::TooLong);
    QTest::newRow("no marker") << false << noMarker << int(UdpCmd2::Intake::Malformed);
    QTest::newRow("nothing waits for it") << false
                                          << CommandHeader::application(0x27).toDatagram()
                                          << int(UdpCmd2::Intake::Unmatched);
}

void tst_Kalyx2LinkChannel::badDatagramsDropped()
{
    // Sent by the radio (or from its second address) while an information
    // request waits.
    QFETCH(bool, wrongSender);
    QFETCH(QByteArray, datagram);
    QFETCH(int, intake);
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::Drop));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QByteArray request = CommandHeader::application(0x1A).toDatagram();
    QTimer::singleShot(20, &channel, [&] { radio->inject(datagram, radio.hostAddress(), port, wrongSender); });
    const bool answered = channel.Write(request, true, 150);
    QCOMPARE(answered, intake == int(UdpCmd2::Intake::Matched));
    if (answered)
        QCOMPARE(request, datagram);

    const UdpCmd2::Counters c = channel.counters();
    const quint64 expected[] = {c.matched, c.unmatched, c.foreign, c.tooShort, c.tooLong, c.malformed};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(expected[i], quint64(i == intake ? 1 : 0));
}

void tst_Kalyx2LinkChannel::closedChannelSendsNothing()
{
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    channel.Close();
    QByteArray data = setter(0x06, 1);
    QVERIFY(!channel.Write(data, false, 40));
    QVERIFY(!channel.Write(data, true, 40));
    QVERIFY(data.isEmpty() || data == setter(0x06, 1));
    QVERIFY(!channel.bootErase());
    QByteArray block(1024, '\0');
    QVERIFY(!channel.bootWriteFlash(block, 0));
    QVERIFY(!channel.goToBoot());
    QTest::qWait(100);
    QVERIFY(radio->requests().isEmpty());
}

void tst_Kalyx2LinkChannel::closeWhileWaiting()
{
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    radio->addFault(fault(SimRadio::Fault::Drop));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    bool result = true;
    qint64 took = 0;
    QByteArray data = CommandHeader::application(0x0E).toDatagram();
    QThread* caller = QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        result = channel.Write(data, true, 200);
        took = clock.elapsed();
    });
    caller->start();
    QTest::qWait(50);
    channel.Close();
    QVERIFY(caller->wait(2000));
    delete caller;
    QVERIFY(!result);
    QVERIFY2(took >= 200 && took < 300, qPrintable(QString::number(took)));
    QVERIFY(data.isEmpty());
    QCOMPARE(radio->requests(1, 0x0E).size(), 1);
}

void tst_Kalyx2LinkChannel::checkTimerRunsOnlyWhileNeeded_data()
{
    QTest::addColumn<bool>("wait");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("minSent");
    QTest::addColumn<int>("maxSent");
    // An answered request has a long time-out, so a slow machine does not
    // turn it into a resent one.
    QTest::newRow("waited, answered") << true << true << 2000 << 1 << 1;
    QTest::newRow("not waited, answered") << false << true << 2000 << 1 << 1;
    QTest::newRow("waited, times out") << true << false << 40 << 1 << 5;
    QTest::newRow("not waited, resent until it expires") << false << false << 40 << 5 << 5;
}

void tst_Kalyx2LinkChannel::checkTimerRunsOnlyWhileNeeded()
{
    // The 1 ms check runs from a request's first transmission until nothing
    // in the queue needs it; an idle open channel does not wake for it.
    QFETCH(bool, wait);
    QFETCH(bool, answered);
    QFETCH(int, timeoutMs);
    QFETCH(int, minSent);
    QFETCH(int, maxSent);
    SimRadioNode radio(1, radioConfig());
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    if (!answered)
        radio->addFault(fault(SimRadio::Fault::Drop));
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, radioAddress));
    QVERIFY(!channel.checkTimerActive());
    QTest::qWait(30);
    QCOMPARE(channel.checkCount(), 0u);

    QByteArray data = setter(0x17, 99);
    if (wait) {
        QCOMPARE(channel.Write(data, true, timeoutMs), answered);
    } else {
        QVERIFY(channel.Write(data, false, timeoutMs));
        if (!answered) // four resends to come: the check runs meanwhile
            QTRY_VERIFY(channel.checkTimerActive());
    }
    QTRY_COMPARE(channel.queueSize(), 0);
    QTRY_VERIFY(!channel.checkTimerActive());
    if (!answered && !wait) // the resends came from the check
        QVERIFY(channel.checkCount() > 0);
    const quint64 checks = channel.checkCount();
    QTest::qWait(60);
    QCOMPARE(channel.checkCount(), checks);
    // The radio notes what it hears behind its link, a little later.
    QTRY_VERIFY_WITH_TIMEOUT(radio->requests(1, 0x17).size() >= minSent, 10000);
    const int sent = radio->requests(1, 0x17).size();
    QVERIFY2(sent >= minSent && sent <= maxSent, qPrintable(QString::number(sent)));
    if (answered)
        QCOMPARE(radio->lastPayload(0x17), QByteArray::fromHex("63000000"));

    // After the rest, an unanswered request is resent as before.
    radio->addFault(fault(SimRadio::Fault::Drop, 0x15));
    QByteArray next = setter(0x15, 1);
    QVERIFY(channel.Write(next, false, 30));
    QTRY_COMPARE(radio->requests(1, 0x15).size(), 5);
    QTRY_COMPARE(channel.queueSize(), 0);
    QTRY_VERIFY(!channel.checkTimerActive());
    QVERIFY(channel.checkCount() > checks);
}

int main(int argc, char** argv)
{
    nettest::enterOwnNamespace(); // before any thread exists
    QCoreApplication app(argc, argv);
    tst_Kalyx2LinkChannel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kalyx2_link_channel.moc"
