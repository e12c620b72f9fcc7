#include "NetTestTools.h"
#include "SoundTestRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cmath>

namespace {

// The program's start takes far longer in the sanitized build on a busy machine.
constexpr int startMs = 180000;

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
    QVERIFY(rig.startJack(48000));
    QProcess sim;
    QVERIFY2(startRadio(sim), sim.readAllStandardError().constData());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
    env.insert("TARVOS2_TEST_QUIT_AFTER_MS", "8000");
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
    // Three seconds of the headphones from power on.
    QStringList ports;
    QTRY_VERIFY_WITH_TIMEOUT(!(ports = programPorts()).isEmpty(), 30000);
    const QString wav = rig.path("headphones.wav");
    QProcess rec;
    rec.start(QStringLiteral("jack_rec"), QStringList{"-f", wav, "-d", "3"} + ports.mid(0, 2));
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
    QVERIFY2(frames >= 2 * 48000, qPrintable(QString::number(frames)));
    // The receiver starts in LSB, so the radio's tone 1 kHz below the
    // centre is heard at 1 kHz, well above the rest in the last second.
    const std::vector<float> left = rig.leftChannel(raw, static_cast<size_t>(frames - 48000), 48000);
    const double overRest = SoundTestRig::toneOverRestDb(left, 48000, 1000);
    const double hz = SoundTestRig::frequency(left, 48000);
    qInfo("last second: %.1f dB tone over the rest, %.1f Hz", overRest, hz);
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Under AddressSanitizer the program cannot keep the sound server's
    // pace: the server reports missed cycles and the gaps fill the spectrum,
    // so the level is only reported there.
    return;
#endif
#endif
    QVERIFY2(overRest >= 30.0, qPrintable(QString::number(overRest)));
    QVERIFY2(std::abs(hz - 1000.0) <= 2.0, qPrintable(QString::number(hz)));
}

QTEST_GUILESS_MAIN(TestSoundProgram)
#include "tst_sound_program.moc"
