// The link to the TZ5 utility program: the codec's messages, its decoding
// tick with the 200 ms echo guard and the tail kept over one tick, and the
// client against a scripted peer (tests/tz5_utility/utility_peer.py) on the
// socket file Qt uses for "TZ5Utility" in this test's own TMPDIR: what the
// peer reads, reports becoming signals and button states, the loop through a
// button answering once, and the 2 s retry.
#include "Parser.h"
#include "TZ5UtilityClient.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Waits for things that need the peer or the event loop: generous, since
// everything runs several times slower under the sanitizers.
constexpr int kReadyMs = 120000;
constexpr int kEventMs = 30000;

// Every report a codec or client gives, in order: "sdr 1", "pc 0", "spk 1".
template <typename T>
std::shared_ptr<QStringList> recordReports(T* source, void (T::*sdr)(bool), void (T::*pc)(bool), void (T::*spk)(bool))
{
    auto list = std::make_shared<QStringList>();
    QObject::connect(source, sdr, [list](bool on) { list->append(QStringLiteral("sdr %1").arg(int(on))); });
    QObject::connect(source, pc, [list](bool on) { list->append(QStringLiteral("pc %1").arg(int(on))); });
    QObject::connect(source, spk, [list](bool on) { list->append(QStringLiteral("spk %1").arg(int(on))); });
    return list;
}

// Every path switched here long enough ago that no report is guarded.
void ageStamps(Parser* parser)
{
    for (int id = 0; id < 3; ++id)
        parser->setStamp(id, Parser::now() - 10s);
}

// The scripted utility program.
class Peer
{
public:
    Peer()
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromLatin1(m_process.readLine()).chopped(1);
        });
    }
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(kEventMs))
                m_process.kill();
        }
    }
    bool start()
    {
        m_process.start(QStringLiteral(PYTHON3), {QStringLiteral(UTILITY_PEER)});
        if (!m_process.waitForStarted(kReadyMs))
            return false;
        return wait(QStringLiteral("listening"), kReadyMs);
    }
    bool wait(const QString& line, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!m_lines.contains(line) && t.elapsed() < ms)
            QTest::qWait(10);
        return m_lines.contains(line);
    }
    void send(const QByteArray& text) { m_process.write("send " + text + "\n"); }
    // Everything read from the client so far, as one stream.
    QByteArray received() const
    {
        QByteArray all;
        for (const QString& line : m_lines)
            if (line.startsWith(QLatin1String("recv ")))
                all += line.mid(5).toLatin1();
        return all;
    }
    bool waitReceived(int bytes)
    {
        QElapsedTimer t;
        t.start();
        while (received().size() < bytes && t.elapsed() < kEventMs)
            QTest::qWait(10);
        return received().size() >= bytes;
    }
    QStringList lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
};

// The mixer page's wiring of the link (the central widget's table).
struct Buttons
{
    Buttons(TZ5UtilityClient* client)
    {
        for (QPushButton* b : {&sdr, &pc, &speaker})
            b->setCheckable(true);
        QObject::connect(client, &TZ5UtilityClient::soundSDR, &sdr, &QPushButton::setChecked);
        QObject::connect(client, &TZ5UtilityClient::soundPC, &pc, &QPushButton::setChecked);
        QObject::connect(client, &TZ5UtilityClient::speaker, &speaker, &QPushButton::setChecked);
        QObject::connect(&sdr, &QPushButton::toggled, client, &TZ5UtilityClient::setSoundSDR);
        QObject::connect(&pc, &QPushButton::toggled, client, &TZ5UtilityClient::setSoundPC);
        QObject::connect(&speaker, &QPushButton::toggled, client, &TZ5UtilityClient::setSpeaker);
        const auto connected = static_cast<void (TZ5UtilityClient::*)(bool)>(&TZ5UtilityClient::connect);
        for (QPushButton* b : {&sdr, &pc, &speaker})
            QObject::connect(client, connected, b, &QPushButton::setEnabled);
    }
    QPushButton sdr;
    QPushButton pc;
    QPushButton speaker;
};

const auto clientConnect = static_cast<void (TZ5UtilityClient::*)(bool)>(&TZ5UtilityClient::connect);

} // namespace

class TestTz5Utility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messagesOut();
    void decode_data();
    void decode();
    void echoGuard();
    void splitAcrossTicks();
    void loneTail();
    void peerReadsExactly();
    void reportsBecomeSignals();
    void reportSplitOverTheSocket();
    void buttonAnswersOnce();
    void retryWithoutPeer();
    void clientGoneWithRetryPending();

private:
    QTemporaryDir m_tmp;
};

void TestTz5Utility::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Qt's local socket and the peer both place "TZ5Utility" here.
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
}

void TestTz5Utility::messagesOut()
{
    Parser parser;
    QSignalSpy bytes(&parser, &Parser::bytes);
    parser.setSoundSDR(true);
    parser.setSoundPc(false);
    parser.setSpeaker(true);
    parser.setSoundPc(true);
    QCOMPARE(bytes.count(), 4);
    QCOMPARE(bytes.at(0).at(0).toByteArray(), QByteArray("0:1;"));
    QCOMPARE(bytes.at(1).at(0).toByteArray(), QByteArray("1:0;"));
    QCOMPARE(bytes.at(2).at(0).toByteArray(), QByteArray("2:1;"));
    QCOMPARE(bytes.at(3).at(0).toByteArray(), QByteArray("1:1;"));
}

void TestTz5Utility::decode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("two at once, in order") << QByteArray("2:1;0:0;") << QStringList{"spk 1", "sdr 0"};
    QTest::newRow("the last one wins") << QByteArray("1:1;1:0;") << QStringList{"pc 1", "pc 0"};
    QTest::newRow("any non-zero is on") << QByteArray("0:5;") << QStringList{"sdr 1"};
    QTest::newRow("unknown path") << QByteArray("3:1;") << QStringList{};
    QTest::newRow("value no number") << QByteArray("0:x;") << QStringList{};
    QTest::newRow("id no number") << QByteArray("x:1;") << QStringList{};
    QTest::newRow("three fields") << QByteArray("0:1:2;") << QStringList{};
    QTest::newRow("empty parts") << QByteArray(";;") << QStringList{};
    QTest::newRow("one field") << QByteArray("0;") << QStringList{};
    QTest::newRow("bad among good") << QByteArray("0:x;;2:0;9:1;") << QStringList{"spk 0"};
}

void TestTz5Utility::decode()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, reports);
    Parser parser;
    ageStamps(&parser);
    const auto got = recordReports(&parser, &Parser::soundSdrChanged, &Parser::soundPcChanged, &Parser::speakerChanged);
    parser.addBytes(input);
    parser.decode(Parser::now());
    QCOMPARE(*got, reports);
    QVERIFY(parser.pending().isEmpty());
}

void TestTz5Utility::echoGuard()
{
    Parser parser;
    ageStamps(&parser);
    const auto got = recordReports(&parser, &Parser::soundSdrChanged, &Parser::soundPcChanged, &Parser::speakerChanged);
    parser.setSoundSDR(true);
    const Parser::Stamp switched = parser.stamp(0);
    // 100 ms after the local change: the report is taken for its echo.
    parser.addBytes("0:0;1:1;");
    parser.decode(switched + 100ms);
    QCOMPARE(*got, QStringList{"pc 1"});
    // 300 ms after it: applied.
    parser.addBytes("0:0;");
    parser.decode(switched + 300ms);
    QCOMPARE(*got, (QStringList{"pc 1", "sdr 0"}));
}

void TestTz5Utility::splitAcrossTicks()
{
    Parser parser;
    ageStamps(&parser);
    const auto got = recordReports(&parser, &Parser::soundSdrChanged, &Parser::soundPcChanged, &Parser::speakerChanged);
    const Parser::Stamp t = Parser::now();
    parser.addBytes("0:1;2:");
    parser.decode(t);
    QCOMPARE(*got, QStringList{"sdr 1"});
    QCOMPARE(parser.pending(), QByteArray("2:"));
    parser.addBytes("1;");
    parser.decode(t + 50ms);
    QCOMPARE(*got, (QStringList{"sdr 1", "spk 1"}));
    QVERIFY(parser.pending().isEmpty());
}

void TestTz5Utility::loneTail()
{
    Parser parser;
    ageStamps(&parser);
    const auto got = recordReports(&parser, &Parser::soundSdrChanged, &Parser::soundPcChanged, &Parser::speakerChanged);
    const Parser::Stamp t = Parser::now();
    // A message without its ";" is decoded one tick later.
    parser.addBytes("0:1");
    parser.decode(t);
    QVERIFY(got->isEmpty());
    parser.decode(t + 50ms);
    QCOMPARE(*got, QStringList{"sdr 1"});
    QVERIFY(parser.pending().isEmpty());
    // A tail is kept for one tick only: grown but still open, it is decoded.
    parser.addBytes("2:");
    parser.decode(t + 100ms);
    parser.addBytes("0");
    parser.decode(t + 150ms);
    QCOMPARE(*got, (QStringList{"sdr 1", "spk 0"}));
    QVERIFY(parser.pending().isEmpty());
    // Longer than 64 bytes: not kept.
    parser.addBytes(QByteArray(65, '7'));
    parser.decode(t + 200ms);
    QVERIFY(parser.pending().isEmpty());
    QCOMPARE(got->size(), 2);
}

void TestTz5Utility::peerReadsExactly()
{
    Peer peer;
    QVERIFY(peer.start());
    TZ5UtilityClient client;
    QVERIFY(peer.wait(QStringLiteral("connected"), kEventMs));
    QTRY_COMPARE_WITH_TIMEOUT(client.socket()->state(), QLocalSocket::ConnectedState, kEventMs);
    client.setSoundPC(true);
    client.setSoundPC(true); // repeated: nothing
    QVERIFY(peer.waitReceived(4));
    QCOMPARE(peer.received(), QByteArray("1:1;"));
    client.setSoundPC(false);
    QVERIFY(peer.waitReceived(8));
    QCOMPARE(peer.received(), QByteArray("1:1;1:0;"));
}

void TestTz5Utility::reportsBecomeSignals()
{
    Peer peer;
    QVERIFY(peer.start());
    TZ5UtilityClient client;
    ageStamps(client.parser());
    const auto got = recordReports(&client, &TZ5UtilityClient::soundSDR, &TZ5UtilityClient::soundPC,
                                   &TZ5UtilityClient::speaker);
    QVERIFY(peer.wait(QStringLiteral("connected"), kEventMs));
    peer.send("2:1;0:0;");
    QTRY_COMPARE_WITH_TIMEOUT(got->size(), 2, kEventMs);
    QCOMPARE(*got, (QStringList{"spk 1", "sdr 0"}));
}

void TestTz5Utility::reportSplitOverTheSocket()
{
    Peer peer;
    QVERIFY(peer.start());
    TZ5UtilityClient client;
    ageStamps(client.parser());
    const auto got = recordReports(&client, &TZ5UtilityClient::soundSDR, &TZ5UtilityClient::soundPC,
                                   &TZ5UtilityClient::speaker);
    QVERIFY(peer.wait(QStringLiteral("connected"), kEventMs));
    // The first half has been through a tick when the rest arrives, and the
    // rest must come within the next tick (50 ms) to join it: a loaded
    // machine does not always run this test and the peer's process that
    // soon. An attempt whose rest came too late shows no second report (the
    // held half was decoded alone, as it must be, and the rest alone is no
    // report) and proves nothing either way, so it is made again, up to five
    // times; one must join the halves.
    bool joined = false;
    for (int attempt = 0; attempt < 5 && !joined; ++attempt) {
        const int before = got->size();
        peer.send("0:1;2:");
        QTRY_COMPARE_WITH_TIMEOUT(got->size(), before + 1, kEventMs);
        QCOMPARE(got->at(before), QStringLiteral("sdr 1"));
        peer.send("1;");
        joined = QTest::qWaitFor([&] { return got->size() > before + 1; }, 5000);
        if (!joined)
            qInfo("attempt %d: the rest came after the held half was decoded", attempt + 1);
    }
    QVERIFY(joined);
    QCOMPARE(got->last(), QStringLiteral("spk 1"));
    QCOMPARE(got->count(QStringLiteral("spk 1")), 1);
}

void TestTz5Utility::buttonAnswersOnce()
{
    Peer peer;
    QVERIFY(peer.start());
    TZ5UtilityClient client;
    ageStamps(client.parser());
    Buttons buttons(&client);
    QVERIFY(peer.wait(QStringLiteral("connected"), kEventMs));
    // "2:0;" leaves the unchecked speaker as it is and sends nothing; "1:1;"
    // checks the PC sound, which answers once.
    peer.send("2:0;1:1;");
    QTRY_VERIFY_WITH_TIMEOUT(buttons.pc.isChecked(), kEventMs);
    QVERIFY(!buttons.speaker.isChecked());
    peer.send("2:1;");
    QTRY_VERIFY_WITH_TIMEOUT(buttons.speaker.isChecked(), kEventMs);
    // A last message of our own marks the end of the stream.
    client.setSoundSDR(true);
    QVERIFY(peer.waitReceived(12));
    QCOMPARE(peer.received(), QByteArray("1:1;2:1;0:1;"));
    QVERIFY(buttons.sdr.isEnabled() && buttons.pc.isEnabled() && buttons.speaker.isEnabled());
}

void TestTz5Utility::retryWithoutPeer()
{
    TZ5UtilityClient client;
    Buttons buttons(&client);
    QSignalSpy states(&client, clientConnect);
    // The first attempt failed inside the constructor; the retry 2 s later
    // reports the failure again and disables the buttons.
    QVERIFY(buttons.sdr.isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty(), 2500);
    QCOMPARE(states.last().at(0).toBool(), false);
    QVERIFY(!buttons.sdr.isEnabled() && !buttons.pc.isEnabled() && !buttons.speaker.isEnabled());
    // A message while unconnected is dropped, not sent later.
    client.setSoundSDR(true);

    Peer peer;
    QVERIFY(peer.start());
    states.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last().at(0).toBool(), 2500);
    QVERIFY(peer.wait(QStringLiteral("connected"), kEventMs));
    QVERIFY(buttons.sdr.isEnabled() && buttons.pc.isEnabled() && buttons.speaker.isEnabled());
    client.setSoundPC(true);
    QVERIFY(peer.waitReceived(4));
    QCOMPARE(peer.received(), QByteArray("1:1;"));
}

void TestTz5Utility::clientGoneWithRetryPending()
{
    {
        TZ5UtilityClient client; // no peer: a retry is pending when it goes
        QCOMPARE(client.socket()->state(), QLocalSocket::UnconnectedState);
    }
    Peer peer;
    QVERIFY(peer.start());
    QTest::qWait(3000);
    QVERIFY(!peer.lines().contains(QStringLiteral("connected")));
}

QTEST_MAIN(TestTz5Utility)
#include "tst_tz5_utility.moc"
