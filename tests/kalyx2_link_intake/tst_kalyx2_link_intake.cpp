// Datagrams close to the protocol's (replies of plausible codes and targets,
// then truncated, extended or with a byte changed; discovery replies of the
// wrong length or direction) put to the command channel's and the discovery
// search's parsers: every datagram must land in exactly the bucket an
// independent reading of the protocol gives it, and an accepted one must
// read as its bytes say. Fixed seed. (Crashes on arbitrary bytes are the
// fuzz targets' part: tests/fuzz/command and tests/fuzz/discovery.)
#include "Control/driver/UdpCmd2.h"
#include "dialogs/SdrSearcher.h"

#include "NetTestTools.h"
#include "SimRadio.h"

#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <random>
#include <set>

namespace {

constexpr unsigned seed = 20240601u;
const QHostAddress linkRadio(QStringLiteral("10.77.2.2")); // SimRadioNode(2, ...)
constexpr quint16 port = 50001;

struct Generator
{
    std::mt19937 rng{seed};

    int below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    QByteArray randomBytes(int n)
    {
        QByteArray d(n, '\0');
        for (char& c : d)
            c = static_cast<char>(rng() & 0xFF);
        return d;
    }

    // Something close to a reply: a header of a plausible code and target,
    // then mangled in one of several ways.
    QByteArray nearReply()
    {
        CommandHeader h;
        h.target = static_cast<quint8>(below(3));
        h.command = static_cast<quint16>(below(0x30));
        h.argument = static_cast<quint32>(below(3));
        h.status = static_cast<quint32>(below(2));
        const int size = 18 + below(1300);
        h.payloadLength = static_cast<quint16>(below(size - 18 + 40));
        QByteArray d = h.toDatagram(size, randomBytes(size - 18));
        switch (below(6)) {
        case 0:
            d.truncate(below(d.size() + 1));
            break;
        case 1:
            d[below(d.size())] = static_cast<char>(rng() & 0xFF);
            break;
        case 2:
            d.append(randomBytes(below(200)));
            break;
        case 3:
            d[1] = static_cast<char>(below(0xFF)); // anything but the marker
            break;
        default:
            break;
        }
        return d;
    }

    QByteArray discoveryLike()
    {
        QByteArray d = randomBytes(24);
        d[0] = '\x01';
        d[1] = '\xFF';
        d[2] = below(4) ? '\x01' : static_cast<char>(rng() & 0xFF);
        d[3] = '\x1A';
        switch (below(4)) {
        case 0:
            d.truncate(below(24));
            break;
        case 1:
            d.append(randomBytes(1 + below(40)));
            break;
        default:
            break;
        }
        return d;
    }
};

struct Queued
{
    quint8 target;
    quint16 command;
    quint32 argument;
    bool answered = false;
};

// The protocol read independently: what the channel must do with a datagram
// from `fromRadio` while `queued` requests wait. One reply answers one
// request, once; `answer` marks the request it answers.
UdpCmd2::Intake expectedIntake(bool fromRadio, const QByteArray& d, QList<Queued>& queued, bool answer = true)
{
    if (!fromRadio)
        return UdpCmd2::Intake::Foreign;
    if (d.size() > 1218)
        return UdpCmd2::Intake::TooLong;
    if (d.size() < 18)
        return UdpCmd2::Intake::TooShort;
    if (quint8(d[1]) != 0xFF)
        return UdpCmd2::Intake::Malformed;
    const quint16 length = qFromLittleEndian<quint16>(d.constData() + 4);
    if (length > d.size() - 18)
        return UdpCmd2::Intake::TooShort;
    const quint8 target = quint8(d[0]);
    const quint16 command = qFromLittleEndian<quint16>(d.constData() + 2);
    const quint32 argument = qFromLittleEndian<quint32>(d.constData() + 6);
    bool answeredBefore = false;
    for (Queued& q : queued) {
        if (q.target == target && q.command == command && (!(q.target == 1 && q.command == 0x08) || q.argument == argument)) {
            if (!q.answered) {
                q.answered = answer;
                return UdpCmd2::Intake::Matched;
            }
            answeredBefore = true;
        }
    }
    return answeredBefore ? UdpCmd2::Intake::Duplicate : UdpCmd2::Intake::Unmatched;
}

} // namespace

class tst_Kalyx2LinkIntake : public QObject
{
    Q_OBJECT
private slots:
    void channelIntake();
    void discoveryParser();
    void discoverySocket();
};

void tst_Kalyx2LinkIntake::channelIntake()
{
    // Requests queued while open stay queued after Close, with no check to
    // purge them, so every datagram meets the same queue. A request answers
    // only once it has left: the simulated radio (which answers nothing)
    // sees them go.
    SimRadio::Config config;
    config.address = linkRadio;
    config.port = port;
    SimRadioNode node(2, config);
    QVERIFY2(node.isUp(), qPrintable(node.error()));
    SimRadio::Fault drop;
    drop.kind = SimRadio::Fault::Drop;
    node->addFault(drop);
    UdpCmd2 channel;
    QVERIFY(channel.Open(port, linkRadio));
    QList<Queued> queued;
    for (const Queued& q : {Queued{1, 0x05, 0}, Queued{1, 0x08, 1}, Queued{0, 0x02, 4096}, Queued{1, 0x1A, 0}}) {
        QByteArray request = (q.target ? CommandHeader::application(q.command, 0, q.argument)
                                       : CommandHeader::boot(q.command, 0, q.argument)).toDatagram();
        QVERIFY(channel.Write2(request, false, 60000)); // never resent, kept a long time
        queued.append(q);
    }
    QTRY_COMPARE(node->requests().size(), 4);
    channel.Close();
    QCOMPARE(channel.queueSize(), 4);

    Generator g;
    const int n = 5000;
    int buckets[8] = {};
    for (int i = 0; i < n; ++i) {
        const bool fromRadio = g.below(10) != 0;
        const QByteArray d = g.nearReply();
        const QHostAddress sender = fromRadio ? (g.below(2) ? linkRadio : QHostAddress("::ffff:10.77.2.2"))
                                              : QHostAddress("10.77.2.3");
        const UdpCmd2::Intake expected = expectedIntake(fromRadio, d, queued);
        QCOMPARE(int(channel.processDatagram(sender, d)), int(expected));
        ++buckets[int(expected)];
        // The header parser accepts what the channel takes in, with the
        // fields where the protocol puts them.
        const std::optional<CommandHeader> h = CommandHeader::parse(d);
        const UdpCmd2::Intake asFromRadio = expectedIntake(true, d, queued, false);
        const bool wellFormed = asFromRadio == UdpCmd2::Intake::Matched || asFromRadio == UdpCmd2::Intake::Unmatched
            || asFromRadio == UdpCmd2::Intake::Duplicate;
        QCOMPARE(h.has_value(), wellFormed);
        if (h) {
            QCOMPARE(int(h->target), int(quint8(d[0])));
            QCOMPARE(h->command, qFromLittleEndian<quint16>(d.constData() + 2));
            QCOMPARE(h->payloadLength, qFromLittleEndian<quint16>(d.constData() + 4));
            QCOMPARE(h->argument, qFromLittleEndian<quint32>(d.constData() + 6));
            QCOMPARE(h->status, qFromLittleEndian<quint32>(d.constData() + 10));
            QCOMPARE(h->parameter, qFromLittleEndian<quint32>(d.constData() + 14));
        }
    }
    const UdpCmd2::Counters c = channel.counters();
    // Nothing is late here: every request is still queued.
    const quint64 counted[8] = {c.matched, c.unmatched, c.foreign, c.tooShort, c.tooLong, c.malformed, c.late, c.duplicate};
    for (int b = 0; b < 8; ++b) {
        QCOMPARE(counted[b], quint64(buckets[b]));
        QVERIFY2(buckets[b] > 0 || UdpCmd2::Intake(b) == UdpCmd2::Intake::Late,
                 qPrintable(QStringLiteral("no datagram reached bucket %1").arg(b)));
    }
    QCOMPARE(channel.queueSize(), 4);
}

void tst_Kalyx2LinkIntake::discoveryParser()
{
    Generator g;
    const int n = 5000;
    int accepted = 0;
    for (int i = 0; i < n; ++i) {
        const QByteArray d = g.discoveryLike();
        const std::optional<TransceiverKalyx2> record = SdrSearcher::parseReply(d);
        const bool valid = d.size() == 24 && d.startsWith(QByteArray("\x01\xFF\x01\x1A", 4));
        QCOMPARE(record.has_value(), valid);
        if (record) {
            QCOMPARE(record->port, qFromLittleEndian<quint16>(d.constData() + 18));
            QCOMPARE(record->address.toIPv4Address(), qFromBigEndian<quint32>(d.constData() + 10));
            const quint16 model = qFromBigEndian<quint16>(d.constData() + 8);
            QCOMPARE(record->serial.size(), model ? 14 : QString::number(qFromLittleEndian<quint32>(d.constData() + 4)).size());
            QCOMPARE(record->available, qFromLittleEndian<quint16>(d.constData() + 20) == 0);
            ++accepted;
        }
    }
    QVERIFY(accepted > 0 && accepted < n); // both sides are reached
}

void tst_Kalyx2LinkIntake::discoverySocket()
{
    // Datagrams sent over loopback to the searcher while it waits. The
    // searcher reads only after its wait, so the burst stays well inside
    // what the socket's receive buffer holds (a few hundred small datagrams).
    Generator g;
    const int n = 150;
    QList<QByteArray> burst;
    std::set<QString> validSerials;
    int shortOnes = 0;
    int longOnes = 0;
    for (int i = 0; i < n; ++i) {
        const QByteArray d = g.discoveryLike();
        burst.append(d);
        if (d.size() < 24)
            ++shortOnes;
        else if (d.size() > 24)
            ++longOnes;
        else if (const std::optional<TransceiverKalyx2> r = SdrSearcher::parseReply(d))
            validSerials.insert(r->serial);
    }
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // Twenty datagrams every 5 ms, so the socket's buffer never overflows.
    QTimer pace;
    int next = 0;
    connect(&pace, &QTimer::timeout, &sender, [&] {
        for (int i = 0; i < 20 && next < burst.size(); ++i)
            sender.writeDatagram(burst.at(next++), QHostAddress::LocalHost, port);
    });
    pace.start(5);
    SdrSearcher searcher;
    const QList<TransceiverKalyx2> found = searcher.search(port);
    QCOMPARE(next, burst.size()); // all were sent within the search's wait
    const SdrSearcher::Counters c = searcher.counters();
    QCOMPARE(int(c.tooShort), shortOnes);
    QCOMPARE(int(c.tooLong), longOnes);
    QCOMPARE(int(c.accepted), int(validSerials.size()));
    QCOMPARE(found.size(), int(validSerials.size()));
    for (const TransceiverKalyx2& t : found)
        QVERIFY(validSerials.count(t.serial) == 1);
    QVERIFY(c.accepted + c.duplicate + c.otherForm + c.tooShort + c.tooLong >= quint64(n));
}

int main(int argc, char** argv)
{
    nettest::enterOwnNamespace(); // before any thread exists
    QCoreApplication app(argc, argv);
    tst_Kalyx2LinkIntake test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kalyx2_link_intake.moc"
