#include "NetTestTools.h"
#include "SoundTestRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The program's start takes far longer in the sanitized build on a busy machine.
constexpr int startMs = 180000;
// The headphones are recorded for this long from power on and judged from
// the third second on.
constexpr int recordSeconds = 6;
constexpr int judgedFromSecond = 3;
// Frames per JACK cycle: 21 ms, so that a client thread that a loaded
// machine (or AddressSanitizer) delays by a few milliseconds still finishes
// its cycle in time.
constexpr int jackPeriod = 1024;

bool startRadio(QProcess& sim)
{
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(SIM_RADIO_PROGRAM), {"--stream", "--tone-offset", "-1000", "--address", "0.0.0.0",
                                                  "--link", "tsth,192.168.16.1/24,tstr,192.168.16.200/24"});
    if (!sim.waitForStarted(5000))
        return false;
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && !out.contains("READY")) {
        sim.waitForReadyRead(200);
        out += sim.readAllStandardOutput();
    }
    return out.contains("READY");
}

// The output ports of the program's JACK client, once its route is open.
QStringList programPorts()
{
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), QStringList());
    if (!lsp.waitForFinished(10000))
        return {};
    QStringList ports;
    for (const QString& line : QString::fromLocal8Bit(lsp.readAllStandardOutput()).split('\n')) {
        const QString port = line.trimmed();
        if (!port.isEmpty() && !port.startsWith(QLatin1String("system:")) && port.contains(QLatin1String("out")))
            ports << port;
    }
    return ports;
}

} // namespace

class TestSoundProgram : public QObject
{
    Q_OBJECT
private slots:
    void restoredRouteOpensAndExitIsClean();
};

void TestSoundProgram::restoredRouteOpensAndExitIsClean()
{
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    const QString settingsDir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Kestrova/Tarvos2";
    QVERIFY(QDir().mkpath(settingsDir));
    QFile::remove(settingsDir + "/options.ini.back");
    QFile::remove(settingsDir + "/options.ini.back.md5");
    {
        QFile ini(settingsDir + "/options.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[SoundModul]\n"
                  "Input=@ByteArray(Unused)\n"
                  "Output=@ByteArray(JACK Audio Connection Kit: system)\n"
                  "BufferSize=2\n"
                  "Enable=true\n");
    }

    SoundTestRig rig;
    QVERIFY(rig.prepare());
    QVERIFY(rig.startJack(48000, jackPeriod));
    QProcess sim;
    QVERIFY2(startRadio(sim), sim.readAllStandardError().constData());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
    env.insert("TARVOS2_TEST_QUIT_AFTER_MS", "12000"); // well after the recording ends
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARVOS2_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted(10000));

    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains("test seam: power on") && clock.elapsed() < startMs && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        err += program.readAllStandardError();
    }
    QVERIFY2(err.contains("test seam: power on"), err.right(3000).constData());
    // The headphones from power on.
    QStringList ports;
    QTRY_VERIFY_WITH_TIMEOUT(!(ports = programPorts()).isEmpty(), 30000);
    const QString wav = rig.path("headphones.wav");
    QProcess rec;
    rec.start(QStringLiteral("jack_rec"),
              QStringList{"-f", wav, "-d", QString::number(recordSeconds)} + ports.mid(0, 2));
    QVERIFY(rec.waitForFinished(60000));

    QVERIFY(program.waitForFinished(startMs));
    err += program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, err.right(3000).constData());
    sim.terminate();
    sim.waitForFinished(5000);

    // The headphones played at the paced rate while the device ran.
    QProcess sox;
    const QString raw = rig.path("headphones-rec.raw");
    sox.start("sox", {wav, "-t", "raw", "-e", "float", "-b", "32", "-c", "2", "-r", "48000", raw});
    QVERIFY(sox.waitForFinished(60000));
    QCOMPARE(sox.exitCode(), 0);
    const qint64 frames = rig.fileSize(raw) / 8;
    QVERIFY2(frames >= (recordSeconds - 1) * 48000, qPrintable(QString::number(frames)));
    // The receiver starts in LSB, so the radio's tone 1 kHz below the
    // centre is heard at 1 kHz: from the third second after power on to the
    // end of the recording it stands well above the rest, in every build.
    const size_t from = static_cast<size_t>(judgedFromSecond) * 48000;
    const std::vector<float> left = rig.leftChannel(raw, from, static_cast<size_t>(frames) - from);
    QVERIFY2(left.size() >= 2 * 48000, qPrintable(QString::number(left.size())));
    // Every 4096-frame piece of the stretch on its own. A cycle the sound
    // server misses (its clients' process threads are not real-time here,
    // and on a loaded machine, or several times slower under
    // AddressSanitizer, the program's can miss a 21 ms cycle) leaves a hole
    // that spoils its piece: such pieces are counted and shown, and at most
    // one in five may fall short.
    QStringList pieces;
    int total = 0, short30 = 0;
    std::vector<double> levels, frequencies;
    for (size_t at = 0; at + 4096 <= left.size(); at += 4096) {
        const std::vector<float> samples(left.begin() + std::ptrdiff_t(at), left.begin() + std::ptrdiff_t(at + 4096));
        const double piece = SoundTestRig::toneOverRestDb(samples, 48000, 1000);
        pieces << QString::number(piece, 'f', 0);
        levels.push_back(piece);
        ++total;
        short30 += piece < 30.0;
        if (piece >= 30.0)
            frequencies.push_back(SoundTestRig::frequency(samples, 48000));
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double level = median(levels);
    // The frequency from the whole pieces (a hole would take crossings away).
    const double hz = median(frequencies);
    qInfo("from second %d on (%.2f s): tone over the rest per piece, dB: %s", judgedFromSecond,
          double(left.size()) / 48000.0, qPrintable(pieces.join(' ')));
    qInfo("median %.1f dB, %d of %d pieces below 30 dB, %.2f Hz", level, short30, total, hz);
    QVERIFY2(level >= 30.0, qPrintable(QString::number(level)));
    QVERIFY2(5 * short30 <= total, qPrintable(QStringLiteral("%1 of %2 pieces below 30 dB").arg(short30).arg(total)));
    QVERIFY2(std::abs(hz - 1000.0) <= 2.0, qPrintable(QString::number(hz)));
}

QTEST_GUILESS_MAIN(TestSoundProgram)
#include "tst_sound_program.moc"
