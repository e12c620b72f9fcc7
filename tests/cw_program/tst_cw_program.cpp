// The CW macro keyer as a user's logging program reaches it: the real
// program against the simulated radio, its TCI server on and its headphones
// on a JACK dummy server, recorded by clocked_rec. "cw_macros:0,e;" from a TCI
// client is heard as one 700 Hz element of 40 ms, about 90 ms after the
// request (the macro delay of 50 ms, the keyer's 40 ms); "stop;" in the
// middle of a macro ends it: nothing of it is keyed after the stop.

#include "NetTestTools.h"
#include "JackProgram.h"
#include "ProgramWatch.h"
#include "SoundTestRig.h"
#include "TciPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <cmath>
#include <complex>
#include <ctime>
#include <vector>

namespace {

constexpr int recordSeconds = 8;
// Frames per JACK cycle (2.7 ms), as short as a CW operator would set it;
// the program's blocks of 256 frames take two cycles each. The server runs
// synchronously: a program or recorder that is late for a cycle on a loaded
// machine delays the sound instead of losing a period of it, which would
// cut an element short by the period.
constexpr int jackPeriod = 128;

bool startRadio(QProcess& sim, ProgramWatch& watch)
{
    return startRadioWithTone(sim, watch, 3000);
}

// The 700 Hz part of the signal: mixed down and averaged over 5 ms (which
// leaves a receive tone kHz away out), as an amplitude per sample.
std::vector<double> envelope700(const std::vector<float>& x, double rate)
{
    const int window = int(rate * 0.005);
    std::vector<std::complex<double>> mixed(x.size());
    for (size_t n = 0; n < x.size(); ++n)
        mixed[n] = double(x[n]) * std::polar(1.0, -2.0 * M_PI * 700.0 * double(n) / rate);
    std::vector<double> out(x.size(), 0.0);
    std::complex<double> sum(0.0, 0.0);
    for (size_t n = 0; n < x.size(); ++n) {
        sum += mixed[n];
        if (n >= size_t(window))
            sum -= mixed[n - size_t(window)];
        // Centred: the average of the window ending window/2 samples later.
        const size_t at = n >= size_t(window / 2) ? n - size_t(window / 2) : 0;
        out[at] = 2.0 * std::abs(sum) / window;
    }
    return out;
}

// The recorder's cycle list: the file frame at which each JACK cycle
// begins and when the recorder got it, on the monotonic clock (just after
// the program made it).
struct CycleClock
{
    struct Cycle
    {
        qint64 index;
        qint64 ns;
    };
    std::vector<Cycle> cycles;
    double rate = 48000;

    static CycleClock read(const QString& file, double rate)
    {
        CycleClock clock;
        clock.rate = rate;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return clock;
        for (const QByteArray& line : in.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() >= 2)
                clock.cycles.push_back({f.at(0).toLongLong(), f.at(1).toLongLong()});
        }
        return clock;
    }
    // The monotonic time of a point `seconds` into the file, from the cycle
    // that holds it.
    qint64 ns(double seconds) const
    {
        const double frame = seconds * rate;
        size_t c = 0;
        while (c + 1 < cycles.size() && double(cycles[c + 1].index) <= frame)
            ++c;
        return cycles[c].ns + qint64((frame - double(cycles[c].index)) / rate * 1e9);
    }
    // Where a monotonic time falls in the file, seconds (negative before it).
    double seconds(qint64 ns) const
    {
        size_t c = 0;
        while (c + 1 < cycles.size() && cycles[c + 1].ns <= ns)
            ++c;
        return (double(cycles[c].index) + double(ns - cycles[c].ns) * 1e-9 * rate) / rate;
    }
};

struct Run
{
    double from; // s into the recording
    double to;
};

// Runs above half of the envelope's peak between `from` and `to` seconds.
std::vector<Run> elements(const std::vector<double>& env, double rate, double from, double to, double* peak)
{
    const size_t a = size_t(std::max(0.0, from) * rate);
    const size_t b = std::min(env.size(), size_t(std::max(0.0, to) * rate));
    double top = 0.0;
    for (size_t n = a; n < b; ++n)
        top = std::max(top, env[n]);
    *peak = top;
    std::vector<Run> runs;
    if (top <= 0.0)
        return runs;
    bool above = false;
    size_t start = a;
    for (size_t n = a; n < b; ++n) {
        const bool now = env[n] > top / 2;
        if (now && !above)
            start = n;
        if (!now && above)
            runs.push_back({double(start) / rate, double(n) / rate});
        above = now;
    }
    if (above)
        runs.push_back({double(start) / rate, double(b) / rate});
    return runs;
}

// Where a tone of `hz` breaks off between `from` and `to` (samples): a
// steady sine obeys x[n+1] = 2 cos(w) x[n] - x[n-1]; a sound cut or repeated
// mid-tone does not.
std::vector<size_t> breaks(const std::vector<float>& x, double rate, double hz, size_t from, size_t to, double limit)
{
    std::vector<size_t> out;
    const double c = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    for (size_t n = std::max<size_t>(from, 1); n + 1 < std::min(to, x.size()); ++n) {
        const double r = double(x[n + 1]) - c * double(x[n]) + double(x[n - 1]);
        if (std::abs(r) > limit && (out.empty() || n > out.back() + 4))
            out.push_back(n);
    }
    return out;
}

} // namespace

class TestCwProgram : public QObject
{
    Q_OBJECT
private slots:
    void macroKeyedAndStopped();
};

void TestCwProgram::macroKeyedAndStopped()
{
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    const QString settingsDir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Kestrova/Tarvos2";
    QVERIFY(QDir().mkpath(settingsDir));
    QFile::remove(settingsDir + "/options.ini.back");
    QFile::remove(settingsDir + "/options.ini.back.md5");
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    {
        QFile ini(settingsDir + "/options.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[SoundModul]\n"
                  "Input=@ByteArray(Unused)\n"
                  "Output=@ByteArray(JACK Audio Connection Kit: system)\n"
                  "BufferSize=2\n"
                  "Enable=true\n"
                  "\n"
                  "[TCI]\n"
                  "enable=true\n"
                  "port=" +
                  QByteArray::number(port) + "\n");
    }

    SoundTestRig rig;
    QVERIFY(rig.prepare());
    QVERIFY(rig.startJack(48000, jackPeriod, true, true));
    QProcess sim;
    ProgramWatch watch;
    QVERIFY2(startRadio(sim, watch), watch.failure());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
    env.insert("TARVOS2_TEST_QUIT_AFTER_MS", "1200000"); // the test ends it
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(TARVOS2_PROGRAM), QStringList());
    watch.watch(program, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(program, "power on", programStartMs), watch.failure());
    QStringList ports;
    QVERIFY2(watch.waitFor(QStringLiteral("the program's JACK ports"), [&] { return !(ports = programPorts()).isEmpty(); },
                           programStepMs, 50),
             watch.failure());

    TciPeer peer;
    QVERIFY(peer.start());
    QString client;
    int attempt = 0;
    const auto answers = [&] {
        const QString name = QStringLiteral("a%1").arg(attempt++);
        if (!peer.open(name, port))
            return false;
        client = name;
        return true;
    };
    QVERIFY2(watch.waitFor(QStringLiteral("the TCI server to answer on port %1").arg(port), answers, programStepMs,
                           500),
             watch.failure());
    QVERIFY2(peer.waitFor(client, "ready;", programStepMs) >= 0, watch.describe("waited for \"ready;\", in vain"));
    // CW with transmit enabled on the first transceiver, the radio started.
    int from = peer.received(client).size();
    // The receiver muted: the headphones carry the sidetone alone.
    peer.send(client, "modulation:0,cw;tx_enable:0,true;mute:true;start;");
    QVERIFY2(peer.waitFor(client, "modulation:0,cw;", programStepMs, from) >= 0,
             watch.describe("waited for the mode's notification, in vain"));
    // Transmit enable is the radio's to confirm; where it stays off, the
    // macro keys with the transmitter switched on by hand.
    const auto reply = [&](const QString& head) {
        const QStringList got = peer.received(client);
        for (int i = got.size() - 1; i >= from; --i)
            if (got.at(i).startsWith(head))
                return got.at(i);
        return QString();
    };
    peer.send(client, "tx_enable:0;");
    QVERIFY2(watch.waitFor(QStringLiteral("the answer to tx_enable"), [&] { return !reply("tx_enable:0,").isEmpty(); },
                           programStepMs, 100),
             watch.failure());
    qInfo("transmit enable: %s", qPrintable(reply("tx_enable:0,")));
    if (reply("tx_enable:0,") != QLatin1String("tx_enable:0,true;")) {
        peer.send(client, "trx:0,true;");
        QVERIFY2(watch.waitFor(QStringLiteral("transmit on"), [&] { return reply("trx:0,true").size() > 0; },
                               programStepMs, 100),
                 watch.failure());
        qInfo("transmit: %s", qPrintable(reply("trx:0,")));
    }

    // The recorder stamps each JACK cycle with the monotonic clock, the peer
    // each request when it leaves: the sound is placed on the requests' clock
    // within the JACK period.
    const QString raw = rig.path("headphones-rec.raw");
    QProcess rec;
    QByteArray recOut;
    rec.setProcessChannelMode(QProcess::MergedChannels);
    rec.start(QStringLiteral(CLOCKED_REC),
              QStringList{raw, QString::number(recordSeconds * 48000)} + ports.mid(0, 2));
    QVERIFY2(watch.waitFor(QStringLiteral("the recorder to connect"),
                           [&] {
                               recOut += rec.readAll();
                               return recOut.contains("ready\n") || recOut.contains("error") ||
                                      rec.state() == QProcess::NotRunning;
                           },
                           programStepMs, 20) &&
                 recOut.contains("ready\n"),
             recOut.constData());
    QTest::qWait(1000);
    const qint64 firstNs = peer.sendStamped(client, "cw_macros:0,e;");
    QVERIFY(firstNs > 0);
    QTest::qWait(2000);
    // "CQ" at 30 wpm: C's first dash from 90 to 210 ms; the stop comes during it.
    const qint64 secondNs = peer.sendStamped(client, "cw_macros:0,CQ;");
    QVERIFY(secondNs > 0);
    QTest::qWait(150);
    from = peer.received(client).size();
    const qint64 stopNs = peer.sendStamped(client, "stop;");
    QVERIFY(stopNs > 0);
    // The server answers a stop it has carried out with "stop;". Waited for
    // here, in the event loop: the peer's commands leave this process only
    // there, and a blocking wait for the recorder would hold the stop back
    // until the recording is over.
    QVERIFY2(peer.waitFor(client, "stop;", programStepMs, from) >= 0, watch.describe("waited for \"stop;\", in vain"));
    const qint64 stoppedNs = monotonicNs();
    qInfo("the server confirmed the stop %.1f ms after it was sent", double(stoppedNs - stopNs) / 1e6);
    QVERIFY(rec.waitForFinished(programStepMs));
    recOut += rec.readAll();
    QVERIFY2(rec.exitCode() == 0 && recOut.contains("done"), recOut.constData());
    // The recorder puts JACK's clock (CLOCK_MONOTONIC_RAW) on this test's
    // monotonic clock by their offset, read at its start and at its end: it
    // held within a millisecond.
    {
        QList<qint64> offsets;
        for (const QByteArray& line : recOut.split('\n'))
            if (line.startsWith("clock "))
                offsets << line.mid(6).toLongLong();
        QVERIFY2(offsets.size() == 2 && std::abs(offsets.at(1) - offsets.at(0)) < 1000000, recOut.constData());
    }
    // What the radio was told, for the record: the key changes as it
    // received them (its clock is the monotonic clock of this test), in ms
    // after the first request; the second came %2, the stop %3 ms after it.
    {
        QStringList told;
        for (const QByteArray& line : watch.out(sim).split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() >= 3 && f.at(0) == "KEY")
                told << QStringLiteral("%1:%2")
                            .arg(double(f.at(1).toLongLong() * 1000 - firstNs) / 1e6, 0, 'f', 1)
                            .arg(QString(f.at(2)));
        }
        qInfo("the radio's key changes (ms after the first request:state; the second request at %.1f ms, the stop "
              "at %.1f ms): %s",
              double(secondNs - firstNs) / 1e6, double(stopNs - firstNs) / 1e6, qPrintable(told.join(' ')));
    }

    const qint64 frames = rig.fileSize(raw) / 8;
    QCOMPARE(frames, qint64(recordSeconds * 48000));
    const std::vector<float> left = rig.leftChannel(raw, 0, size_t(frames));
    const std::vector<double> env700 = envelope700(left, 48000);
    const CycleClock clock = CycleClock::read(raw + ".cycles", 48000);
    QVERIFY2(!clock.cycles.empty(), qPrintable(raw + ".cycles"));
    qInfo("recorder: %s", recOut.simplified().constData());
    // Seconds into the recording of a monotonic time, and back.
    const auto fileTime = [&](qint64 ns) { return clock.seconds(ns); };
    const auto wallNs = [&](double seconds) { return clock.ns(seconds); };

    const auto describe = [](const std::vector<Run>& runs) {
        QStringList out;
        for (const Run& r : runs)
            out << QString("%1 s for %2 ms").arg(r.from, 0, 'f', 3).arg((r.to - r.from) * 1000.0, 0, 'f', 1);
        return out.join(", ");
    };
    // Both macros are described before either is checked.
    double peak = 0.0;
    const std::vector<Run> first = elements(env700, 48000, fileTime(firstNs), fileTime(firstNs) + 1.0, &peak);
    qInfo("first macro, 700 Hz elements: %s (peak %.3f)", qPrintable(describe(first)), peak);
    double secondPeak = 0.0;
    // From the request on.
    const double secondFrom = fileTime(secondNs);
    const std::vector<Run> second = elements(env700, 48000, secondFrom, double(frames) / 48000.0, &secondPeak);
    qInfo("second macro, 700 Hz elements: %s (stop sent %.1f ms after it)", qPrintable(describe(second)),
          double(stopNs - secondNs) / 1e6);

    // The first macro: one element above half height of 40 +- 3 ms.
    QVERIFY2(peak > 0.01, qPrintable(QString("700 Hz peak %1").arg(peak)));
    QCOMPARE(int(first.size()), 1);
    // One unbroken tone from 20 ms before to 20 ms after it (its ramps
    // included): a period of sound lost or repeated on its way to the file
    // would show here, and cut it 2.7 ms short.
    {
        const size_t from = size_t(std::max(0.0, first.front().from - 0.02) * 48000);
        const size_t to = size_t((first.front().to + 0.02) * 48000);
        double top = 0.0;
        for (size_t n = from; n < to && n < left.size(); ++n)
            top = std::max(top, double(std::abs(left[n])));
        QStringList where;
        for (size_t n : breaks(left, 48000, 700, from, to, top * 0.05))
            where << QString::number((double(n) / 48000.0 - first.front().from) * 1000.0, 'f', 2);
        QVERIFY2(where.isEmpty(), qPrintable("the first element's tone breaks at " + where.join(", ") +
                                             " ms from its half height (jackd: " + rig.jackOutput().right(2000) + ")"));
    }
    const double width = (first.front().to - first.front().from) * 1000.0;
    // Its start after the request: the keyer's delay before the first
    // element (90 ms), the sidetone's rise to half height and the way to the
    // headphones. The recording stamps a frame with the moment the JACK
    // cycle that carried it out of the program reached the recorder, which
    // a sound card would play one period (2.7 ms) later; that period is not
    // in the figure. The request's own way to the keyer comes on top: about
    // 2 ms here, and up to 10 ms in a sanitized program on a loaded machine
    // (the radio's key change, stamped on the same clock, shows it). So the
    // element may not begin before 90 ms, and comes within 20 ms of it.
    const double delay = double(wallNs(first.front().from) - firstNs) / 1e6;
    qInfo("the element began %.1f ms after the request and lasted %.1f ms", delay, width);
    QVERIFY2(std::abs(width - 40.0) <= 3.0, qPrintable(QString::number(width)));
    QVERIFY2(delay >= 90.0 && delay <= 110.0, qPrintable(QString("%1 ms").arg(delay)));
    // The second macro: at most C's first dash, begun before the stop and
    // cut by it (whole, it is 120 ms); nothing after it. That it began
    // before the stop is read on the wire, from the radio's key change:
    // where its sidetone lies in the recording also holds the way to the
    // recorder, which a sanitized program on a busy machine stretched past
    // the 58 ms between the two. The sidetone lasts while the key was down
    // before the program carried the stop out (the server's confirmation
    // is after that), and no longer; its half height comes within a few ms
    // of the key's times.
    QVERIFY(second.size() <= 1);
    qint64 keyDownNs = 0;
    int downAfterStop = 0;
    for (const QByteArray& line : watch.out(sim).split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 3 || f.at(0) != "KEY" || f.at(2).trimmed() != "1")
            continue;
        const qint64 at = f.at(1).toLongLong() * 1000;
        if (at > secondNs && keyDownNs == 0)
            keyDownNs = at;
        if (at > stopNs)
            ++downAfterStop;
    }
    QCOMPARE(downAfterStop, 0);
    for (const Run& r : second) {
        const double width = (r.to - r.from) * 1000.0;
        QVERIFY2(keyDownNs > 0, "the second macro's sidetone sounded, but the radio's key never went down for it");
        QVERIFY2(keyDownNs < stopNs,
                 qPrintable(QString("the radio's key went down %1 ms after the stop").arg(double(keyDownNs - stopNs) / 1e6)));
        const double down = double(stoppedNs - keyDownNs) / 1e6;
        QVERIFY2(width <= down + 5.0 && width < 110.0,
                 qPrintable(QString("%1 ms of sidetone for %2 ms of key down before the stop's confirmation")
                                .arg(width)
                                .arg(down)));
    }
}

NETTEST_GUILESS_MAIN(TestCwProgram)
#include "tst_cw_program.moc"
