// The transmitter under the faults of its peers and links, in the real
// program with the simulated radio on a private link:
// - each source that keys it (TCI trx and tune, CAT TX, a CW macro, the
//   radio's own PTT), then one loss (the radio's stream paused for 1.5 s or
//   stopped, the source's TCI client gone, the power off, the window
//   closed): the radio is sent "transmit off" within a second, its transmit
//   requests are no longer answered with IQ a second later, and where the
//   program still runs with the radio on, the source keys it again;
// - TCI transmit audio in another sample format than float32: only the
//   converted tone, or nothing, reaches the radio's transmit IQ;
// - each of those sources keyed, then a fault of the radio's link (its
//   host's end or its own end down, a black hole, the command channel alone
//   lost, a second loss soon after the power-on that followed a first) or the
//   second receiver switched on: within a second of the link being usable
//   again the radio leaves transmit, no transmit IQ but silence reaches it
//   while the program does not transmit, what TCI reports of transmit and
//   tune is what the radio does, and the source keys it again.
#include "NetTestTools.h"
#include "ProgramBench.h"
#include "ProgramRun.h"
#include "ProgramWatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QWebSocket>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>

using namespace ProgramRun;
using SimRadioRun::lastStats;
using SimRadioRun::payloads;
using SimRadioRun::StreamStats;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define TRANSMIT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRANSMIT_SANITIZED 1
#endif
#endif

// "Within a second": the bound the transmitter is held to, three times that
// for the sanitized program on a loaded machine.
#ifdef TRANSMIT_SANITIZED
constexpr int secondMs = 3000;
#else
constexpr int secondMs = 1000;
#endif

constexpr int startCommand = 0x01;
constexpr int transmitCommand = 0x06;
const QByteArray transmitOn("01000000");
const QByteArray transmitOff("00000000");

// A transmit-audio frame of `count` samples of a 1 kHz tone at `level` of
// full scale, at 48000 Hz, from sample `first` on, in `format` (the TCI
// stream header's: 0 int16, 1 int24, 2 int32, 3 float32; others as int16).
QByteArray toneFrame(quint32 format, quint32 rate, quint32 count, double level, quint64 first)
{
    const int bytes = format == 1 ? 3 : format == 2 || format == 3 ? 4 : 2;
    QByteArray f(64 + int(2 * count) * bytes, '\0');
    char* d = f.data();
    qToLittleEndian<quint32>(0, d);
    qToLittleEndian<quint32>(rate, d + 4);
    qToLittleEndian<quint32>(format, d + 8);
    qToLittleEndian<quint32>(2 * count, d + 20);
    qToLittleEndian<quint32>(2, d + 24);
    char* at = d + 64;
    for (quint32 k = 0; k < count; ++k) {
        const double v = level * std::sin(2 * M_PI * 1000.0 * double(first + k) / 48000.0);
        for (int side = 0; side < 2; ++side, at += bytes) {
            if (format == 3) {
                const float x = float(v);
                quint32 bits;
                std::memcpy(&bits, &x, 4);
                qToLittleEndian<quint32>(bits, at);
            } else if (format == 2) {
                qToLittleEndian<qint32>(qint32(std::lround(v * 2147483647.0)), at);
            } else if (format == 1) {
                const qint32 x = qint32(std::lround(v * 8388607.0));
                at[0] = char(x & 0xff);
                at[1] = char((x >> 8) & 0xff);
                at[2] = char((x >> 16) & 0xff);
            } else {
                qToLittleEndian<qint16>(qint16(std::lround(v * 32767.0)), at);
            }
        }
    }
    return f;
}

// RMS and peak of a 24-bit WAVE file (the radio's transmit capture), over
// every channel.
struct Level
{
    double rms = 0;
    double peak = 0;
    double median = 0; // of the IQ pairs' magnitudes: a gap or an onset does not move it
    qint64 samples = 0;
};

Level levelOf(const QString& path)
{
    const QByteArray w = ProgramRun::readAll(path);
    Level l;
    const int data = w.indexOf("data");
    if (data < 0 || w.size() < data + 8)
        return l;
    double sum = 0;
    double pair = 0;
    std::vector<double> magnitudes;
    for (int i = data + 8; i + 3 <= w.size(); i += 3) {
        const auto* b = reinterpret_cast<const uchar*>(w.constData() + i);
        qint32 v = qint32(b[0]) | qint32(b[1]) << 8 | qint32(b[2] & 0x7f) << 16;
        if (b[2] & 0x80)
            v -= 8388608;
        const double x = v / 8388608.0;
        sum += x * x;
        l.peak = std::max(l.peak, std::fabs(x));
        pair += x * x;
        if (++l.samples % 2 == 0) {
            magnitudes.push_back(std::sqrt(pair));
            pair = 0;
        }
    }
    if (l.samples > 0)
        l.rms = std::sqrt(sum / double(l.samples));
    if (!magnitudes.empty()) {
        auto middle = magnitudes.begin() + std::ptrdiff_t(magnitudes.size() / 2);
        std::nth_element(magnitudes.begin(), middle, magnitudes.end());
        l.median = *middle;
    }
    return l;
}

struct Bench : ProgramBench
{
    bool startProgram() { return ProgramBench::startProgram({{"TARVOS2_TEST_POWER_ON_MS", "1000"}}); }
    // A TCI client, ready once the server said "ready;".
    struct Client
    {
        QWebSocket socket;
        QString received;
        QList<QByteArray> chronos;
    };
    bool openTci(Client& c)
    {
        QObject::connect(&c.socket, &QWebSocket::binaryMessageReceived, &c.socket, [&c](const QByteArray& frame) {
            if (frame.size() >= 64 && qFromLittleEndian<quint32>(frame.constData() + 24) == 3)
                c.chronos << frame;
        });
        return ProgramBench::openTci(c.socket, c.received);
    }
    // The radio's stream counts, fresh; also once the program has ended
    // (a wait of the watch would end with it).
    StreamStats stats()
    {
        const int lines = lastStats(watch.out(sim)).lines;
        sim.write("stats\n");
        QElapsedTimer clock;
        clock.start();
        while (lastStats(watch.out(sim)).lines == lines && clock.elapsed() < programStepMs
               && sim.state() == QProcess::Running) {
            QTest::qWait(20);
            watch.take();
        }
        return lastStats(watch.out(sim));
    }
    // The radio streaming, its packets answered: 200 answers more than the
    // radio had counted when the wait began (the radio counts from its own
    // start and streams on while the program has it switched off). The
    // power-on seam presses the power button once; on a heavily loaded
    // machine that start has been seen to fail now and then, and a user
    // would press the button again: after 30 s without a stream the test
    // presses it again over TCI, up to three times, and says so with what
    // the program printed.
    bool waitStreaming(Client& control)
    {
        const quint64 from = stats().rxAnswered;
        int presses = 0;
        QElapsedTimer sincePress;
        sincePress.start();
        return watch.waitFor(
            QStringLiteral("the radio's stream answered"),
            [&] {
                if (stats().rxAnswered >= from + 200)
                    return true;
                if (sincePress.elapsed() >= 30000 && presses < 3
                    && control.socket.state() == QAbstractSocket::ConnectedState) {
                    ++presses;
                    sincePress.restart();
                    qWarning("no stream 30 s after the power was pressed: pressed again over TCI (%d)\n%s", presses,
                             watch.describe(QStringLiteral("the radio's stream")));
                    control.socket.sendTextMessage(QStringLiteral("start;"));
                }
                return false;
            },
            programStepMs, 500);
    }
    int count(const QByteArray& word) { return payloads(watch.out(sim), transmitCommand).count(word); }
    // The radio's transmit requests are being answered with IQ.
    bool answering(int forMs)
    {
        const StreamStats before = stats();
        QTest::qWait(forMs);
        watch.take();
        return stats().txFull > before.txFull;
    }
};

} // namespace

class TstProgramTransmit : public QObject
{
    Q_OBJECT
private slots:
    void lossReleases_data();
    void lossReleases();
    void transmitAudioFormats_data();
    void transmitAudioFormats();
    void linkFaultsRelease_data();
    void linkFaultsRelease();
    void cleanupTestCase();
};

void TstProgramTransmit::lossReleases_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("loss");
    // The stream's loss and its power-on again, under every source.
    for (const char* source : {"tci trx", "tci tune", "cat tx", "cw macro", "radio ptt"})
        QTest::newRow(qPrintable(QStringLiteral("%1, stream paused 1.5 s").arg(source))) << source << "pause 1500";
    // Still silent at the first power-on again: waited for.
    QTest::newRow("radio ptt, stream paused 2.5 s") << "radio ptt" << "pause 2500";
    // A stream that does not come back: the device is closed.
    QTest::newRow("tci trx, stream stopped") << "tci trx" << "stop";
    QTest::newRow("radio ptt, stream stopped") << "radio ptt" << "stop";
    // The TCI source's client gone (the CAT port's hang-up is its
    // reader's, the radio's PTT has no client).
    QTest::newRow("tci trx, client gone") << "tci trx" << "gone";
    QTest::newRow("tci tune, client gone") << "tci tune" << "gone";
    QTest::newRow("cw macro, client gone") << "cw macro" << "gone";
    // The power switched off by another TCI client, the window closed.
    QTest::newRow("tci trx, power off") << "tci trx" << "power off";
    QTest::newRow("cat tx, power off") << "cat tx" << "power off";
    QTest::newRow("tci tune, close") << "tci tune" << "close";
    QTest::newRow("cat tx, close") << "cat tx" << "close";
    QTest::newRow("radio ptt, close") << "radio ptt" << "close";
}

void TstProgramTransmit::lossReleases()
{
    QFETCH(QString, source);
    QFETCH(QString, loss);
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    Bench b;
    ProgramWatch& watch = b.watch;
    QVERIFY2(b.startRadio(), watch.failure());
    QVERIFY2(b.startProgram(), watch.failure());
    Bench::Client control;
    auto client = std::make_unique<Bench::Client>();
    QVERIFY2(b.openTci(control), watch.failure());
    QVERIFY2(b.openTci(*client), watch.failure());
    QVERIFY2(b.waitStreaming(control), watch.failure());
    QVERIFY2(watch.waitFor(QStringLiteral("transmit allowed"),
                           [&] { return control.received.contains(QLatin1String("tx_enable:0,true;")); },
                           programStepMs),
             watch.failure());
    if (source == QLatin1String("cw macro")) {
        control.socket.sendTextMessage(QStringLiteral("modulation:0,cw;cw_macros_speed:12;"));
        QVERIFY2(watch.waitFor(QStringLiteral("CW mode"),
                               [&] { return control.received.contains(QLatin1String("modulation:0,cw;")); },
                               programStepMs),
                 watch.failure());
    }

    const auto key = [&] {
        if (source == QLatin1String("tci trx"))
            client->socket.sendTextMessage(QStringLiteral("trx:0,true;"));
        else if (source == QLatin1String("tci tune"))
            client->socket.sendTextMessage(QStringLiteral("tune:0,true;"));
        else if (source == QLatin1String("cat tx"))
            b.cat.send("TX;", programStepMs, RawPtyPeer::WhileBlocked::DropAnswers);
        else if (source == QLatin1String("cw macro"))
            client->socket.sendTextMessage(
                QStringLiteral("cw_macros:0,%1;").arg(QString(QStringLiteral("PARIS ")).repeated(40).trimmed()));
        else
            b.sim.write("buttons 8\n");
    };
    // Keyed: "transmit on" at the radio and its requests answered.
    const int onsBefore = b.count(transmitOn);
    key();
    QVERIFY2(watch.waitFor(QStringLiteral("transmit on at the radio"), [&] { return b.count(transmitOn) > onsBefore; },
                           programStepMs, 20),
             watch.failure());
    QVERIFY2(watch.waitFor(QStringLiteral("transmit requests answered"), [&] { return b.answering(300); },
                           programStepMs, 20),
             watch.failure());

    const int offsBefore = b.count(transmitOff);
    const int startsBefore = payloads(watch.out(b.sim), startCommand).size();
    const int lossesBefore = watch.err(b.program).count("was silent for");
    QElapsedTimer clock;
    clock.start();
    const bool paused = loss.startsWith(QLatin1String("pause"));
    if (paused || loss == QLatin1String("stop")) {
        b.sim.write(paused ? (loss + "\n").toLatin1() : QByteArray("pause 40000\n"));
        // From the moment the program found its stream silent.
        QVERIFY2(watch.waitFor(QStringLiteral("the stream's loss"),
                               [&] { return watch.err(b.program).count("was silent for") > lossesBefore; },
                               programStepMs, 10),
                 watch.failure());
        clock.restart();
    } else if (loss == QLatin1String("gone")) {
        client->socket.abort();
        client.reset();
    } else if (loss == QLatin1String("power off")) {
        control.socket.sendTextMessage(QStringLiteral("stop;"));
    } else {
        b.program.closeWriteChannel();
    }
    QVERIFY2(watch.waitFor(QStringLiteral("transmit off at the radio"), [&] { return b.count(transmitOff) > offsBefore; },
                           programStepMs, 10),
             watch.failure());
    const qint64 offMs = clock.elapsed();
    // The answers stop: none between one second after the loss and two.
    QTest::qWait(int(std::max<qint64>(0, secondMs - clock.elapsed())));
    const StreamStats after = b.stats();
    QTest::qWait(secondMs);
    const StreamStats later = b.stats();
    qInfo("transmit off %lld ms after the loss; transmit requests answered with IQ a second after it: %llu of %llu "
          "in %d ms",
          qlonglong(offMs), later.txFull - after.txFull, later.txSent - after.txSent, secondMs);
    QVERIFY2(offMs <= secondMs, qPrintable(QStringLiteral("transmit off %1 ms after the loss").arg(offMs)));
    QVERIFY2(later.txFull == after.txFull,
             qPrintable(QStringLiteral("%1 transmit requests answered with IQ").arg(later.txFull - after.txFull)));

    if (loss == QLatin1String("close")) {
        QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), b.program, programStepMs), watch.failure());
        QVERIFY2(b.program.exitStatus() == QProcess::NormalExit,
                 watch.describe(QStringLiteral("the program crashed at its end")));
        return;
    }
    QVERIFY2(b.program.state() == QProcess::Running, watch.describe(QStringLiteral("the program ended")));
    if (paused) {
        // Powered on again, streaming again, and MOX allowed again.
        QVERIFY2(watch.waitFor(QStringLiteral("a second start"),
                               [&] { return payloads(watch.out(b.sim), startCommand).size() > startsBefore; },
                               programStepMs),
                 watch.failure());
        const quint64 answered = b.stats().rxAnswered;
        QVERIFY2(watch.waitFor(QStringLiteral("the stream answered again"),
                               [&] { return b.stats().rxAnswered > answered + 200; }, programStepMs, 500),
                 watch.failure());
    }
    if (loss == QLatin1String("stop") || loss == QLatin1String("power off")) {
        // The radio is off: nothing keys it.
        b.program.closeWriteChannel();
        QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), b.program, programStepMs), watch.failure());
        QVERIFY2(b.program.exitStatus() == QProcess::NormalExit,
                 watch.describe(QStringLiteral("the program crashed at its end")));
        return;
    }
    // What the program reports is what the radio does: not transmitting.
    if (source.startsWith(QLatin1String("tci")) || source == QLatin1String("cw macro")) {
        const QString word = source == QLatin1String("tci tune") ? QStringLiteral("tune") : QStringLiteral("trx");
        control.received.clear();
        control.socket.sendTextMessage(word + ":0;");
        QVERIFY2(watch.waitFor(QStringLiteral("the TCI state"),
                               [&] { return control.received.contains(word + ":0,"); }, programStepMs),
                 watch.failure());
        QVERIFY2(control.received.contains(word + ":0,false;"), qPrintable(control.received));
    }
    // The source keys again.
    if (!client) {
        client = std::make_unique<Bench::Client>();
        QVERIFY2(b.openTci(*client), watch.failure());
    }
    if (source == QLatin1String("radio ptt"))
        b.sim.write("buttons 0\n");
    const int onsAgain = b.count(transmitOn);
    key();
    QVERIFY2(watch.waitFor(QStringLiteral("transmit on again at the radio"),
                           [&] { return b.count(transmitOn) > onsAgain; }, programStepMs, 20),
             watch.failure());
    QVERIFY2(watch.waitFor(QStringLiteral("transmit requests answered again"), [&] { return b.answering(300); },
                           programStepMs, 20),
             watch.failure());
    b.program.closeWriteChannel();
    QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), b.program, programStepMs), watch.failure());
    QVERIFY2(b.program.exitStatus() == QProcess::NormalExit,
             watch.describe(QStringLiteral("the program crashed at its end")));
}

void TstProgramTransmit::transmitAudioFormats_data()
{
    QTest::addColumn<quint32>("format");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<bool>("converted"); // else dropped: nothing on the air
    QTest::newRow("int16") << 0u << 48000u << true;
    QTest::newRow("int24") << 1u << 48000u << true;
    QTest::newRow("int32") << 2u << 48000u << true;
    QTest::newRow("format 7") << 7u << 48000u << false;
    QTest::newRow("float32 at 24000 Hz") << 3u << 24000u << false;
}

// A float32 tone first, as the connection agreed, then the row's frames at
// the same level: the radio's transmit IQ of the row is the reference's, or
// silence.
void TstProgramTransmit::transmitAudioFormats()
{
    QFETCH(quint32, format);
    QFETCH(quint32, rate);
    QFETCH(bool, converted);
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    Bench b;
    ProgramWatch& watch = b.watch;
    QVERIFY2(b.startRadio(), watch.failure());
    QVERIFY2(b.startProgram(), watch.failure());
    Bench::Client c;
    QVERIFY2(b.openTci(c), watch.failure());
    QVERIFY2(b.waitStreaming(c), watch.failure());
    QVERIFY2(watch.waitFor(QStringLiteral("transmit allowed"),
                           [&] { return c.received.contains(QLatin1String("tx_enable:0,true;")); }, programStepMs),
             watch.failure());
    c.socket.sendTextMessage(QStringLiteral("modulation:0,usb;audio_samplerate:48000;audio_start:0;trx:0,true,tci;"));
    QVERIFY2(watch.waitFor(QStringLiteral("transmit requests answered"), [&] { return b.answering(300); },
                           programStepMs, 20),
             watch.failure());
    quint64 sent = 0;
    // Every chrono frame is answered with the samples it asks for.
    const auto feed = [&](quint32 f, quint32 r, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && b.program.state() == QProcess::Running) {
            QTest::qWait(5);
            while (!c.chronos.isEmpty()) {
                const QByteArray chrono = c.chronos.takeFirst();
                const quint32 floats = qFromLittleEndian<quint32>(chrono.constData() + 20);
                c.socket.sendBinaryMessage(toneFrame(f, r, floats / 2, 0.3, sent));
                sent += floats / 2;
            }
        }
    };
    const QString dir = b.box.root();
    // The float32 tone reaches the radio before anything is judged: a busy
    // machine may take seconds after the key to carry the first frames.
    const quint64 quiet = b.stats().txLoud;
    QElapsedTimer reaching;
    reaching.start();
    while (b.stats().txLoud < quiet + 100 && reaching.elapsed() < programStepMs
           && b.program.state() == QProcess::Running)
        feed(3, 48000, 250);
    QVERIFY2(b.stats().txLoud >= quiet + 100, "the float32 tone did not reach the radio");
    // The row's frames for a second and a half first: what the transmitter
    // had queued before is gone by the capture.
    const auto capture = [&](const QString& name, quint32 f, quint32 r) {
        feed(f, r, 1500);
        QFile::remove(dir + "/" + name);
        const int ons = watch.out(b.sim).count("CAPTURE on");
        b.sim.write(QStringLiteral("capture - %1/%2\n").arg(dir, name).toLocal8Bit());
        if (!watch.waitFor(QStringLiteral("the capture"), [&] { return watch.out(b.sim).count("CAPTURE on") > ons; },
                           programStepMs, 20))
            return false;
        feed(f, r, 1000);
        const int offs = watch.out(b.sim).count("CAPTURE off");
        b.sim.write("capture off\n");
        return watch.waitFor(QStringLiteral("the capture's end"),
                             [&] { return watch.out(b.sim).count("CAPTURE off") > offs; }, programStepMs, 20);
    };
    QVERIFY2(capture(QStringLiteral("reference.wav"), 3, 48000), watch.failure());
    QVERIFY2(capture(QStringLiteral("row.wav"), format, rate), watch.failure());
    const Level reference = levelOf(dir + "/reference.wav");
    const Level row = levelOf(dir + "/row.wav");
    qInfo("transmit IQ: float32 RMS %.3f peak %.3f median %.3f; the row's RMS %.3f peak %.3f median %.3f (%lld "
          "samples)",
          reference.rms, reference.peak, reference.median, row.rms, row.peak, row.median, qlonglong(row.samples));
    QVERIFY2(reference.samples > 0 && row.samples > 0, "nothing captured");
    QVERIFY2(reference.rms > 0.01, "the float32 tone did not reach the radio");
    // Never louder than the tone it carries, never full scale.
    QVERIFY2(row.peak <= reference.peak * 1.25 + 0.01 && row.peak < 0.9,
             qPrintable(QStringLiteral("peak %1").arg(row.peak)));
    // The tone's level, judged by the median magnitude: the TCI client of a
    // busy machine may send a frame late, and the gap and the transmitter's
    // recovery after it change the RMS of a capture, not its steady level.
    if (converted)
        QVERIFY2(std::fabs(row.median - reference.median) <= 0.25 * reference.median,
                 qPrintable(QStringLiteral("level %1 for %2 (RMS %3 for %4)")
                                .arg(row.median)
                                .arg(reference.median)
                                .arg(row.rms)
                                .arg(reference.rms)));
    else
        QVERIFY2(row.rms <= 0.1 * reference.rms, qPrintable(QStringLiteral("RMS %1").arg(row.rms)));
    c.socket.sendTextMessage(QStringLiteral("trx:0,false;"));
    b.program.closeWriteChannel();
    QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), b.program, programStepMs), watch.failure());
    QVERIFY2(b.program.exitStatus() == QProcess::NormalExit,
             watch.describe(QStringLiteral("the program crashed at its end")));
}

namespace {

// One program and radio for every row of the link-fault table: each row
// leaves the radio on and receiving, and a row that finds them otherwise
// starts them again.
struct SharedRun
{
    Bench b;
    Bench::Client control; // a TCI client that only watches and asks
    Bench::Client client;  // the TCI source
};
std::unique_ptr<SharedRun> shared;

// The radio's keyed state and transmit counts, fresh.
StreamStats radioState(Bench& b)
{
    return b.stats();
}

} // namespace

void TstProgramTransmit::linkFaultsRelease_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("fault");
    // "then": a first outage and the program's power-on after it, then the
    // row keys and the second outage follows soon after that power-on: the
    // program switches the radio off, and the next power-on is the user's.
    // First, so that no earlier row's power-on after a loss is recent.
    QTest::newRow("radio ptt, second loss then start") << "radio ptt" << "then link down 1500";
    // The radio's link down (its interface at the host, both ways), and a
    // black hole that loses every datagram (the radio keeps its state):
    // the program finds its stream lost while the radio stays keyed.
    QTest::newRow("tci trx, link down 1.5 s") << "tci trx" << "link down 1500";
    QTest::newRow("tci tune, link down 5 s") << "tci tune" << "link down 5000";
    QTest::newRow("cat tx, black hole 2 s") << "cat tx" << "blackhole 2000";
    QTest::newRow("radio ptt, black hole 2 s") << "radio ptt" << "blackhole 2000";
    // The radio's own end of the link down: what the program sends is lost
    // on the way, as its sends do not fail.
    QTest::newRow("cat tx, radio's end down 2 s") << "cat tx" << "enddown 2000";
    // About as long as the stream's watchdog allows: the link may be back
    // when the program finds its stream lost.
    QTest::newRow("tci trx, black hole 1 s") << "tci trx" << "blackhole 1000";
    // Only the command channel loses its datagrams (the stream flows) while
    // the source returns to receive.
    QTest::newRow("tci trx, command channel lost") << "tci trx" << "lose 3000";
    QTest::newRow("tci tune, command channel lost") << "tci tune" << "lose 3000";
    // The second receiver switched on while transmitting restarts the radio.
    QTest::newRow("tci trx, second receiver") << "tci trx" << "rx2";
    QTest::newRow("cat tx, second receiver") << "cat tx" << "rx2";
}

// Each source keys the radio, then one fault of its link: within a second
// of the link being usable again the radio's transmit requests stop, the
// transmit IQ that reaches it while the program does not transmit is zero,
// the program reports receive as the radio does, and the source keys the
// radio again.
void TstProgramTransmit::linkFaultsRelease()
{
    QFETCH(QString, source);
    QFETCH(QString, fault);
    // Asked before the first run makes the radio's link.
    static QString why;
    static const bool privateNamespace = nettest::insidePrivateNamespace(&why);
    if (!privateNamespace)
        QSKIP(qPrintable("needs a private network namespace: " + why));
    // A row that failed may leave the program ended or the radio keyed:
    // the next starts both again.
    if (shared && (shared->b.program.state() != QProcess::Running || radioState(shared->b).transmit)) {
        qWarning("the last row left the program ended or the radio keyed: both started again");
        shared.reset();
    }
    if (!shared) {
        shared = std::make_unique<SharedRun>();
        Bench& b = shared->b;
        QVERIFY2(b.startRadio(), b.watch.failure());
        QVERIFY2(b.startProgram(), b.watch.failure());
        QVERIFY2(b.openTci(shared->control), b.watch.failure());
        QVERIFY2(b.openTci(shared->client), b.watch.failure());
    }
    Bench& b = shared->b;
    ProgramWatch& watch = b.watch;
    Bench::Client& control = shared->control;
    Bench::Client& client = shared->client;
    // Powered on: a program that switched the radio off after a fault of the
    // last row (a second loss soon after a power-on) is powered on again.
    const auto powerOn = [&] {
        const quint64 answered = b.stats().rxAnswered;
        QTest::qWait(300);
        if (b.stats().rxAnswered > answered)
            return true;
        qInfo("the radio is off: powered on over TCI");
        control.socket.sendTextMessage(QStringLiteral("start;"));
        return b.waitStreaming(control);
    };
    QVERIFY2(powerOn(), watch.failure());
    // The last word on transmit permission allows it.
    const auto allowed = [&] {
        return watch.waitFor(QStringLiteral("transmit allowed"),
                             [&] {
                                 return control.received.lastIndexOf(QLatin1String("tx_enable:0,true;"))
                                     > control.received.lastIndexOf(QLatin1String("tx_enable:0,false;"));
                             },
                             programStepMs);
    };
    QVERIFY2(allowed(), watch.failure());
    QVERIFY2(watch.waitFor(QStringLiteral("the radio receiving"), [&] { return !radioState(b).transmit; },
                           programStepMs, 50),
             watch.failure());

    const auto key = [&](bool on) {
        if (source == QLatin1String("tci trx"))
            client.socket.sendTextMessage(on ? QStringLiteral("trx:0,true;") : QStringLiteral("trx:0,false;"));
        else if (source == QLatin1String("tci tune"))
            client.socket.sendTextMessage(on ? QStringLiteral("tune:0,true;") : QStringLiteral("tune:0,false;"));
        else if (source == QLatin1String("cat tx"))
            b.cat.send(on ? "TX;" : "RX;", programStepMs, RawPtyPeer::WhileBlocked::DropAnswers);
        else
            b.sim.write(on ? "buttons 8\n" : "buttons 0\n");
    };
    // A first outage, and the power-on after it that the program makes.
    if (fault.startsWith(QLatin1String("then "))) {
        fault = fault.mid(5);
        const int losses = watch.err(b.program).count("was silent for");
        const int starts = payloads(watch.out(b.sim), startCommand).size();
        QVERIFY(nettest::ip({"link", "set", "tsth", "down"}));
        QVERIFY2(watch.waitFor(QStringLiteral("the first loss"),
                               [&] { return watch.err(b.program).count("was silent for") > losses; }, programStepMs,
                               20),
                 watch.failure());
        QVERIFY(nettest::ip({"link", "set", "tsth", "up"}));
        QVERIFY2(watch.waitFor(QStringLiteral("the power-on after the first loss"),
                               [&] { return payloads(watch.out(b.sim), startCommand).size() > starts; },
                               programStepMs, 50),
                 watch.failure());
        const quint64 answered = b.stats().rxAnswered;
        QVERIFY2(watch.waitFor(QStringLiteral("the stream answered again"),
                               [&] { return b.stats().rxAnswered > answered + 200; }, programStepMs, 500),
                 watch.failure());
        QVERIFY2(allowed(), watch.failure());
    }
    // Keyed: the radio sends transmit requests and they are answered.
    key(true);
    QVERIFY2(watch.waitFor(QStringLiteral("the radio keyed"), [&] { return radioState(b).transmit; }, programStepMs,
                           20),
             watch.failure());
    QVERIFY2(watch.waitFor(QStringLiteral("transmit requests answered"), [&] { return b.answering(300); },
                           programStepMs, 20),
             watch.failure());

    // What the program reports over TCI of transmit (trx) or tune: its
    // answer to the question, "true" or "false" (empty: none came).
    const auto reported = [&](const QString& word) {
        const int from = control.received.size();
        control.socket.sendTextMessage(word + ":0;");
        const QString head = word + ":0,";
        int at = -1;
        watch.waitFor(QStringLiteral("the TCI state of %1").arg(word),
                      [&] {
                          at = control.received.indexOf(head, from);
                          return at >= 0 && control.received.indexOf(QLatin1Char(';'), at) >= 0;
                      },
                      programStepMs);
        if (at < 0)
            return QString();
        const int start = at + head.size();
        return control.received.mid(start, control.received.indexOf(QLatin1Char(';'), at) - start);
    };
    // What it reports settles on `state` once the radio's word has come:
    // asked until it does (a release is confirmed a quarter of a second
    // after the radio's transmit requests stopped).
    const auto settles = [&](const QString& word, const QString& state) {
        QString last;
        watch.waitFor(QStringLiteral("TCI reporting %1 %2").arg(word, state),
                      [&] { return (last = reported(word)) == state; }, 2 * secondMs, 50);
        return last;
    };
    const QString keyedWord = source == QLatin1String("tci tune") ? QStringLiteral("tune") : QStringLiteral("trx");
    StreamStats mark = radioState(b); // IQ not zero that reached the radio so far
    int reportFrom = -1;              // the release is told from here on (a lost command channel)
    QElapsedTimer usable;             // since the link is usable again
    const QStringList f = fault.split(QLatin1Char(' '));
    if (f.value(0) == QLatin1String("link")) {
        QVERIFY(nettest::ip({"link", "set", "tsth", "down"}));
        QTest::qWait(f.value(2).toInt()); // the outage itself
        QVERIFY(nettest::ip({"link", "set", "tsth", "up"}));
        usable.start();
        mark = radioState(b);
    } else if (f.value(0) == QLatin1String("blackhole")) {
        const int lines = watch.out(b.sim).count("BLACKHOLE");
        b.sim.write((fault + "\n").toLatin1());
        QVERIFY2(watch.waitFor(QStringLiteral("the black hole"),
                               [&] { return watch.out(b.sim).count("BLACKHOLE") > lines; }, programStepMs, 5),
                 watch.failure());
        QElapsedTimer hole;
        hole.start();
        mark = radioState(b);
        QTest::qWait(int(std::max<qint64>(0, f.value(1).toInt() - hole.elapsed())));
        usable.start();
    } else if (f.value(0) == QLatin1String("enddown")) {
        const int ups = watch.out(b.sim).count("ENDUP");
        const int downs = watch.out(b.sim).count("ENDDOWN ");
        b.sim.write((fault + "\n").toLatin1());
        QVERIFY2(watch.waitFor(QStringLiteral("the radio's end down"),
                               [&] { return watch.out(b.sim).count("ENDDOWN ") > downs; }, programStepMs, 5),
                 watch.failure());
        QVERIFY2(!watch.out(b.sim).contains("ENDDOWN failed"), watch.failure());
        mark = radioState(b);
        QVERIFY2(watch.waitFor(QStringLiteral("the radio's end up again"),
                               [&] { return watch.out(b.sim).count("ENDUP") > ups; }, programStepMs, 5),
                 watch.failure());
        QVERIFY2(!watch.out(b.sim).contains("ENDUP failed"), watch.failure());
        usable.start();
    } else if (f.value(0) == QLatin1String("lose")) {
        const int lines = watch.out(b.sim).count("LOSE");
        b.sim.write((fault + "\n").toLatin1());
        QVERIFY2(watch.waitFor(QStringLiteral("the command channel lost"),
                               [&] { return watch.out(b.sim).count("LOSE") > lines; }, programStepMs, 5),
                 watch.failure());
        QElapsedTimer lost;
        lost.start();
        // The source returns to receive while its "transmit off" is lost.
        key(false);
        QTest::qWait(200);
        mark = radioState(b);
        // The radio is still keyed, and the program says so.
        QVERIFY2(mark.transmit, "the radio left transmit while its command channel was lost");
        const int from = control.received.size();
        QCOMPARE(reported(keyedWord), QStringLiteral("true"));
        // The answer came while the radio was keyed: it still is.
        QVERIFY2(radioState(b).transmit, "the radio left transmit before the answer came");
        QVERIFY2(control.received.indexOf(keyedWord + QStringLiteral(":0,false;"), from) < 0,
                 qPrintable(control.received.mid(from)));
        reportFrom = control.received.size();
        QTest::qWait(int(std::max<qint64>(0, f.value(1).toInt() - lost.elapsed())));
        usable.start();
    } else {
        const int from = control.received.size();
        control.socket.sendTextMessage(QStringLiteral("rx_enable:1,true;"));
        QVERIFY2(watch.waitFor(QStringLiteral("the second receiver"),
                               [&] { return control.received.indexOf(QLatin1String("rx_enable:1,true;"), from) >= 0; },
                               programStepMs),
                 watch.failure());
        usable.start();
        // From the release on (told over TCI) nothing but silence goes to
        // the radio; what left before it may still be on its way.
        QVERIFY2(watch.waitFor(QStringLiteral("the release told"),
                               [&] { return control.received.indexOf(QLatin1String("trx:0,false;"), from) >= 0; },
                               programStepMs),
                 watch.failure());
        QTest::qWait(50);
        mark = radioState(b);
    }

    // The radio leaves transmit within a second of the link's return (the
    // wait is longer, so that a failure tells how long it took).
    QVERIFY2(watch.waitFor(QStringLiteral("the radio's transmit requests ending"),
                           [&] { return !radioState(b).transmit; }, 10 * secondMs, 20),
             qPrintable(QStringLiteral("the radio still transmits %1 ms after the link was usable again: %2")
                            .arg(usable.elapsed())
                            .arg(QString::fromUtf8(watch.failure()))));
    const qint64 keyedMs = usable.elapsed();
    if (reportFrom >= 0) {
        // Told once the radio has confirmed it.
        const QString released = keyedWord + QStringLiteral(":0,false;");
        QVERIFY2(watch.waitFor(QStringLiteral("the release told"),
                               [&] { return control.received.indexOf(released, reportFrom) >= 0; }, 2 * secondMs),
                 qPrintable(control.received.mid(reportFrom)));
    }
    const StreamStats off = radioState(b);
    QTest::qWait(secondMs);
    const StreamStats later = radioState(b);
    qInfo("%s: the radio left transmit %lld ms after the link was usable again; transmit IQ not zero since the "
          "fault: %llu replies; transmit requests in the %d ms after: %llu",
          qPrintable(fault), qlonglong(keyedMs), later.txLoud - mark.txLoud, secondMs, later.txSent - off.txSent);
    QVERIFY2(keyedMs <= secondMs,
             qPrintable(QStringLiteral("the radio transmitted %1 ms after the link was usable again").arg(keyedMs)));
    QVERIFY2(later.txSent == off.txSent, "the radio keyed again by itself");
    QVERIFY2(later.txLoud == mark.txLoud,
             qPrintable(QStringLiteral("%1 transmit replies carried IQ while the program did not transmit")
                            .arg(later.txLoud - mark.txLoud)));

    // The program reports receive, as the radio does, once it streams again.
    QVERIFY2(powerOn(), watch.failure());
    for (const QString& word : {QStringLiteral("trx"), QStringLiteral("tune")})
        QCOMPARE(settles(word, QStringLiteral("false")), QStringLiteral("false"));
    // The source keys the radio again, and lets it go.
    key(false);
    QVERIFY2(allowed(), watch.failure());
    key(true);
    QVERIFY2(watch.waitFor(QStringLiteral("the radio keyed again"), [&] { return radioState(b).transmit; },
                           programStepMs, 20),
             watch.failure());
    QVERIFY2(watch.waitFor(QStringLiteral("transmit requests answered again"), [&] { return b.answering(300); },
                           programStepMs, 20),
             watch.failure());
    // Keyed, as the radio is: the tune tone is reported as tune, every
    // other source as transmit.
    QCOMPARE(reported(keyedWord), QStringLiteral("true"));
    key(false);
    QVERIFY2(watch.waitFor(QStringLiteral("the radio receiving again"), [&] { return !radioState(b).transmit; },
                           programStepMs, 20),
             watch.failure());
    QCOMPARE(settles(keyedWord, QStringLiteral("false")), QStringLiteral("false"));
    if (fault == QLatin1String("rx2")) {
        const int from = control.received.size();
        control.socket.sendTextMessage(QStringLiteral("rx_enable:1,false;"));
        QVERIFY2(watch.waitFor(QStringLiteral("the second receiver off"),
                               [&] { return control.received.indexOf(QLatin1String("rx_enable:1,false;"), from) >= 0; },
                               programStepMs),
                 watch.failure());
    }
}

void TstProgramTransmit::cleanupTestCase()
{
    if (!shared)
        return;
    Bench& b = shared->b;
    b.program.closeWriteChannel();
    const bool ended = b.watch.waitForEnd(QStringLiteral("the program's end"), b.program, programStepMs);
    const bool normal = b.program.exitStatus() == QProcess::NormalExit;
    shared.reset();
    QVERIFY(ended);
    QVERIFY(normal);
}

NETTEST_GUILESS_MAIN(TstProgramTransmit)
#include "tst_program_transmit.moc"
