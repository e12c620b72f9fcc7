#include "ProgramWatch.h"
#include "SoundTestRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QtTest>

class TestLineOutProgram : public QObject
{
    Q_OBJECT
private slots:
    void restoredSoundCardSinkPlays_data();
    void restoredSoundCardSinkPlays();
};

// The program ends by its window's close or by SIGTERM (a logout, a service
// manager): either way it closes as the window's close does, its settings
// saved.
void TestLineOutProgram::restoredSoundCardSinkPlays_data()
{
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("window close") << false;
    QTest::newRow("SIGTERM") << true;
}

void TestLineOutProgram::restoredSoundCardSinkPlays()
{
    QFETCH(bool, bySignal);
    const QString settingsDir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Kestrova/Tarvos2";
    QVERIFY(QDir().mkpath(settingsDir));
    QFile::remove(settingsDir + "/options.ini.back");
    QFile::remove(settingsDir + "/options.ini.back.md5");
    {
        QFile ini(settingsDir + "/options.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[LineOut]\n"
                  "Channel0\\soundcard=@ByteArray(ALSA: headphones)\n"
                  "Channel0\\wavetime=3\n"
                  "Channel0\\soundcard_enable=true\n");
    }
    SoundTestRig rig;
    QVERIFY(rig.prepare());
    const QString played = rig.headphonesFile();
    QFile::remove(played);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    // Under SIGTERM the window's own close comes far too late to matter.
    env.insert("TARVOS2_TEST_QUIT_AFTER_MS", bySignal ? "900000" : "6000");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARVOS2_PROGRAM), QStringList());
    ProgramWatch watch;
    watch.watch(program, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(program, "main window shown", programStartMs), watch.failure());
    if (bySignal) {
        // Once the sink plays, as long as the close by the window lets it.
        QVERIFY2(watch.waitFor(QStringLiteral("the sink to play"),
                               [&] { return rig.fileSize(played) > 48000 * 8 * 6; }, programStepMs),
                 watch.failure());
        program.terminate();
        QVERIFY2(watch.waitForSeam(program, "closing on a signal", programStepMs), watch.failure());
    }
    QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), program, programStepMs), watch.failure());
    const QByteArray err = watch.err(program);
    // A crash shows its own report (a sanitizer's, say) from the end of
    // the program's messages.
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, err.right(6000).constData());
    QVERIFY2(program.exitCode() == 0, err.right(3000).constData());

    // The sink played into its file device (silence: no radio runs).
    QVERIFY2(rig.fileSize(played) > 48000 * 8, err.right(3000).constData());
    QVERIFY(QFileInfo(QFileInfo(QStringLiteral(TARVOS2_PROGRAM)).absolutePath() + "/ffmpeg").isExecutable());

    // The program kept the channel's settings and the sink's state (its
    // save goes to the backup file first), for both of the device's channels.
    QSettings saved(settingsDir + "/options.ini.back", QSettings::IniFormat);
    QCOMPARE(saved.value("LineOut/Channel0/soundcard").toByteArray(), QByteArray("ALSA: headphones"));
    QCOMPARE(saved.value("LineOut/Channel0/wavetime").toUInt(), 3u);
    QCOMPARE(saved.value("LineOut/Channel0/soundcard_enable").toBool(), true);
    QCOMPARE(saved.value("LineOut/Channel1/soundcard_enable").toBool(), false);
    QCOMPARE(saved.value("IqRecorder/format").toInt(), 0);
    QCOMPARE(saved.value("IqRecorder/path").toByteArray(), (QDir::homePath() + "/Tarvos2").toUtf8());
}

QTEST_GUILESS_MAIN(TestLineOutProgram)
#include "tst_lineout_program.moc"
