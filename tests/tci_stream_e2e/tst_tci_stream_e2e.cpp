#include "NetTestTools.h"
#include "ProgramRun.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace ProgramRun;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int IqSamples = 2048;

// The close of its own of the program, which the test ends itself: only
// should the test be stopped first.
constexpr int lastResortMs = 1200000;

// The strongest bin of a Hann-windowed DFT of the IQ block, -n/2 .. n/2-1.
int peakBin(const QByteArray& payload)
{
    const int n = IqSamples;
    std::vector<double> re(n), im(n);
    for (int i = 0; i < n; ++i) {
        float v[2];
        for (int c = 0; c < 2; ++c) {
            const quint32 bits = qFromLittleEndian<quint32>(payload.constData() + 8 * i + 4 * c);
            std::memcpy(&v[c], &bits, 4);
        }
        const double w = 0.5 - 0.5 * std::cos(2.0 * Pi * i / n);
        re[i] = v[0] * w;
        im[i] = v[1] * w;
    }
    int peak = 0;
    double best = -1.0;
    for (int k = -n / 2; k < n / 2; ++k) {
        double sr = 0.0, si = 0.0;
        for (int i = 0; i < n; ++i) {
            const double a = -2.0 * Pi * k * i / n;
            const double c = std::cos(a), s = std::sin(a);
            sr += re[i] * c - im[i] * s;
            si += re[i] * s + im[i] * c;
        }
        if (sr * sr + si * si > best) {
            best = sr * sr + si * si;
            peak = k;
        }
    }
    return peak;
}

// The device rates of the Options page's list, by index.
constexpr double deviceRates[4] = {39062.5, 78125.0, 156250.0, 312500.0};

// True in the sanitized test tree, whose receive chain runs several times
// slower than the optimised one.
constexpr bool sanitized =
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#elif defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

} // namespace

class TstTciStreamE2e : public QObject
{
    Q_OBJECT

private slots:
    void iqStreamFromTheRunningProgram_data();
    void iqStreamFromTheRunningProgram();
};

void TstTciStreamE2e::iqStreamFromTheRunningProgram_data()
{
    QTest::addColumn<int>("rateIndex");
    QTest::addColumn<int>("iqRate");
    QTest::addColumn<int>("delayUs");
    QTest::addColumn<bool>("keepsUp");
    // The radio's full rate: the optimised program keeps up with it on two
    // loaded processors; the sanitized one does not (it delivered 89 % of it
    // on a slow two-core machine), so there it runs in the optimised tree
    // only, and the stream benchmark times it.
    QTest::newRow("312500 Hz to 192000") << 3 << 192000 << 0 << true;
    // The radio's lowest rate, resampled up to the client's 48000 Hz: the
    // sanitized chain holds it on two slow cores shared with other tests
    // (at 78125 Hz it delivered 96.5 % of the rate beside two other
    // sanitized tests on two cores).
    QTest::newRow("39062.5 Hz to 48000") << 0 << 48000 << 0 << true;
    // The same with a receive chain that sleeps 7 ms on each packet (a
    // packet comes every 5.12 ms): the program passes on three quarters of
    // the stream at most, and the rate check must say so.
    QTest::newRow("39062.5 Hz to 48000, slowed chain") << 0 << 48000 << 7000 << false;
}

void TstTciStreamE2e::iqStreamFromTheRunningProgram()
{
    QFETCH(int, rateIndex);
    QFETCH(int, iqRate);
    QFETCH(int, delayUs);
    QFETCH(bool, keepsUp);
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    if (sanitized && rateIndex == 3)
        QSKIP("the sanitized receive chain does not hold the radio's full rate on a small machine; "
              "the optimised tree runs this row");

    Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(QDir().mkpath(box.settings()));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    {
        // The device at its rate with the panorama's slopes hidden (a span
        // of 0.9216 of it, 288000 Hz at 312500, not the rate the IQ comes
        // at); the TCI server on.
        QSettings s(box.file("options.ini"), QSettings::IniFormat);
        s.setValue("Kalyx2/Kalyx2/sample_rate", rateIndex);
        s.setValue("Kalyx2/Options/Panorama/HideSpectrumSlopes", true);
        s.setValue("TCI/enable", true);
        s.setValue("TCI/port", port);
    }

    QProcess sim;
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    // The simulated radio as a host of its own at the radio's default
    // address, behind a private link inside this test's namespace, as
    // scripts/try runs it.
    sim.start(QStringLiteral(SIM_RADIO_PROGRAM), {"--stream", "--tone-offset", "10000", "--tone-level", "0.5",
                                                  "--address", "0.0.0.0", "--link",
                                                  "tsth,192.168.16.1/24,tstr,192.168.16.200/24"});
    QVERIFY(sim.waitForStarted(helperReadyMs));
    ProgramWatch watch;
    watch.watch(sim, QStringLiteral("the radio"), true);
    QVERIFY2(watch.waitFor(QStringLiteral("the radio's READY"), [&] { return watch.out(sim).contains("READY"); },
                           helperReadyMs),
             watch.failure());

    QProcess program;
    QMap<QString, QString> seams{{"TARVOS2_TEST_SECOND_INSTANCE", "yes"},
                                 {"TARVOS2_TEST_POWER_ON_MS", "1000"},
                                 {"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(lastResortMs)}};
    if (delayUs > 0)
        seams.insert("TARVOS2_TEST_RX_DELAY_US", QString::number(delayUs));
    start(program, builtProgram(), box, {}, seams);
    QVERIFY(program.waitForStarted(programStartMs));
    watch.watch(program, QStringLiteral("the program"), true);

    // The peer from the program's start on: it tries again until the server
    // answers, asks for IQ at the end of the dump and takes the stream that
    // the press of the power button a second after the main window starts.
    // It gives up by itself, and then reports what it had.
    const QString dump = box.root() + "/frame.raw";
    QProcess peer;
    peer.setProcessChannelMode(QProcess::SeparateChannels);
    // Debian's interpreter, where python3-websockets is installed.
    peer.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(STREAM_PEER_SCRIPT), "--port", QString::number(port), "--rate", QString::number(iqRate), "--settle",
                "3", "--window", "10", "--dump", dump, "--lifetime",
                QString::number((programStartMs + 2 * programStepMs) / 1000)});
    QVERIFY(peer.waitForStarted(helperReadyMs));
    watch.watch(peer, QStringLiteral("the peer"));
    QVERIFY2(watch.waitForSeam(program, "main window shown", programStartMs), watch.failure());

    // The radio's own counts of receive packets, sent and answered, as the
    // window opens and closes: on a loaded machine it may fall behind its
    // rate, and the program can only pass on what it got.
    struct Counts {
        qint64 sent = -1, answered = -1;
    };
    const auto radioCounts = [&] {
        const int before = watch.out(sim).count("STREAM ");
        sim.write("stats\n");
        if (!watch.waitFor(QStringLiteral("the radio's counts (\"STREAM\")"),
                           [&] { return watch.out(sim).count("STREAM ") > before; }, helperReadyMs))
            return Counts{};
        static const QRegularExpression line(QStringLiteral("STREAM rxSent=(\\d+) rxAnswered=(\\d+)"));
        QRegularExpressionMatchIterator it = line.globalMatch(QString::fromLatin1(watch.out(sim)));
        Counts last;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            last = Counts{m.captured(1).toLongLong(), m.captured(2).toLongLong()};
        }
        return last;
    };
    // What the peer said; a peer that has ended says no more.
    const auto peerSaid = [&](const char* line) {
        return [&watch, &peer, line] { return watch.out(peer).contains(line) || peer.state() == QProcess::NotRunning; };
    };
    // The peer's window opens once the stream has settled.
    QVERIFY2(watch.waitFor(QStringLiteral("the peer's window to open (\"WINDOW start\" or \"RESULT\")"),
                           [&] { return peerSaid("WINDOW start")() || peerSaid("RESULT")(); }, 2 * programStepMs),
             watch.failure());
    Counts atStart, atEnd;
    QElapsedTimer window;
    qint64 windowMs = 0;
    if (watch.out(peer).contains("WINDOW start")) {
        atStart = radioCounts();
        QVERIFY2(atStart.sent >= 0, watch.failure());
        window.start();
        QVERIFY2(watch.waitFor(QStringLiteral("the peer's window to close (\"WINDOW end\" or \"RESULT\")"),
                               [&] { return peerSaid("WINDOW end")() || peerSaid("RESULT")(); }, programStepMs),
                 watch.failure());
        if (watch.out(peer).contains("WINDOW end")) {
            atEnd = radioCounts();
            QVERIFY2(atEnd.sent >= 0, watch.failure());
            windowMs = window.elapsed();
        }
    }
    QVERIFY2(watch.waitFor(QStringLiteral("the peer's RESULT"), peerSaid("RESULT"), programStepMs), watch.failure());
    const QByteArray peerOut = watch.out(peer);
    const QByteArray tailText = watch.describe(QStringLiteral("the stream as the peer, the radio and the program saw it"));
    // A failed check's message is cut short: what the processes printed goes
    // to the log whole.
    const auto whole = [&watch](bool ok) {
        if (!ok)
            watch.warnWhole();
        return ok;
    };
    program.kill();
    program.waitForFinished(30000);
    sim.write("quit\n");
    if (!sim.waitForFinished(5000)) {
        sim.kill();
        sim.waitForFinished(5000);
    }
    peer.waitForFinished(10000);

    const QRegularExpression re(QStringLiteral("RESULT frames=(\\d+) span=([0-9.]+) rate=([0-9.]+) total=(\\d+) "
                                               "bad=(\\d+) texts=(\\d+) first_bad=(\\S+)"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(peerOut));
    QVERIFY2(whole(m.hasMatch()), tailText.constData());
    qInfo("%s", qPrintable(m.captured(0)));
    // Every frame as the frames row says: 16448 bytes, receiver 0, the
    // asked rate, float format, codec and crc 0, length 4096, type IQ,
    // reserved 0.
    QVERIFY2(m.captured(5).toInt() == 0, qPrintable(m.captured(7)));
    QVERIFY2(whole(m.captured(1).toInt() > 100), tailText.constData());
    // iqRate / 2048 frames a second (at most 2 % less) of the samples the radio
    // sent in the window: 200 a packet per receiver, rate / 200 packets a
    // second each. What the radio sent, not what the program answered, is
    // the measure: a program too slow for the stream misses packets before
    // it can answer them (in the socket's buffer or its full queue), and
    // passes on only what it answered. The answered share is shown beside
    // it, to tell a loss before the chain from one inside it.
    const double rate = m.captured(3).toDouble();
    QVERIFY(atStart.sent >= 0 && atEnd.sent > atStart.sent && windowMs > 0);
    const double packetRate = deviceRates[rateIndex] / 200.0;
    const double packetsPerSecond = double(atEnd.sent - atStart.sent) * 1000.0 / double(windowMs);
    const double receivers = std::max(1.0, std::round(packetsPerSecond / packetRate));
    const double radioShare = packetsPerSecond / receivers / packetRate;
    const double answeredShare =
        double(atEnd.answered - atStart.answered) / double(std::max<qint64>(1, atEnd.sent - atStart.sent));
    const double full = iqRate / double(IqSamples);
    const double expected = full * radioShare;
    qInfo("radio sent %.1f %% of its rate, the program answered %.1f %% of that; %.2f frames/s expected, %.2f "
          "received",
          100.0 * radioShare, 100.0 * answeredShare, expected, rate);
    // No more than 2 % below; above, up to a tenth: frames held up before
    // the peer's window opened (the peer or the program stalled on a busy
    // machine) arrive inside it on top of the stream's own (24.7 of 23.4
    // frames/s were seen so on two cores). A wrong conversion ratio moves
    // the tone's bin below.
    const auto within = [](double got, double want) { return got >= 0.98 * want && got <= 1.1 * want; };
    const bool heldTheRate = within(rate, expected) && (radioShare <= 0.995 || within(rate, full));
    if (!keepsUp) {
        // The slowed chain: the check above must see the loss.
        QVERIFY2(!heldTheRate, qPrintable(QStringLiteral("a chain slowed by %1 us a packet passed the rate check "
                                                         "with %2 frames/s")
                                              .arg(delayUs)
                                              .arg(rate)));
        QVERIFY2(rate < 0.9 * expected, qPrintable(QString::number(rate)));
        return;
    }
    QVERIFY2(whole(heldTheRate), qPrintable(QStringLiteral("%1 frames/s, %2 expected").arg(rate).arg(expected)));

    // The tone at +10 kHz: bin 106.7 of 2048 at 192000 Hz, 426.7 at 48000.
    const QByteArray payload = readAll(dump);
    QCOMPARE(payload.size(), 8 * IqSamples);
    const int peak = peakBin(payload);
    const double bin = 10000.0 * IqSamples / iqRate;
    // A conversion from a wrong source rate moves it: from the panorama's
    // span (slopes hidden, 0.9216 of the device rate) it lands at bin 98 at
    // 192000 and at 393 at 48000.
    QVERIFY2(std::abs(peak - bin) <= 1.0, qPrintable(QString::number(peak)));
}

NETTEST_MAIN(TstTciStreamE2e)
#include "tst_tci_stream_e2e.moc"
