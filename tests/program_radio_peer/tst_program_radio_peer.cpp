// The radio as a peer that can fail or be forged: the real program powers on
// against the simulated radio streaming on a private link at the radio's
// default address, and then the radio (or a second sender at its address,
// from another port) does one thing. What the program sends the radio and
// shows the user must follow from the radio's own stream only:
// - a hand-microphone PTT packet from another port keys nothing;
// - the radio's own PTT keys the transmitter, and the stream's end ends it;
// - a stream that falls silent is logged and shown, and powered on again;
// - a sensor packet of NaN leaves the radio on;
// - receive packets from another port leave the radio's audio whole.
#include "NetTestTools.h"
#include "ProgramRun.h"
#include "ProgramWatch.h"
#include "SimRadioRun.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using SimRadioRun::lastStats;
using SimRadioRun::payloads;
using SimRadioRun::StreamStats;

namespace {

const QHostAddress radioAddress(QStringLiteral("192.168.16.200"));

constexpr int startCommand = 0x01;
constexpr int stopCommand = 0x02;
constexpr int transmitCommand = 0x06;
const QByteArray transmitOn("01000000");
const QByteArray transmitOff("00000000");

QStringList messages(const QByteArray& err)
{
    QStringList out;
    for (const QByteArray& line : err.split('\n'))
        if (line.startsWith("test seam: message "))
            out << QString::fromUtf8(line.mid(int(qstrlen("test seam: message "))));
    return out;
}

// Resolves the radio's link address before the program starts (its first
// question must not wait for ARP).
bool resolveRadio(QString* why)
{
    QUdpSocket socket;
    QElapsedTimer clock;
    clock.start();
    QString out;
    while (clock.elapsed() < helperReadyMs) {
        socket.writeDatagram("?", 1, radioAddress, 9);
        QTest::qWait(100);
        if (nettest::ip({"neigh", "show", radioAddress.toString()}, &out) && out.contains("lladdr"))
            return true;
    }
    *why = QStringLiteral("the radio's address did not resolve: ") + out;
    return false;
}

} // namespace

class TestProgramRadioPeer : public QObject
{
    Q_OBJECT
private slots:
    void radioAsPeer_data();
    void radioAsPeer();
};

void TestProgramRadioPeer::radioAsPeer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("PTT packet from another port") << "forged ptt";
    QTest::newRow("radio's PTT, then its stream ends") << "ptt then pause";
    QTest::newRow("stream silent for 1.5 s") << "pause";
    QTest::newRow("sensor packet of NaN") << "nan sensor";
    QTest::newRow("receive packets from another port") << "forged receive";
}

void TestProgramRadioPeer::radioAsPeer()
{
    QFETCH(QString, kind);
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));

    ProgramRun::AppFolder app;
    QVERIFY(app.create(QStringLiteral(TARVOS2_PROGRAM), {QStringLiteral("device/libKalyx2.so")}));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    QVERIFY(QDir().mkpath(home.filePath("runtime")));
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
    env.insert("TARVOS2_TEST_MESSAGES", "yes");

    QProcess sim;
    ProgramWatch watch;
    QVERIFY2(SimRadioRun::start(sim, watch), watch.failure());
    QVERIFY2(resolveRadio(&why), qPrintable(why));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(app.program(), QStringList());
    watch.watch(program, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(program, "power on", programStartMs), watch.failure());

    // Streaming: the radio's replies are counted.
    const auto streaming = [&](quint64 answered) {
        return [&, answered] {
            sim.write("stats\n");
            return lastStats(watch.out(sim)).rxAnswered >= answered;
        };
    };
    QVERIFY2(watch.waitFor(QStringLiteral("the radio's stream answered"), streaming(200), programStepMs, 500),
             watch.failure());
    const auto onCount = [&] { return payloads(watch.out(sim), transmitCommand).count(transmitOn); };
    const auto offCount = [&] { return payloads(watch.out(sim), transmitCommand).count(transmitOff); };
    const int offsBefore = offCount();
    const int startsBefore = payloads(watch.out(sim), startCommand).size();
    const auto settle = [&](int ms) {
        QTest::qWait(ms);
        watch.take();
    };

    if (kind == "forged ptt") {
        sim.write("forge buttons 8\n");
        QVERIFY2(watch.waitForOutput(sim, "FORGED buttons sent", programStepMs), watch.failure());
        // The radio's own button packet, sent after it, is the sign that the
        // forged one had its time.
        sim.write("buttons 0\n");
        settle(3000);
        QCOMPARE(onCount(), 0);
    } else if (kind == "ptt then pause") {
        sim.write("buttons 8\n");
        QVERIFY2(watch.waitFor(QStringLiteral("transmit on"), [&] { return onCount() >= 1; }, programStepMs),
                 watch.failure());
        QElapsedTimer keyed;
        keyed.start();
        sim.write("pause 1500\n");
        QVERIFY2(watch.waitFor(QStringLiteral("transmit off after the stream's end"),
                               [&] { return offCount() > offsBefore; }, programStepMs),
                 watch.failure());
        qInfo("transmit off %lld ms after the stream paused", keyed.elapsed());
    } else if (kind == "pause") {
        sim.write("pause 1500\n");
        // Logged with the stream and how long it was silent, shown, and
        // powered on once more: a second start command.
        QVERIFY2(watch.waitFor(QStringLiteral("the stream's loss in the log"),
                               [&] { return watch.err(program).contains("was silent for"); }, programStepMs),
                 watch.failure());
        QVERIFY2(watch.waitFor(QStringLiteral("a second start"),
                               [&] { return payloads(watch.out(sim), startCommand).size() > startsBefore; },
                               programStepMs),
                 watch.failure());
        QVERIFY2(watch.waitFor(QStringLiteral("the user told"),
                               [&] { return !messages(watch.err(program)).filter("stream stopped for").isEmpty(); },
                               programStepMs),
                 watch.failure());
        QVERIFY(watch.err(program).contains("StreamKalyx2: the radio's stream (192.168.16.200 port 50002)"));
        QVERIFY2(messages(watch.err(program)).filter("stream stopped for").first().contains("powered on again"),
                 qPrintable(messages(watch.err(program)).join(" / ")));
        const quint64 answered = lastStats(watch.out(sim)).rxAnswered;
        QVERIFY2(watch.waitFor(QStringLiteral("the stream answered again"), streaming(answered + 200), programStepMs,
                               500),
                 watch.failure());
    } else if (kind == "nan sensor") {
        sim.write("sensor nan nan nan nan\n");
        QVERIFY2(watch.waitForOutput(sim, "SENSOR nan", programStepMs), watch.failure());
        sim.write("sensor inf 1e38 -inf 1e38\n");
        settle(3000);
        const quint64 answered = lastStats(watch.out(sim)).rxAnswered;
        QVERIFY2(watch.waitFor(QStringLiteral("the stream still answered"), streaming(answered + 100), programStepMs,
                               500),
                 watch.failure());
        QCOMPARE(payloads(watch.out(sim), stopCommand).size(), 0);
        QVERIFY2(messages(watch.err(program)).filter("temperature").isEmpty(),
                 qPrintable(messages(watch.err(program)).join(" / ")));
        QVERIFY(watch.err(program).contains("readings that no sensor can report"));
    } else if (kind == "forged receive") {
        sim.write("stats\n");
        QVERIFY2(watch.waitFor(QStringLiteral("the stats"), [&] { return lastStats(watch.out(sim)).lines > 0; },
                               programStepMs),
                 watch.failure());
        const StreamStats before = lastStats(watch.out(sim));
        sim.write("forge receive 2000 3000\n");
        QVERIFY2(watch.waitForOutput(sim, "FORGED receive started", programStepMs), watch.failure());
        settle(4000);
        const int lines = lastStats(watch.out(sim)).lines;
        sim.write("stats\n");
        QVERIFY2(watch.waitFor(QStringLiteral("the stats after"),
                               [&] { return lastStats(watch.out(sim)).lines > lines; }, programStepMs),
                 watch.failure());
        const StreamStats after = lastStats(watch.out(sim));
        const quint64 sent = after.rxSent - before.rxSent;
        const quint64 full = after.rxFull - before.rxFull;
        qInfo("%llu of %llu receive packets answered with audio during the forged flood", full, sent);
        // The radio's own packets went on being answered with audio.
        QVERIFY2(sent > 0 && full * 10 >= sent * 8,
                 qPrintable(QString("%1 of %2 receive packets answered with audio").arg(full).arg(sent)));
        QVERIFY(watch.err(program).contains("192.168.16.200 port 40999"));
    }

    program.terminate();
    if (!program.waitForFinished(programStepMs))
        program.kill();
    program.waitForFinished(5000);
    sim.write("quit\n");
    if (!sim.waitForFinished(5000))
        sim.kill();
    sim.waitForFinished(5000);
}

NETTEST_MAIN(TestProgramRadioPeer)
#include "tst_program_radio_peer.moc"
