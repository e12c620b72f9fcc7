// The main window's links with the keyboard shortcuts (pressed as keys), the
// CW parameter synchroniser, the panel knobs, the
// keypad and the CW-Skimmer link, the key, knob and shortcut settings in the
// program's settings file (read back by Python's configparser), and the
// preamplifier step the first
// transceiver window remembers, against a test application folder with two
// fake device plug-ins (two receivers each). Under xvfb: the windows hold
// OpenGL views.

#include "Common.h"
#include "CwCoreProcessor.h"
#include "CwSync.h"
#include "DeviceControl.h"
#include "DeviceManagerAbstract.h"
#include "KeyControl.h"
#include "KeySequence.h"
#include "KnobControl.h"
#include "LineOutChannel.h"
#include "LineOutManager.h"
#include "ManagerLoader.h"
#include "PultexLoader.h"
#include "SettingsBackup.h"
#include "SkimmerControl.h"
#include "SoundOut.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "TestFunctions.h"
#include "tarvCommand.h"
#include "tarvMainWindow.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QKeySequenceEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSlider>
#include <QTabWidget>
#include "IniKeys.h"

#include <QtTest>

#include <algorithm>

namespace {

template <typename T>
T* child(QObject& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

// The ids and first arguments of what the window's bus sends, as "id:arg".
class BusRecorder : public QObject
{
public:
    explicit BusRecorder(tarvCommand* bus)
    {
        connect(bus, &tarvCommand::sCommand, this, [this](const QVariant& v) {
            const QVariantList m = v.toList();
            messages << QStringLiteral("%1:%2").arg(m.value(0).toInt()).arg(m.value(1).toString());
        });
    }
    QStringList messages;
};

// Two transceivers tuning anywhere from 0 to 60 MHz (the fake plug-ins
// offer no tuning range).
void useWideDevice(tarvMainWindow& window, TestFunctions& device)
{
    device.receivers = 2;
    device.transmitters = 1;
    DeviceFunctionsAbstract::GlobalBand general;
    general.begin = 0;
    general.end = 60000000;
    device.ranges = {general};
    window.loadSettings(&device, false);
    // Refitting hides the window; a user sees it again.
    window.show();
}

// The key, knob and shortcut state the settings keep.
struct KeyState
{
    bool enabled;
    QString combination; // of shortcut id 0, portable text
    int step;
    bool swapDI;

    static KeyState now()
    {
        KeySequence* keys = KeySequence::instance();
        return {keys->findChild<QCheckBox*>(QStringLiteral("chbEnable"))->isChecked(),
                keys->editor(0)->keySequence().toString(QKeySequence::PortableText),
                KnobControl::instance()->currentStepId(), KeyControl::instance()->swapDI()};
    }
    void apply() const
    {
        KeySequence* keys = KeySequence::instance();
        keys->findChild<QCheckBox*>(QStringLiteral("chbEnable"))->setChecked(enabled);
        keys->editor(0)->setKeySequence(QKeySequence::fromString(combination, QKeySequence::PortableText));
        KnobControl::instance()->setCurrentStepId(step);
        KeyControl::instance()->setSwapDI(swapDI);
    }
    QString text() const
    {
        return QStringLiteral("%1 [%2] %3 %4").arg(enabled).arg(combination).arg(step).arg(swapDI);
    }
};

// How many connections a signal of an object has (QObject keeps the count
// to its own class and subclasses).
struct ConnectionCount : QObject
{
    using QObject::receivers;
};
int connectionsOf(const QObject* object, const char* signal)
{
    int (QObject::*count)(const char*) const = &ConnectionCount::receivers;
    return (object->*count)(signal);
}

} // namespace

class tst_main_window_keys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void shortcutsAskTheWindow_data();
    void shortcutsAskTheWindow();
    void shortcutKeysInTheWindow();
    void cwSpeedReachesEveryPartyOnce();
    void keySettingsInTheFile_data();
    void keySettingsInTheFile();
    void knobsMoveTheSliders_data();
    void knobsMoveTheSliders();
    void preampRememberedByTheFirstWindow_data();
    void preampRememberedByTheFirstWindow();
    void keypadTunesTheFirstWindow_data();
    void keypadTunesTheFirstWindow();
    void skimmerFollowsTheDevice();
    void skimmerRetunesThroughTheHub();
    void skimmerOnTheDeviceHostsBus();
};

void tst_main_window_keys::initTestCase()
{
    qputenv("TARVOS2_TEST_PRINT_MESSAGES", "1");
}

void tst_main_window_keys::init()
{
    QDir(Common::settingsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(Common::settingsPath()));
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
}

void tst_main_window_keys::shortcutsAskTheWindow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("scopeShown");
    QTest::newRow("start software") << 0 << false;
    QTest::newRow("options") << 1 << false;
    QTest::newRow("RX2") << 2 << false;
    // The fake device has no band scope, so its button is hidden: the
    // shortcut leaves it alone.
    QTest::newRow("band scope, none there") << 3 << false;
    QTest::newRow("band scope") << 3 << true;
    QTest::newRow("memory panel") << 4 << false;
}

void tst_main_window_keys::shortcutsAskTheWindow()
{
    QFETCH(int, id);
    QFETCH(bool, scopeShown);
    tarvMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* power = child<QPushButton>(window, "ButtonPower");
    auto* rx2 = child<QPushButton>(window, "ButtonRx2Enabled");
    auto* scope = child<QPushButton>(window, "ButtonBandScope");
    auto* memory = child<QPushButton>(window, "ButtonMemory");
    QTRY_VERIFY_WITH_TIMEOUT(rx2->isVisible(), 10000);
    scope->setVisible(scopeShown);
    QVERIFY(!power->isChecked() && !rx2->isChecked() && !memory->isChecked() && !scope->isChecked());
    QVERIFY(!window.optionsDialog()->isVisible());
    BusRecorder bus(window.command());

    KeySequence::instance()->execute(id);

    // Exactly the one control the shortcut names changed.
    QCOMPARE(power->isChecked(), id == 0);
    QCOMPARE(window.optionsDialog()->isVisible(), id == 1);
    QCOMPARE(rx2->isChecked(), id == 2);
    QCOMPARE(scope->isChecked(), id == 3 && scopeShown);
    QCOMPARE(memory->isChecked(), id == 4);
    // What the radio hears: open and start, or the second receiver on.
    QCOMPARE(bus.messages.contains(QStringLiteral("0:true")), id == 0);
    QCOMPARE(bus.messages.count(QStringLiteral("12:1")), id == 2 ? 1 : 0);
    if (id == 0)
        power->setChecked(false);
    window.optionsDialog()->hide();
}

// Keys pressed in the active main window: "Options", receiver 1's "Band 20M"
// (the request on the hub; the test device lists no such band, the real
// program's test tunes the radio with it) and its "Rec IQ" twice, which
// starts the window's IQ recording and stops it.
void tst_main_window_keys::shortcutKeysInTheWindow()
{
    tarvMainWindow window;
    window.show();
    TestFunctions device;
    useWideDevice(window, device);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QTRY_VERIFY(window.isActiveWindow());
    KeySequence* keys = KeySequence::instance();
    QCOMPARE(keys->mainWindow(), static_cast<QWidget*>(&window));
    tarvReceiverWindow* first = window.receiverWindows().value(0);
    QVERIFY(first);
    auto* iq = child<QPushButton>(*first, "ButtonIQ");
    QVERIFY(iq && !iq->isChecked());
    DeviceManagerAbstract* hub = window.managerLoader()->getManager();
    QSignalSpy recording(hub, &DeviceManagerAbstract::recIQ);
    keys->editor(1)->setKeySequence(QKeySequence(Qt::Key_F6));
    keys->editor(66)->setKeySequence(QKeySequence(Qt::Key_F5));
    keys->editor(96)->setKeySequence(QKeySequence(Qt::Key_F7));

    QSignalSpy bandAsked(hub, &DeviceManagerAbstract::currentBand);
    QTest::keyClick(&window, Qt::Key_F5);
    QCOMPARE(bandAsked.count(), 1);
    QCOMPARE(bandAsked.at(0), (QList<QVariant>{0u, QStringLiteral("20M")}));

    QTest::keyClick(&window, Qt::Key_F7);
    QVERIFY(iq->isChecked());
    QTest::keyClick(&window, Qt::Key_F7);
    QVERIFY(!iq->isChecked());
    QCOMPARE(recording.count(), 2);
    QCOMPARE(recording.at(0), (QList<QVariant>{0u, true}));
    QCOMPARE(recording.at(1), (QList<QVariant>{0u, false}));

    QVERIFY(!window.optionsDialog()->isVisible());
    QTest::keyClick(&window, Qt::Key_F6);
    QVERIFY(window.optionsDialog()->isVisible());
    window.optionsDialog()->hide();
    for (int id : {1, 66, 96})
        keys->editor(id)->clear();
    window.loadSettings(window.deviceControl()->deviceSupport(), false);
}

// A change of the CW speed in the first window reaches the second window,
// the hub, the sound card's CW core and both cores of every line-out channel,
// each once, and goes no further.
void tst_main_window_keys::cwSpeedReachesEveryPartyOnce()
{
    qRegisterMetaType<SDR::CwParam>();
    tarvMainWindow window;
    window.show();
    TestFunctions device;
    useWideDevice(window, device);
    tarvReceiverWindow* first = window.receiverWindows().value(0);
    tarvReceiverWindow* second = window.receiverWindows().value(1);
    QVERIFY(first && second);
    DeviceManagerAbstract* hub = window.managerLoader()->getManager();
    CwSync* sync = CwSync::instance();
    const int speed = sync->cwParam().speed == 25 ? 26 : 25;

    // Everyone joined to the synchroniser's announcement, each once: the
    // windows, the hub, the sound card and each line-out channel.
    const size_t channels = LineOutManager::instance()->channels();
    QVERIFY(channels >= 1);
    QCOMPARE(size_t(connectionsOf(sync, SIGNAL(cwParamChanged(SDR::CwParam)))),
             size_t(window.receiverWindows().size()) + 2 + channels);

    QSignalSpy announced(sync, &CwSync::cwParamChanged);
    QSignalSpy fromFirst(first, &tarvReceiverWindow::cwParamChanged);
    QSignalSpy fromSecond(second, &tarvReceiverWindow::cwParamChanged);
    QSignalSpy fromHub(hub, &DeviceManagerAbstract::cwParamChanged);
    auto* slider = child<QSlider>(*first, "SliderCwSpeed");
    QVERIFY(slider);
    slider->setValue(speed);
    // Whatever could still be on its way.
    QTest::qWait(200);

    for (QSignalSpy* spy : {&announced, &fromFirst, &fromSecond, &fromHub}) {
        QCOMPARE(spy->count(), 1);
        QCOMPARE(int(spy->at(0).at(0).value<SDR::CwParam>().speed), speed);
    }
    QCOMPARE(child<QSlider>(*second, "SliderCwSpeed")->value(), speed);
    QCOMPARE(int(hub->m_cwParam.speed), speed);
    const auto coreSpeed = [](const std::shared_ptr<CwCoreAbstract>& core) {
        const auto* processor = dynamic_cast<const CwCoreProcessor*>(core.get());
        return processor ? processor->inspect([](const zq::cw_engine& engine) { return int(engine.speed()); }) : -1;
    };
    QCOMPARE(coreSpeed(SoundOut::instance()->cwCore()), speed);
    for (size_t i = 0; i < channels; ++i) {
        const std::shared_ptr<LineOutChannel> channel = LineOutManager::instance()->lineOutChannel(i);
        QVERIFY(channel);
        QCOMPARE(coreSpeed(channel->cwCoreSC()), speed);
        QCOMPARE(coreSpeed(channel->cwCoreWV()), speed);
    }
    window.loadSettings(window.deviceControl()->deviceSupport(), false);
}

void tst_main_window_keys::keySettingsInTheFile_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("combination");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("swapDI");
    QTest::newRow("page off, fixed step, DI swapped") << false << "Ctrl+Alt+S" << 3 << true;
    QTest::newRow("page on, largest step") << true << "Shift+F5" << 4 << false;
}

void tst_main_window_keys::keySettingsInTheFile()
{
    QFETCH(bool, enabled);
    QFETCH(QString, combination);
    QFETCH(int, step);
    QFETCH(bool, swapDI);
    const KeyState stored{enabled, combination, step, swapDI};
    const KeyState defaults{true, QString(), 0, false};

    tarvMainWindow window;
    // A first start: the defaults.
    QCOMPARE(KeyState::now().text(), defaults.text());
    stored.apply();
    QVERIFY(window.writeSettings());

    // Top level, shared by all devices.
    const QString file = SettingsBackup::instance()->settingsFile();
    QCOMPARE(iniKeys(file, "KeySequence", {"Enable", "ID_0", "ID_1"}),
             (QMap<QString, QString>{{"Enable", enabled ? "true" : "false"}, {"ID_0", combination}, {"ID_1", ""}}));
    QCOMPARE(iniKeys(file, "KnobControl", {"StepID"}), (QMap<QString, QString>{{"StepID", QString::number(step)}}));
    QCOMPARE(iniKeys(file, "KeyControl", {"DI"}), (QMap<QString, QString>{{"DI", swapDI ? "true" : "false"}}));
    {
        QSettings settings(file, QSettings::IniFormat);
        const QString device = window.deviceControl()->devices().value(window.deviceControl()->currentDevice());
        QVERIFY(!device.isEmpty());
        settings.beginGroup(device);
        QVERIFY(settings.childGroups().contains("MainWindow"));
        for (const char* group : {"KeySequence", "KnobControl", "KeyControl"})
            QVERIFY2(!settings.childGroups().contains(group), group);
    }

    // Reading brings the stored state back, and the shortcut in the window
    // takes the combination read.
    defaults.apply();
    window.readSettings();
    QCOMPARE(KeyState::now().text(), stored.text());
    QShortcut* shortcut = KeySequence::instance()->shortcut(0);
    QVERIFY(shortcut);
    QCOMPARE(shortcut->parentWidget(), &window);
    QCOMPARE(shortcut->key(), QKeySequence::fromString(combination, QKeySequence::PortableText));

    // Back to the defaults when the settings are reset.
    window.changedDefaultSettings();
    QCOMPARE(KeyState::now().text(), defaults.text());
    QVERIFY(shortcut->key().isEmpty());
}

void tst_main_window_keys::knobsMoveTheSliders_data()
{
    QTest::addColumn<QString>("knob");
    QTest::addColumn<uint>("trx");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    // From a volume of -30 dB and a monitor level of 50 %.
    QTest::newRow("volume up") << "AF" << 0u << 3 << "SliderVolume" << -27 << "22:0";
    QTest::newRow("volume of transceiver 1 is the main volume") << "AF" << 1u << -2 << "SliderVolume" << -32 << "22:0";
    QTest::newRow("monitor down") << "MON" << 0u << -5 << "SliderMonitor" << 45 << "69:0";
}

void tst_main_window_keys::knobsMoveTheSliders()
{
    QFETCH(QString, knob);
    QFETCH(uint, trx);
    QFETCH(int, steps);
    QFETCH(QString, slider);
    QFETCH(int, value);
    QFETCH(QString, message);
    tarvMainWindow window;
    auto* volume = child<TarvSlider>(window, "SliderVolume");
    auto* monitor = child<TarvSlider>(window, "SliderMonitor");
    volume->setValue(-30);
    monitor->setValue(50);
    BusRecorder bus(window.command());
    if (knob == "AF")
        KnobControl::instance()->setStepsAF(trx, steps);
    else
        KnobControl::instance()->setStepsMON(steps);
    auto* moved = window.findChild<TarvSlider*>(slider);
    QCOMPARE(moved->value(), value);
    QCOMPARE(moved == volume ? monitor->value() : volume->value(), moved == volume ? 50 : -30);
    // Once, as the slider's own change sends it.
    QCOMPARE(bus.messages.count(message), 1);
}

void tst_main_window_keys::preampRememberedByTheFirstWindow_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("step");
    // From step 0 of four.
    QTest::newRow("menu") << "menu" << 2;
    QTest::newRow("click") << "click" << 1;
    QTest::newRow("panel up") << "panelUp" << 1;
    QTest::newRow("panel down wraps") << "panelDown" << 3;
    QTest::newRow("hub") << "hub" << 2;
    QTest::newRow("transceiver window") << "window" << 3;
}

void tst_main_window_keys::preampRememberedByTheFirstWindow()
{
    QFETCH(QString, source);
    QFETCH(int, step);
    tarvMainWindow window;
    window.show();
    TestFunctions device;
    const QStringList names = {"0 dB", "10 dB", "20 dB", "-10 dB"};
    device.preampNames = names;
    useWideDevice(window, device);
    auto* button = child<QPushButton>(window, "ButtonPreampSwitch");
    QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), 10000);
    tarvReceiverWindow* first = window.receiverWindows().value(0);
    QVERIFY(first);
    DeviceManagerAbstract* hub = window.managerLoader()->getManager();
    QCOMPARE(button->text(), names.at(0));
    QCOMPARE(first->preampLpfValue(), 0u);

    if (source == "menu")
        child<QActionGroup>(window, "GroupPreamp")->actions().at(step)->trigger();
    else if (source == "click")
        button->click();
    else if (source == "panelUp")
        emit window.pultexLoader()->getCmd()->sPanelPreampUp();
    else if (source == "panelDown")
        emit window.pultexLoader()->getCmd()->sPanelPreampDown();
    else if (source == "hub")
        hub->setPreamp(uint(step));
    else
        emit first->preampChanged(step);
    QCOMPARE(button->text(), names.at(step));
    QCOMPARE(first->preampLpfValue(), unsigned(step));

    // When the device asks the window to apply its preamplifier again, the
    // remembered step goes to the radio.
    button->setText(QString());
    BusRecorder bus(window.command());
    emit window.command()->sUpdatePreampMode();
    // (Once more through the hub when it held another step, as the panel
    // steps leave it alone.)
    QVERIFY(!bus.messages.isEmpty());
    for (const QString& message : std::as_const(bus.messages))
        QCOMPARE(message, QStringLiteral("21:%1").arg(step));
    QCOMPARE(button->text(), names.at(step));
    window.loadSettings(window.deviceControl()->deviceSupport(), false);
}

void tst_main_window_keys::keypadTunesTheFirstWindow_data()
{
    QTest::addColumn<int>("vfo");
    QTest::addColumn<double>("hz");
    QTest::newRow("VFO A") << 0 << 7030000.0;
    QTest::newRow("VFO B") << 1 << 7031500.0;
}

void tst_main_window_keys::keypadTunesTheFirstWindow()
{
    QFETCH(int, vfo);
    QFETCH(double, hz);
    tarvMainWindow window;
    window.show();
    TestFunctions device;
    useWideDevice(window, device);
    tarvReceiverWindow* first = window.receiverWindows().value(0);
    tarvReceiverWindow* second = window.receiverWindows().value(1);
    QVERIFY(first && second);
    QSignalSpy firstShows(first, &tarvReceiverWindow::currentVfoChanged);
    QSignalSpy secondShows(second, &tarvReceiverWindow::currentVfoChanged);
    if (vfo == 0)
        window.setVfoAFromNumPad(hz);
    else
        window.setVfoBFromNumPad(hz);
    const auto tuned = [&](const QSignalSpy& spy, unsigned trx) {
        return std::any_of(spy.cbegin(), spy.cend(), [&](const QList<QVariant>& args) {
            return args.at(0).toUInt() == trx && args.at(1).toInt() == vfo && args.at(2).toDouble() == hz;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(tuned(firstShows, 0), 10000);
    QVERIFY(!tuned(secondShows, 1));
    window.loadSettings(window.deviceControl()->deviceSupport(), false);
}

void tst_main_window_keys::skimmerFollowsTheDevice()
{
    tarvMainWindow window;
    auto* skimmer = window.skimmerControl();
    QVERIFY(skimmer);
    auto* tabs = qobject_cast<QTabWidget*>(skimmer->mainWidget());
    QVERIFY(tabs);
    QCOMPARE(tabs->objectName(), QStringLiteral("MainTabSkimmerControl"));
    // One tab per receiver of the device.
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("RX 1"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("RX 2"));
    TestFunctions one;
    one.receivers = 1;
    window.initReceivers(&one);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(KeySequence::instance()->receivers(), 1u);
    window.initReceivers(window.deviceControl()->deviceSupport());
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(KeySequence::instance()->receivers(), 2u);

    // A new rate of the device reaches the link's resampler as the rate the
    // radio streams IQ at.
    const double rate = window.deviceControl()->deviceSupport()->getCurrentSampleRateRX();
    QVERIFY(rate > 0.0 && rate != skimmer->sampleRateDev());
    emit window.command()->sSampleRate(rate);
    QCOMPARE(skimmer->sampleRateDev(), rate);

    // The display density of the style sheets.
    const bool before = skimmer->is4K();
    emit StyleSheetControl::instance()->switched4kMode(!before);
    QCOMPARE(skimmer->is4K(), !before);
    emit StyleSheetControl::instance()->switched4kMode(before);
    QCOMPARE(skimmer->is4K(), before);
}

void tst_main_window_keys::skimmerRetunesThroughTheHub()
{
    tarvMainWindow window;
    window.show();
    TestFunctions device;
    useWideDevice(window, device);
    auto* skimmer = window.skimmerControl();
    QVERIFY(skimmer);
    tarvReceiverWindow* second = window.receiverWindows().value(1);
    QVERIFY(second);
    QSignalSpy shown(second, &tarvReceiverWindow::currentVfoChanged);
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    const long long before = tci.vfo(1, 0);
    const long long first = tci.vfo(0, 0);
    const double wanted = before == 7025000 ? 7026000.0 : 7025000.0;
    emit skimmer->vfoChanged(1, 0, wanted);
    // The shared state, and with it the TCI clients, hold the new VFO A of
    // transceiver 1, and that transceiver's window shows it.
    QCOMPARE(tci.vfo(1, 0), static_cast<long long>(wanted));
    QCOMPARE(window.managerLoader()->getManager()->vfo(1, 0), wanted);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(shown.cbegin(), shown.cend(), [&](const QList<QVariant>& args) {
        return args.at(0).toUInt() == 1 && args.at(1).toUInt() == 0 && args.at(2).toDouble() == wanted;
    }), 10000);
    // The first transceiver keeps its VFO.
    QCOMPARE(tci.vfo(0, 0), first);
    window.loadSettings(window.deviceControl()->deviceSupport(), false);
}

void tst_main_window_keys::skimmerOnTheDeviceHostsBus()
{
    QPointer<SkimmerControl> skimmer;
    QPointer<QWidget> page;
    {
        tarvMainWindow window;
        skimmer = window.skimmerControl();
        QVERIFY(skimmer);
        // Joined to the device host's own bus object and held by the window,
        // not a child of it.
        QVERIFY(!skimmer->parent());
        QVERIFY(skimmer->command());
        QCOMPARE(skimmer->command(), window.deviceControl()->bus());
        QCOMPARE(skimmer->command()->objectName(), QStringLiteral("DeviceControlCommand"));
        QVERIFY(skimmer->command() != window.command());
        page = skimmer->mainWidget();
        QVERIFY(page);
        // A language switch reaches the link's page.
        auto* tabs = qobject_cast<QTabWidget*>(page.data());
        QVERIFY(tabs);
        tabs->setTabText(0, QStringLiteral("stale"));
        window.retranslate();
        QCOMPARE(tabs->tabText(0), QStringLiteral("RX 1"));
    }
    // Deleted with the window, and its page with the options dialog.
    QVERIFY(skimmer.isNull());
    QVERIFY(page.isNull());
}

QTEST_MAIN(tst_main_window_keys)
#include "tst_main_window_keys.moc"
