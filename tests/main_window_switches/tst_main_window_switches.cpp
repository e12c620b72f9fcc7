// The main window's tool-bar switches as a user works them, against a test
// application folder with two fake device plug-ins of two receivers each:
// "Fake A" has a band scope and logs the band-scope commands it is given,
// "Fake C" has none. Under xvfb: the windows hold OpenGL views.

#include "Common.h"
#include "DeviceControl.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "KeySequence.h"
#include "ManagerLanguages.h"
#include "ManagerLoader.h"
#include "PanBandScope.h"
#include "SMeter.h"
#include "SettingsBackup.h"
#include "Tarvos2.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"
#include "tarvMainWindow.h"
#include "tarvReceiverWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

template <typename T>
T* child(QObject& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

// The messages of one command id the window's bus sends, each as
// "arg,arg,...".
class BusRecorder : public QObject
{
public:
    explicit BusRecorder(tarvCommand* bus)
    {
        connect(bus, &tarvCommand::sCommand, this, [this](const QVariant& v) { messages << v.toList(); });
    }
    QStringList of(int id) const
    {
        QStringList out;
        for (const QVariantList& m : messages) {
            if (m.value(0).toInt() != id)
                continue;
            QStringList values;
            for (int i = 1; i < m.size(); ++i)
                values << m.at(i).toString();
            out << values.join(',');
        }
        return out;
    }
    QList<QVariantList> messages;
};

// The fake devices' calls of one kind, in order ("A:setBandScope(1,...)").
QStringList hostsLog(const QString& prefix)
{
    QStringList out;
    for (const QString& entry : QCoreApplication::instance()->property("hostsLog").toStringList()) {
        if (entry.startsWith(prefix))
            out << entry;
    }
    return out;
}

void clearHostsLog()
{
    QCoreApplication::instance()->setProperty("hostsLog", QStringList());
}

int deviceIndex(tarvMainWindow& window, const QString& name)
{
    return window.deviceControl()->devices().indexOf(name);
}

void useDevice(tarvMainWindow& window, const QString& name)
{
    const int index = deviceIndex(window, name);
    if (window.deviceControl()->currentDevice() != index)
        window.deviceControl()->setDevice(index);
}

// The monitor menu's "Save drive by band and mode." and the volume menu's
// "Don't save drive by band and mode".
QCheckBox* saveDriveBox(tarvMainWindow& window)
{
    for (QCheckBox* box : child<QMenu>(window, "MenuMonitor")->findChildren<QCheckBox*>("CheckBoxMonSsbVac")) {
        if (box->text() == QLatin1String("Save drive by band and mode."))
            return box;
    }
    return nullptr;
}

// The volume menu's panel belongs to its menu, not to the window; one
// window lives at a time here.
QCheckBox* dontSaveDriveBox()
{
    QCheckBox* found = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* box = qobject_cast<QCheckBox*>(widget);
        if (box && box->text() == QLatin1String("Don't save drive by band and mode")) {
            if (found)
                return nullptr;
            found = box;
        }
    }
    return found;
}

TarvSlider* driveSlider(tarvReceiverWindow* window)
{
    return window ? window->findChild<TarvSlider*>(QStringLiteral("SliderDrive")) : nullptr;
}

} // namespace

class tst_main_window_switches : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void bandScopeWhileTheRadioRuns_data();
    void bandScopeWhileTheRadioRuns();
    void bandScopeFollowsTheDevice();
    void driveSyncOnAtFirstStart();
    void saveDriveBoxesAgree_data();
    void saveDriveBoxesAgree();
    void syncedDriveMovesTheOtherWindow();
    void syncDriveKeptInTheSettings();
    void secondReceiverToolTips();
    void languageSwitchReachesTheBus();
    void minimisedWindowRestsTheReceiveSpectra();
    void minimisedWindowRestsTheSMeter();
    void minimisedWindowRestsTheStatusTick();
};

void tst_main_window_switches::init()
{
    QDir(Common::settingsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(Common::settingsPath()));
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
}

void tst_main_window_switches::bandScopeWhileTheRadioRuns_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    QTest::newRow("BS clicked, BS clicked") << "click" << "click";
    QTest::newRow("shortcut, dock closed") << "shortcut" << "dock";
    QTest::newRow("hub's switch both ways") << "hub" << "hub";
}

// Powered on, then BS: the dock shows, the device is told to send band-scope
// frames (on the bus and at the device), the hub's flag follows; off the same
// way back. One command per switch, however it was switched.
void tst_main_window_switches::bandScopeWhileTheRadioRuns()
{
    QFETCH(QString, on);
    QFETCH(QString, off);
    tarvMainWindow window;
    useDevice(window, "Fake A");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* power = child<QPushButton>(window, "ButtonPower");
    auto* bs = child<QPushButton>(window, "ButtonBandScope");
    auto* dock = child<TarvDockWidget>(window, "DockBandScope");
    DeviceManagerAbstract* hub = window.managerLoader()->getManager();
    QVERIFY(power && bs && dock && hub);
    QTRY_VERIFY_WITH_TIMEOUT(bs->isVisible(), 10000);
    QTest::mouseClick(power, Qt::LeftButton);
    QVERIFY(power->isChecked());
    QVERIFY(!bs->isChecked() && !dock->isVisible() && !hub->bandScope());

    PanBandScope* view = window.bandScope()->view();
    const QString where = QStringLiteral("%1,%2").arg(-view->ddsCurrent() / 10).arg(view->decimation());
    BusRecorder bus(window.command());
    QSignalSpy flag(hub, &DeviceManagerAbstract::bandScopeChanged);
    clearHostsLog();
    const auto doSwitch = [&](const QString& how) {
        if (how == "click")
            QTest::mouseClick(bs, Qt::LeftButton);
        else if (how == "shortcut")
            KeySequence::instance()->execute(3);
        else if (how == "hub")
            emit hub->bandScopeSw();
        else
            dock->close();
    };

    doSwitch(on);
    QVERIFY(bs->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(dock->isVisible(), 10000);
    QCOMPARE(bus.of(14), QStringList{"true," + where});
    QCOMPARE(hostsLog("A:setBandScope"), QStringList{"A:setBandScope(1," + where + ")"});
    QVERIFY(hub->bandScope());
    QCOMPARE(flag.size(), 1);
    QCOMPARE(flag.first().value(0).toBool(), true);

    doSwitch(off);
    QVERIFY(!bs->isChecked());
    QVERIFY(!dock->isVisible());
    QCOMPARE(bus.of(14), (QStringList{"true," + where, "false," + where}));
    QCOMPARE(hostsLog("A:setBandScope"),
             (QStringList{"A:setBandScope(1," + where + ")", "A:setBandScope(0," + where + ")"}));
    QVERIFY(!hub->bandScope());
    QCOMPARE(flag.size(), 2);
    QCOMPARE(flag.last().value(0).toBool(), false);
    power->setChecked(false);
}

// A device without a band scope hides BS, and the hub's switch then moves no
// dock and tells no device; back on the first device BS works once per
// switch again (the link is made once, not once per device switch).
void tst_main_window_switches::bandScopeFollowsTheDevice()
{
    tarvMainWindow window;
    useDevice(window, "Fake A");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* bs = child<QPushButton>(window, "ButtonBandScope");
    auto* dock = child<TarvDockWidget>(window, "DockBandScope");
    DeviceManagerAbstract* hub = window.managerLoader()->getManager();

    useDevice(window, "Fake C");
    QVERIFY(bs->isHidden());
    BusRecorder bus(window.command());
    emit hub->bandScopeSw();
    QVERIFY(bs->isChecked());
    QVERIFY(hub->bandScope());
    QVERIFY(!dock->isVisible());
    QVERIFY(bus.of(14).isEmpty());
    emit hub->bandScopeSw();
    QVERIFY(!bs->isChecked());

    useDevice(window, "Fake A");
    useDevice(window, "Fake C");
    useDevice(window, "Fake A");
    QTRY_VERIFY_WITH_TIMEOUT(bs->isVisible(), 10000);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BusRecorder again(window.command());
    QTest::mouseClick(bs, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dock->isVisible(), 10000);
    QCOMPARE(again.of(14).size(), 1);
    QVERIFY(again.of(14).first().startsWith("true,"));
    QTest::mouseClick(bs, Qt::LeftButton);
    QVERIFY(!dock->isVisible());
    QCOMPARE(again.of(14).size(), 2);
    QVERIFY(again.of(14).last().startsWith("false,"));
}

// A first start synchronises the drives, whatever the drive control held
// before, and the two boxes say so each in its own words.
void tst_main_window_switches::driveSyncOnAtFirstStart()
{
    DriveControl::instance()->setSync(false);
    tarvMainWindow window;
    QVERIFY(DriveControl::instance()->sync());
    QCheckBox* save = saveDriveBox(window);
    QCheckBox* dontSave = dontSaveDriveBox();
    QVERIFY(save && dontSave);
    QVERIFY(!save->isChecked());
    QVERIFY(dontSave->isChecked());
}

void tst_main_window_switches::saveDriveBoxesAgree_data()
{
    QTest::addColumn<bool>("fromVolumeMenu");
    QTest::newRow("the monitor menu's box") << false;
    QTest::newRow("the volume menu's box") << true;
}

// Either box switches the other the opposite way and the drive control's
// synchronisation with it: saving per band and mode means no sync.
void tst_main_window_switches::saveDriveBoxesAgree()
{
    QFETCH(bool, fromVolumeMenu);
    tarvMainWindow window;
    QCheckBox* save = saveDriveBox(window);
    QCheckBox* dontSave = dontSaveDriveBox();
    QVERIFY(save && dontSave);
    QSignalSpy sync(DriveControl::instance(), &DriveControl::syncChanged);
    QCheckBox* clicked = fromVolumeMenu ? dontSave : save;

    clicked->click();
    QVERIFY(save->isChecked());
    QVERIFY(!dontSave->isChecked());
    QVERIFY(!DriveControl::instance()->sync());
    QCOMPARE(sync.size(), 1);

    clicked->click();
    QVERIFY(!save->isChecked());
    QVERIFY(dontSave->isChecked());
    QVERIFY(DriveControl::instance()->sync());
    QCOMPARE(sync.size(), 2);
}

// With the drives synchronised (the first start's default), a drive set in
// either window is the other's too.
void tst_main_window_switches::syncedDriveMovesTheOtherWindow()
{
    tarvMainWindow window;
    QCOMPARE(window.receiverWindows().size(), 2);
    TarvSlider* first = driveSlider(window.receiverWindows().at(0));
    TarvSlider* second = driveSlider(window.receiverWindows().at(1));
    QVERIFY(first && second);
    QVERIFY(DriveControl::instance()->sync());
    const int start = first->value();
    first->setValue(start == 37 ? 38 : 37);
    QCOMPARE(second->value(), first->value());
    second->setValue(first->value() == 61 ? 62 : 61);
    QCOMPARE(first->value(), second->value());
}

// "SyncDrive" is written as the save box's opposite and read back, also
// when the box does not change on reading.
void tst_main_window_switches::syncDriveKeptInTheSettings()
{
    {
        tarvMainWindow window;
        saveDriveBox(window)->click();
        QVERIFY(window.writeSettings());
        QSettings file(SettingsBackup::instance()->settingsFile(), QSettings::IniFormat);
        const QString device = window.deviceControl()->devices().value(window.deviceControl()->currentDevice());
        QCOMPARE(file.value(device + "/MainWindow/SyncDrive").toString(), QStringLiteral("false"));
    }
    DriveControl::instance()->setSync(true);
    tarvMainWindow window;
    QVERIFY(saveDriveBox(window)->isChecked());
    QVERIFY(!dontSaveDriveBox()->isChecked());
    QVERIFY(!DriveControl::instance()->sync());
}

void tst_main_window_switches::secondReceiverToolTips()
{
    tarvMainWindow window;
    QCOMPARE(child<QPushButton>(window, "ButtonRx2Enabled")->toolTip(), QStringLiteral("On/Off Second Receiver"));
    QCOMPARE(child<QPushButton>(window, "ButtonRx2Menu")->toolTip(), QStringLiteral("Second Receiver's display options"));
    QCOMPARE(child<QPushButton>(window, "ButtonRx2Enabled")->text(), QStringLiteral("RX2"));
}

// A language switch goes on to the device side once, as the bus's
// "appRetranslate" (id 168), and leaves the texts in place.
void tst_main_window_switches::languageSwitchReachesTheBus()
{
    tarvMainWindow window;
    BusRecorder bus(window.command());
    emit ManagerLanguages::instance()->retranslate();
    QCOMPARE(bus.of(168), QStringList{QString()});
    QCOMPARE(child<QPushButton>(window, "ButtonRx2Menu")->toolTip(), QStringLiteral("Second Receiver's display options"));
    QCOMPARE(child<QPushButton>(window, "ButtonBandScope")->toolTip(), QStringLiteral("On/Off wide Band Scope"));
    emit ManagerLanguages::instance()->retranslate();
    QCOMPARE(bus.of(168).size(), 2);
}

// Minimised, the main window shows no receive panorama: the device in use
// is told once to make no receive spectra, and told again as soon as the
// window is shown normal or maximised; a change between shown states tells
// it nothing.
void tst_main_window_switches::minimisedWindowRestsTheReceiveSpectra()
{
    tarvMainWindow window;
    useDevice(window, "Fake A");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* power = child<QPushButton>(window, "ButtonPower");
    QVERIFY(power);
    QTest::mouseClick(power, Qt::LeftButton);
    QVERIFY(power->isChecked());
    QVERIFY(window.deviceControl()->receiveSpectraShown());
    clearHostsLog();

    window.showMinimized();
    QVERIFY(window.isMinimized());
    QCOMPARE(hostsLog("A:setReceiveSpectra"), QStringList{"A:setReceiveSpectraShown(0)"});
    QVERIFY(!window.deviceControl()->receiveSpectraShown());

    window.showNormal();
    QCOMPARE(hostsLog("A:setReceiveSpectra"),
             (QStringList{"A:setReceiveSpectraShown(0)", "A:setReceiveSpectraShown(1)"}));
    QVERIFY(window.deviceControl()->receiveSpectraShown());
    window.showMaximized();
    QCOMPARE(hostsLog("A:setReceiveSpectra").size(), 2);

    window.showMinimized();
    window.showMaximized();
    QCOMPARE(hostsLog("A:setReceiveSpectra"),
             (QStringList{"A:setReceiveSpectraShown(0)", "A:setReceiveSpectraShown(1)", "A:setReceiveSpectraShown(0)",
                          "A:setReceiveSpectraShown(1)"}));
    power->setChecked(false);
}

// Counts the timer and paint events that reach a widget.
struct WidgetWakes : QObject
{
    int timers = 0;
    int paints = 0;
    explicit WidgetWakes(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++timers;
        else if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Minimised, the main window's receive S-meter runs no repaint tick while
// the receiver's reports keep coming; what outside programs read of them
// (the state hub's S-meter reading: CAT, TCI, the panels) goes on as
// before. Shown again, the meter repaints at once.
void tst_main_window_switches::minimisedWindowRestsTheSMeter()
{
    tarvMainWindow window;
    useDevice(window, "Fake A");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.receiverWindows().isEmpty());
    tarvReceiverWindow* rx = window.receiverWindows().at(0);
    SMeter* meter = rx->smeter();
    QVERIFY(meter);
    DeviceManagerAbstract* hub = window.managerLoader()->getManager();
    QVERIFY(hub);
    // Shown, a report repaints the meter through its tick.
    WidgetWakes wakes(meter);
    rx->setDbmMeter(rx->trx(), 0, -90.0);
    QTRY_VERIFY_WITH_TIMEOUT(wakes.paints >= 1 && wakes.timers >= 1, 10000);
    QCOMPARE(hub->sensorSMeter(rx->trx(), 0), -90.0);
    // The receiver window's timed steps after reading its settings (the
    // squelch switch among them, which redraws the meter) have run.
    QTRY_VERIFY_WITH_TIMEOUT(rx->readSteps().value(1100) == 0, 20000);

    window.showMinimized();
    QVERIFY(window.isMinimized());
    // What was under way as it was minimised (a repaint already asked for,
    // a tick already due) may still reach the meter on a loaded machine:
    // wait for 100 ms without either, up to 10 s.
    QElapsedTimer settling;
    settling.start();
    do {
        wakes.timers = wakes.paints = 0;
        QTest::qWait(100);
    } while ((wakes.timers != 0 || wakes.paints != 0) && settling.elapsed() < 10000);
    wakes.timers = wakes.paints = 0;
    for (int i = 0; i < 20; ++i) {
        const double dBm = -80.0 + i;
        rx->setDbmMeter(rx->trx(), 0, dBm);
        QCOMPARE(hub->sensorSMeter(rx->trx(), 0), dBm);
        QCOMPARE(meter->dbmReading(), float(dBm));
        QTest::qWait(20);
    }
    QTest::qWait(100);
    QCOMPARE(wakes.timers, 0);
    QCOMPARE(wakes.paints, 0);

    window.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(wakes.paints >= 1, 10000);
    QCOMPARE(wakes.timers, 0);
}

// Minimised, the status bar's clock and processor load cannot be seen: the
// window's own 500 ms tick rests (no timer event reaches it), and shown
// again the clock is brought up to date at once and the tick goes on.
void tst_main_window_switches::minimisedWindowRestsTheStatusTick()
{
    tarvMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetWakes wakes(&window);
    QTRY_VERIFY_WITH_TIMEOUT(wakes.timers >= 2, 10000); // shown: it ticks

    window.showMinimized();
    QVERIFY(window.isMinimized());
    QTest::qWait(50);
    wakes.timers = 0;
    QTest::qWait(1200); // more than two ticks
    QCOMPARE(wakes.timers, 0);

    // A stale clock text, to see that showing the window renews it.
    QLabel* clock = nullptr;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral(" UTC")))
            clock = label;
    QVERIFY(clock);
    clock->setText(QStringLiteral("stale"));
    window.showNormal();
    QVERIFY2(clock->text().contains(QStringLiteral(" UTC")), qPrintable(clock->text()));
    QTRY_VERIFY_WITH_TIMEOUT(wakes.timers >= 1, 10000);
}

QTEST_MAIN(tst_main_window_switches)
#include "tst_main_window_switches.moc"
