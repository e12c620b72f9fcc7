/*
 * Builds a whole main window around plug-ins that record their calls, and checks that power,
 * commands, reports and settings travel between the window, its device host and its loaders. The
 * recordings gather as a string list in an application property, and takeLog hands them over and
 * empties the list, so a test calls it just before the action it measures. A panel's message is
 * sent on the panel's bus and awaited on the device host's bus, while a device report is awaited
 * on the window's bus. init clears the stored settings before each test, so a restart has to be
 * played inside one test.
 */
#include "CatLoader.h"
#include "Common.h"
#include "CwKeyControl.h"
#include "DeviceAbstract.h"
#include "DeviceControl.h"
#include "PultexAbstract.h"
#include "PultexLoader.h"
#include "SettingsBackup.h"
#include "Tarvos2.h"
#include "tarvCommand.h"
#include "tarvMainWindow.h"
#include "tarvOptions.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QStringList takeLog()
{
    // The read and the reset belong together: two calls in a row split the recording into what
    // came before and after an action. The property sits on the application object, so entries
    // outlive the window that caused them.
    const QStringList log = qApp->property("hostsLog").toStringList();
    qApp->setProperty("hostsLog", QStringList());
    return log;
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as empty. In the checksum comparison that still fails,
    // since the MD5 of empty data is 16 bytes long and not empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QPushButton* powerButton(tarvMainWindow& window)
{
    return window.findChild<QPushButton*>(QStringLiteral("ButtonPower"));
}

QComboBox* chooser(tarvMainWindow& window)
{
    return window.deviceControl()->findChild<QComboBox*>(QStringLiteral("DeviceControl::ComboBoxDevice"));
}

DeviceAbstract* device(tarvMainWindow& window)
{
    // value(0) gives a null pointer for an empty device list, where at(0) would assert.
    return window.deviceControl()->deviceList().value(0);
}

using PanelSend = std::function<void(tarvCommand&)>;

} // namespace

class tst_hosts_window : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void powerOnAndOff();
    void failedOpenReleasesThePower();
    void panelCommandsReachTheDeviceHost_data();
    void panelCommandsReachTheDeviceHost();
    void deviceReportArrivesOnTheWindowBus();
    void everyBusHoldsTheKeyDistributor();
    void settingsSurviveARestart();
};

void tst_hosts_window::init()
{
    // removeRecursively deletes the directory itself too, so it has to be made again before a
    // window can store anything there.
    QDir(Common::settingsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(Common::settingsPath()));
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
    // Windows of the previous test log their teardown after that test's last takeLog; this drops
    // those entries.
    takeLog();
}

void tst_hosts_window::powerOnAndOff()
{
    tarvMainWindow window;
    window.show();
    QPushButton* power = powerButton(window);
    QVERIFY(power && power->isEnabled());
    // Construction and show have logged calls of their own, which must not count as part of
    // switching on.
    takeLog();
    QTest::mouseClick(power, Qt::LeftButton);
    QVERIFY(power->isChecked());
    // Opened and started, then the window's volume and monitor state.
    // Between them every transceiver window pushes its state.
    const QStringList on = takeLog();
    // The first four calls and the last one are fixed in place; for the two setVolume calls
    // checked below just their presence counts.
    QCOMPARE(on.mid(0, 4), QStringList({"W:open", "W:start", "W:setMainVolume(0)", "W:setMonEnable(0)"}));
    QCOMPARE(on.value(on.size() - 1), QStringLiteral("W:getAvalibleFunctions"));
    QVERIFY(on.contains(QStringLiteral("W:setVolume(0,0,0)")));
    QVERIFY(on.contains(QStringLiteral("W:setVolume(1,0,0)")));
    QVERIFY(!chooser(window)->isEnabled());

    QTest::mouseClick(power, Qt::LeftButton);
    QVERIFY(!power->isChecked());
    QCOMPARE(takeLog(), QStringList({"W:stop", "W:close"}));
    QVERIFY(chooser(window)->isEnabled());
}

void tst_hosts_window::failedOpenReleasesThePower()
{
    tarvMainWindow window;
    window.show();
    // The property goes onto the live device object, so it has to be set after the window is built
    // and before the click that opens the device.
    device(window)->setProperty("openResult", false);
    takeLog();
    QTest::mouseClick(powerButton(window), Qt::LeftButton);
    // Nothing is started after the failed open, and the button is released.
    QCOMPARE(takeLog(), QStringList{"W:open"});
    QVERIFY(!powerButton(window)->isChecked());
    QVERIFY(chooser(window)->isEnabled());
    // A device closing itself releases the button as well.
    device(window)->setProperty("openResult", true);
    QTest::mouseClick(powerButton(window), Qt::LeftButton);
    QVERIFY(powerButton(window)->isChecked());
    // Emitted without a click, so the button can only be released through the window's reaction to
    // the signal.
    emit device(window)->devClosed();
    QVERIFY(!powerButton(window)->isChecked());
}

void tst_hosts_window::panelCommandsReachTheDeviceHost_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("args");
    // The first value is the index into the list of senders in the test function, so rows and
    // senders must keep the same order. The signal is a SIGNAL() string because the spy is built
    // from it at run time.
    QTest::newRow("trxMode (6)") << 0 << QByteArray(SIGNAL(sTrxMode(uint,uint,bool))) << QVariantList{0u, 2u, true};
    QTest::newRow("tonMode (7)") << 1 << QByteArray(SIGNAL(sTonMode(uint,uint,bool))) << QVariantList{1u, 2u, false};
    QTest::newRow("txKeyer (94)") << 2 << QByteArray(SIGNAL(sTxKeyer(uint,uint,bool,bool)))
                                  << QVariantList{0u, 5u, true, false};
}

void tst_hosts_window::panelCommandsReachTheDeviceHost()
{
    static const QList<PanelSend> sends = {
        [](tarvCommand& b) { b.trxMode(0, 2, true); },
        [](tarvCommand& b) { b.tonMode(1, 2, false); },
        [](tarvCommand& b) { b.txKeyer(0, 5, true, false); },
    };
    QFETCH(int, row);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, args);
    tarvMainWindow window;
    QSignalSpy arrived(window.deviceControl()->bus(), signal.constData());
    // A spy on a misspelt signature connects to nothing and would just count zero; this tells that
    // case from a message that got lost.
    QVERIFY(arrived.isValid());
    QCOMPARE(window.pultexLoader()->plugins().size(), 1);
    sends.at(row)(*window.pultexLoader()->plugins().first()->getCmd());
    // Exactly one arrival also rules out a message delivered twice over two paths between the
    // buses.
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(arrived.first(), args);
}

void tst_hosts_window::deviceReportArrivesOnTheWindowBus()
{
    tarvMainWindow window;
    QSignalSpy drive(window.command(), &tarvCommand::sTxDrive);
    QSignalSpy meter(window.command(), &tarvCommand::sMeterSwr);
    // The device is not switched on here: its reports reach the window's bus without an open.
    emit device(window)->txDrive(0, 77);
    emit device(window)->swrMeter(0, 0, 1.5);
    QCOMPARE(drive.count(), 1);
    QCOMPARE(drive.first(), QVariantList({0u, 77u}));
    QCOMPARE(meter.count(), 1);
    QCOMPARE(meter.first(), QVariantList({0u, 0u, 1.5}));
    // And the window's bus reaches the device.
    takeLog();
    window.command()->rxOscFreq(0, 7074000.0);
    QCOMPARE(takeLog(), QStringList{"W:setRxFreq(0,7074000.000)"});
}

void tst_hosts_window::everyBusHoldsTheKeyDistributor()
{
    tarvMainWindow window;
    CwKeyControlAbstract* key = CwKeyControl::instance();
    QCOMPARE(window.command()->objectName(), QStringLiteral("MainWindowCommand"));
    QCOMPARE(window.command()->cwKeyControl(), key);
    QCOMPARE(window.deviceControl()->bus()->cwKeyControl(), key);
    QCOMPARE(window.pultexLoader()->getCmd()->cwKeyControl(), key);
    QCOMPARE(window.pultexLoader()->plugins().first()->getCmd()->cwKeyControl(), key);
    // No CAT plug-in is bound: the page is there, empty, and nothing fails.
    QVERIFY(window.catLoader()->plugins().isEmpty());
    // The hosts are pages of the options dialog.
    for (QWidget* page : {static_cast<QWidget*>(window.deviceControl()), static_cast<QWidget*>(window.catLoader()),
                          static_cast<QWidget*>(window.pultexLoader())})
        QVERIFY(window.optionsDialog()->isAncestorOf(page));
}

void tst_hosts_window::settingsSurviveARestart()
{
    const QString work = Common::settingsPath() + "/options.ini.back";
    {
        tarvMainWindow window;
        window.show();
        device(window)->setProperty("storedValue", QStringLiteral("7100"));
        // The file is checked while the window still exists, so the saving has to happen on close
        // and not in the destructor.
        window.close();
        // The checksum file holds the 16 raw bytes of the digest, not its hexadecimal text.
        QCOMPARE(readAll(work + ".md5"), QCryptographicHash::hash(readAll(work), QCryptographicHash::Md5));
        QSettings saved(work, QSettings::IniFormat);
        QCOMPARE(saved.value("Devices/currentDevice").toInt(), 0);
        QCOMPARE(saved.value("Fake W/FakeDevice/value").toString(), QStringLiteral("7100"));
        // From here to the end of the block just the window's destruction is recorded.
        takeLog();
    }
    const QStringList teardown = takeLog();
    // The panel is deinitialised (twice) and the device too, before deletion.
    QVERIFY(teardown.indexOf("WP:deinit") < teardown.indexOf("W:deinit"));
    QVERIFY(teardown.indexOf("W:deinit") < teardown.indexOf("W:deleted"));
    QVERIFY(teardown.indexOf("W:deleted") < teardown.indexOf("WM:deleted"));

    // The second window is never shown: reading the settings back is part of its construction.
    tarvMainWindow again;
    QVERIFY(takeLog().contains("W:readSettings(7100)"));
    QCOMPARE(device(again)->property("storedValue").toString(), QStringLiteral("7100"));
}

QTEST_MAIN(tst_hosts_window)
#include "tst_hosts_window.moc"
