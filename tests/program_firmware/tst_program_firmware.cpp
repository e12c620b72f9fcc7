// The firmware key file as a user names it: the setting
// FirmwareUpdater/keyFile in the device's group of the program's settings
// file. The real program, from an application folder with the device
// plug-in, powers on against a simulated radio that sits in its
// boot loader, which starts a firmware update at once; the message the update
// ends with tells whether the key file was read.
#include "FileFaults.h"
#include "NetTestTools.h"
#include "ProgramRun.h"
#include "ProgramWatch.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QString keyMessage = QStringLiteral("The firmware key file is not set or not valid.");
const QString imageMessage = QStringLiteral("Can not firmware update for Kalyx2.");

// The simulated radio in its boot loader, as a host of its own at the radio's
// default address behind a private link inside this test's namespace; ready
// once it says so.
bool startRadio(QProcess& sim, ProgramWatch& watch, bool inBoot)
{
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{"--key-file", SIM_RADIO_TEST_KEY, "--address", "0.0.0.0", "--link",
                     "tsth,192.168.16.1/24,tstr,192.168.16.200/24"};
    // In its boot loader, or in its own firmware one minor version behind.
    args << (inBoot ? QStringList{"--boot"} : QStringList{"--version", "72.7"});
    sim.start(QStringLiteral(SIM_RADIO_PROGRAM), args);
    watch.watch(sim, QStringLiteral("the radio"), true);
    return watch.waitForOutput(sim, "READY", helperReadyMs);
}

// Boot-loader commands the radio logged ("REQ ... target=0 cmd=0x.."), in order.
QList<int> bootCommands(const QByteArray& log)
{
    QList<int> codes;
    static const QRegularExpression re(QStringLiteral("^REQ .* target=0 cmd=0x([0-9a-fA-F]+)"));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (m.hasMatch())
            codes << m.captured(1).toInt(nullptr, 16);
    }
    return codes;
}

// The device messages the program printed through its test seam.
QStringList messages(const QByteArray& err)
{
    QStringList out;
    for (const QByteArray& line : err.split('\n'))
        if (line.startsWith("test seam: message "))
            out << QString::fromUtf8(line.mid(int(qstrlen("test seam: message "))));
    return out;
}

const QString noImageMessage = QStringLiteral("This program carries no firmware image to update it with");

// Whether the update ended: with an error message either way, or with the
// word that there is no image to update the radio with.
bool updateEnded(const QByteArray& err)
{
    // An update question ends the wait too: it must not come (checked below).
    for (const QString& m : messages(err))
        if (m.startsWith("Firmware update error!") || m.contains(noImageMessage) || m.contains("Do you want update"))
            return true;
    return false;
}

// Whether the program missed an answer of the radio (at power on, or in the
// update's own questions to the boot loader).
bool unreachable(const QByteArray& err)
{
    for (const QString& m : messages(err))
        if (m.contains("connect to Kalyx2!") || m.contains("did not report its revision"))
            return true;
    return false;
}

// Resolves the radio's link address before the program starts, so its first
// question does not wait for ARP: a datagram to a port nobody listens on,
// until the neighbour entry is there.
bool resolveRadio(QString* why)
{
    QUdpSocket socket;
    QElapsedTimer clock;
    clock.start();
    QString out;
    while (clock.elapsed() < helperReadyMs) {
        socket.writeDatagram("?", 1, QHostAddress(QStringLiteral("192.168.16.200")), 9);
        QTest::qWait(100);
        if (nettest::ip({"neigh", "show", "192.168.16.200"}, &out) && out.contains("lladdr"))
            return true;
    }
    *why = QStringLiteral("the radio's address did not resolve: ") + out;
    return false;
}

// The end of the program's standard error without the offscreen platform's
// notes, for failure reports.
QByteArray errTail(const QByteArray& err)
{
    QByteArray out;
    for (const QByteArray& line : err.split('\n'))
        if (!line.startsWith("This plugin does not support"))
            out += line + '\n';
    return out.right(3000);
}

} // namespace

class TestProgramFirmware : public QObject
{
    Q_OBJECT
private slots:
    void keyFileFromSettings_data();
    void keyFileFromSettings();
};

void TestProgramFirmware::keyFileFromSettings_data()
{
    QTest::addColumn<QString>("keyFile"); // "test key", "none", "short", "fifo", "other group"
    QTest::addColumn<bool>("keysRead");
    QTest::addColumn<bool>("inBoot");  // the radio in its boot loader, or in firmware 72.7
    QTest::addColumn<QString>("reason"); // part of the final message
    // The program carries no image: the run ends before the radio is erased.
    QTest::newRow("valid key file") << "test key" << true << true
                                    << "This program carries no firmware image to update the radio with";
    QTest::newRow("no key file set") << "none" << false << true << "No key file is set (setting Kalyx2/FirmwareUpdater/keyFile).";
    QTest::newRow("key file of 43 words") << "short" << false << true << "43 words instead of 44";
    QTest::newRow("key file is a FIFO") << "fifo" << false << true << "is not a regular file";
    // The setting belongs to the device: outside its group it is not the one.
    QTest::newRow("key outside the device's group") << "other group" << false << true << "No key file is set (setting Kalyx2/FirmwareUpdater/keyFile).";
    // An older firmware and no image: the user is told so, asked nothing,
    // and the radio is neither switched to its boot loader nor erased.
    QTest::newRow("firmware 72.7, no image") << "test key" << false << false << noImageMessage;
}

void TestProgramFirmware::keyFileFromSettings()
{
    QFETCH(QString, keyFile);
    QFETCH(bool, keysRead);
    QFETCH(bool, inBoot);
    QFETCH(QString, reason);
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));

    // An application folder of its own with the device plug-in, the only
    // one an update needs (each further plug-in adds to every start).
    ProgramRun::AppFolder app;
    QVERIFY(app.create(QStringLiteral(TARVOS2_PROGRAM), {QStringLiteral("device/libKalyx2.so")}));
    // A home of its own: the settings file holds the key file's name only.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = home.filePath("config");
    const QString settingsFolder = config + "/Kestrova/Tarvos2";
    QVERIFY(QDir().mkpath(settingsFolder));
    QString keyPath = SIM_RADIO_TEST_KEY;
    if (keyFile == "short") {
        QFile shared(SIM_RADIO_TEST_KEY);
        QVERIFY(shared.open(QIODevice::ReadOnly));
        const QByteArray text = shared.readAll();
        keyPath = home.filePath("short.key");
        QVERIFY(filefaults::writeFile(keyPath, text.left(text.lastIndexOf("0x"))));
    } else if (keyFile == "fifo") {
        keyPath = home.filePath("key.fifo");
        QVERIFY(filefaults::makeFifo(keyPath));
    }
    {
        QSettings settings(settingsFolder + "/options.ini", QSettings::IniFormat);
        if (keyFile == "other group")
            settings.setValue("FirmwareUpdater/keyFile", keyPath);
        else if (keyFile != "none")
            settings.setValue("Kalyx2/FirmwareUpdater/keyFile", keyPath);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    QVERIFY(QDir().mkpath(home.filePath("runtime")));
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
    env.insert("TARVOS2_TEST_MESSAGES", "yes");

    // The boot loader is given 20 ms a question (resent three times): on a
    // loaded machine the program may miss it and report that it cannot
    // connect, which is not what this test is about; then it tries again
    // (three misses in a row were seen with eight sanitized tests at once).
    QByteArray err;
    QByteArray simOut;
    for (int attempt = 0; attempt < 6; ++attempt) {
        QProcess sim;
        ProgramWatch watch;
        QVERIFY2(startRadio(sim, watch, inBoot), watch.failure());
        QVERIFY2(resolveRadio(&why), qPrintable(why));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(app.program(), QStringList());
        watch.watch(program, QStringLiteral("the program"), true);
        // The program's own start (its window, the plug-ins, then the press
        // of the power button a second after) takes minutes in the sanitized
        // build on a loaded machine, so the update's time is counted from
        // the press.
        QVERIFY2(watch.waitForSeam(program, "power on", programStartMs), watch.failure());
        // The update ends with an error message either way: without keys at
        // once, with them when the image is not found (the program has none).
        const auto ended = [&] { return updateEnded(watch.err(program)) || unreachable(watch.err(program)); };
        QVERIFY2(watch.waitFor(QStringLiteral("the end of the update (\"Firmware update error!\")"), ended,
                               programStepMs),
                 watch.failure());
        program.terminate();
        if (!program.waitForFinished(programStepMs))
            program.kill();
        program.waitForFinished(5000);
        watch.take();
        sim.write("quit\n");
        if (!sim.waitForFinished(5000))
            sim.kill();
        sim.waitForFinished(5000);
        watch.take();
        err = watch.err(program);
        simOut = watch.out(sim);
        if (!unreachable(err))
            break;
        qInfo("attempt %d did not reach the radio in time", attempt + 1);
    }

    const QStringList shown = messages(err);
    QVERIFY2(err.contains("test seam: power on"), errTail(err).constData());
    QVERIFY2(updateEnded(err), errTail(err).constData());
    // The radio in its own firmware goes on starting after the word, and
    // may say more; the boot loader's run ends with its reason.
    const QString last = inBoot ? shown.last() : shown.filter(reason).value(0);
    QVERIFY2(last.contains(reason), qPrintable(shown.join(" / ")));
    const QList<int> boot = bootCommands(simOut);
    QVERIFY2(!err.contains("Do you want update"), errTail(err).constData());
    if (!inBoot) {
        // Told at the power-on; nothing went to the boot loader.
        QVERIFY2(!boot.contains(0x01) && !boot.contains(0x02), simOut.right(2000).constData());
        QVERIFY2(!simOut.contains("target=1 cmd=0x1c"), simOut.right(2000).constData());
    } else if (keysRead) {
        // Past the key check, yet the flash was not erased: there is no
        // image, and the key message never came.
        QVERIFY2(!err.contains(keyMessage.toUtf8()), errTail(err).constData());
        QVERIFY2(last.contains(imageMessage), qPrintable(last));
        QVERIFY2(!boot.contains(0x01), simOut.right(2000).constData()); // never erased
        QVERIFY2(!boot.contains(0x02), simOut.right(2000).constData()); // nothing written
    } else {
        QVERIFY2(last.contains(keyMessage), qPrintable(last));
        if (keyFile != "none" && keyFile != "other group")
            QVERIFY2(last.contains(keyPath), qPrintable(last));
        QVERIFY2(!boot.contains(0x01), simOut.right(2000).constData()); // never erased
        QVERIFY2(!boot.contains(0x02), simOut.right(2000).constData()); // nothing written
    }
}

NETTEST_MAIN(TestProgramFirmware)
#include "tst_program_firmware.moc"
