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
#include <functional>
#include <cstring>
#include <vector>

using namespace ProgramRun;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int IqSamples = 2048;

// Long enough for the sanitized build on a busy machine to start, power on
// and stream; the peer and the program stop by themselves well after it.
constexpr int runMs = 300000;

// Collects a process's output while the test waits.
struct Output
{
    QProcess& process;
    QByteArray out;
    QByteArray err;

    void take()
    {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
    }
};

bool waitFor(const std::function<bool()>& done, std::initializer_list<Output*> outputs, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        for (Output* o : outputs) {
            o->process.waitForReadyRead(50);
            o->take();
        }
    }
    return true;
}

// The program's standard error without the offscreen platform's notes.
QByteArray withoutPlatformNotes(const QByteArray& err)
{
    QByteArray out;
    for (const QByteArray& line : err.split('\n'))
        if (!line.startsWith("This plugin does not support") && !line.startsWith("ALSA lib"))
            out += line + '\n';
    return out;
}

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

} // namespace

class TstTciStreamE2e : public QObject
{
    Q_OBJECT

private slots:
    void iqStreamFromTheRunningProgram();
};

void TstTciStreamE2e::iqStreamFromTheRunningProgram()
{
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));

    Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(QDir().mkpath(box.settings()));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    {
        // The device at 312500 Hz with the panorama's slopes hidden (a span
        // of 288000 Hz, not the rate the IQ comes at); the TCI server on.
        QSettings s(box.file("options.ini"), QSettings::IniFormat);
        s.setValue("Kalyx2/Kalyx2/sample_rate", 3);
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
    QVERIFY(sim.waitForStarted(10000));
    Output simOut{sim, {}, {}};
    QVERIFY2(waitFor([&] { return simOut.out.contains("READY"); }, {&simOut}, 30000), simOut.err.constData());

    QProcess program;
    start(program, builtProgram(), box, {},
          {{"TARVOS2_TEST_SECOND_INSTANCE", "yes"},
           {"TARVOS2_TEST_POWER_ON_MS", "1000"},
           {"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(runMs)}});
    QVERIFY(program.waitForStarted(30000));
    Output programOut{program, {}, {}};

    const QString dump = box.root() + "/frame.raw";
    QProcess peer;
    peer.setProcessChannelMode(QProcess::SeparateChannels);
    // Debian's interpreter, where python3-websockets is installed.
    peer.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(STREAM_PEER_SCRIPT), "--port", QString::number(port), "--rate", "192000", "--settle",
                "3", "--window", "10", "--dump", dump, "--lifetime", QString::number(runMs / 1000 - 30)});
    QVERIFY(peer.waitForStarted(10000));
    Output peerOut{peer, {}, {}};

    // The radio's own count of receive packets as the window opens and
    // closes: on a loaded machine it may fall behind its rate, and the
    // program can only pass on what it got.
    const auto packetsSent = [&] {
        const int before = simOut.out.count("STREAM ");
        sim.write("stats\n");
        waitFor([&] { return simOut.out.count("STREAM ") > before; }, {&simOut}, 30000);
        static const QRegularExpression sent(QStringLiteral("STREAM rxSent=(\\d+)"));
        QRegularExpressionMatchIterator it = sent.globalMatch(QString::fromLatin1(simOut.out));
        qint64 last = -1;
        while (it.hasNext())
            last = it.next().captured(1).toLongLong();
        return last;
    };
    qint64 sentAtStart = -1, sentAtEnd = -1;
    QElapsedTimer window;
    qint64 windowMs = 0;
    const bool done = waitFor(
        [&] {
            if (sentAtStart < 0 && peerOut.out.contains("WINDOW start")) {
                sentAtStart = packetsSent();
                window.start();
            }
            if (sentAtStart >= 0 && sentAtEnd < 0 && peerOut.out.contains("WINDOW end")) {
                sentAtEnd = packetsSent();
                windowMs = window.elapsed();
            }
            return peerOut.out.contains("RESULT");
        },
        {&peerOut, &programOut, &simOut}, runMs);
    const QByteArray tail = "\npeer: " + peerOut.out + peerOut.err + "\nradio: " + simOut.out.right(1500)
        + "\nprogram: " + withoutPlatformNotes(programOut.err).right(3000);
    program.kill();
    program.waitForFinished(30000);
    sim.write("quit\n");
    if (!sim.waitForFinished(5000)) {
        sim.kill();
        sim.waitForFinished(5000);
    }
    peer.waitForFinished(10000);
    QVERIFY2(done, tail.constData());

    const QRegularExpression re(QStringLiteral("RESULT frames=(\\d+) span=([0-9.]+) rate=([0-9.]+) total=(\\d+) "
                                               "bad=(\\d+) texts=(\\d+) first_bad=(\\S+)"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(peerOut.out));
    QVERIFY2(m.hasMatch(), tail.constData());
    qInfo("%s", qPrintable(m.captured(0)));
    // Every frame as the frames row says: 16448 bytes, receiver 0, 192000,
    // float format, codec and crc 0, length 4096, type IQ, reserved 0.
    QVERIFY2(m.captured(5).toInt() == 0, qPrintable(m.captured(7)));
    QVERIFY2(m.captured(1).toInt() > 100, tail.constData());
    // 192000 / 2048 frames a second, within 2 %, of the samples the radio
    // sent: 200 a packet per receiver, 1562.5 packets a second each.
    const double rate = m.captured(3).toDouble();
    QVERIFY(sentAtStart >= 0 && sentAtEnd > sentAtStart && windowMs > 0);
    const double packetsPerSecond = double(sentAtEnd - sentAtStart) * 1000.0 / double(windowMs);
    const double receivers = std::max(1.0, std::round(packetsPerSecond / 1562.5));
    const double radioShare = packetsPerSecond / receivers / 1562.5;
    const double expected = 93.75 * radioShare;
    qInfo("radio sent %.1f %% of its rate; %.2f frames/s expected, %.2f received", 100.0 * radioShare, expected, rate);
    QVERIFY2(std::abs(rate - expected) <= 0.02 * expected, qPrintable(QString::number(rate)));
    if (radioShare > 0.995)
        QVERIFY2(std::abs(rate - 93.75) <= 0.02 * 93.75, qPrintable(QString::number(rate)));

    // The tone at +10 kHz: bin 106.7 of 2048 at 192000 Hz.
    const QByteArray payload = readAll(dump);
    QCOMPARE(payload.size(), 8 * IqSamples);
    const int peak = peakBin(payload);
    const double bin = 10000.0 * IqSamples / 192000.0;
    // A conversion from a wrong source rate moves it: from the panorama's
    // span of 288000 Hz (slopes hidden) it lands at bin 98.
    QVERIFY2(std::abs(peak - bin) <= 1.0, qPrintable(QString::number(peak)));
}

NETTEST_MAIN(TstTciStreamE2e)
#include "tst_tci_stream_e2e.moc"
