// One transceiver window among its real neighbours (command bus, state hub,
// options dialog, shared TCI state) on the device plug-in's capabilities or on
// small variations of them; every bus message is recorded.

#include "AmateurBands.h"
#include "AmateurRegion.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "DeviceManagerAbstract.h"
#include "Equalizer.h"
#include "FiltersWidgets.h"
#include "MicrophoneControl.h"
#include "MixerControl.h"
#include "ModulationWidget.h"
#include "Transmitter.h"
#include "ExtMeter.h"
#include "FunctionsKalyx2.h"
#include "ManagerLoader.h"
#include "NumPad.h"
#include "Panorama.h"
#include "QRightClickButton.h"
#include "RadioNotchFilterWidget.h"
#include "SMeter.h"
#include "Scale.h"
#include "TarvDockWidget.h"
#include "Tarvos2.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "recIndicator.h"
#include "sqlControl.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"
#include "tarvVolumeControl.h"

#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

using Mode = DeviceFunctionsAbstract::Mode;

namespace {

// The device plug-in's capabilities with a few answers changed.
class VariedDevice : public FunctionsKalyx2
{
public:
    // Passes the band list straight to the plug-in class, so a new object answers as the plug-in
    // does for everything. The fields below are read on each call. A test can therefore change
    // them after the window is built and make them count with Host::rebuild().
    explicit VariedDevice(const QList<AmatureBand>& bands) : FunctionsKalyx2(bands) {}

    // Zero stands for "ask the plug-in" here, so an empty band list cannot be requested through
    // this field. The counts below use -1 for that purpose, because 0 is a real answer for them:
    // transmitters = 0 gives a receive-only device.
    int ranges = 0; // 0: as the plug-in
    int receivers = -1;
    int transmitters = -1;
    bool remote = false;
    int microphones = -1;
    int watts = -1;

    // Builds adjoining ranges of 100 MHz each, starting at 0. With ranges = 3 the list is R0 from
    // 0 to 100 MHz, R1 from 100 to 200 MHz and R2 from 200 to 300 MHz. The end of one range is the
    // start of the next, so there are no gaps between them.
    QList<GlobalBand> listBands() override
    {
        if (ranges == 0)
            return FunctionsKalyx2::listBands();
        QList<GlobalBand> list;
        for (int i = 0; i < ranges; ++i) {
            GlobalBand g;
            g.begin = quint64(i) * 100000000ULL;
            g.end = quint64(i + 1) * 100000000ULL;
            g.name = QStringLiteral("R%1").arg(i);
            list << g;
        }
        return list;
    }
    // The test is "below zero", not "zero or below", so an explicit 0 reaches the window and only
    // the untouched -1 falls back to the plug-in. The transmitter count and the watts follow the
    // same rule.
    uint rxMaxChannel() override { return receivers < 0 ? FunctionsKalyx2::rxMaxChannel() : uint(receivers); }
    uint txMaxChannel() override { return transmitters < 0 ? FunctionsKalyx2::txMaxChannel() : uint(transmitters); }
    bool isRemote() override { return remote; }
    int maxPowerAmp() override { return watts < 0 ? FunctionsKalyx2::maxPowerAmp() : watts; }
    // Identifiers count from 0 and names from 1: microphones = 1 yields one entry with number 0
    // called "Mic 1". A count of 0 gives an empty list, while a negative one gives the plug-in's
    // own list.
    QList<MIC> listMicrophones() override
    {
        if (microphones < 0)
            return FunctionsKalyx2::listMicrophones();
        QList<MIC> list;
        for (int i = 0; i < microphones; ++i)
            list << MIC{i, QStringLiteral("Mic %1").arg(i + 1)};
        return list;
    }
};

// Reaches QObject::receivers() of any object: the protected member is
// named through this class, and its pointer, a member of QObject, is then
// called on the object itself.
struct ReceiverCount : QObject
{
    // The signal must be given through the SIGNAL() macro, since receivers() looks it up by its
    // signature text. Every connection counts, including a second identical one, which is what
    // lets the tests notice a control that has been wired twice.
    static int of(const QObject* o, const char* signal)
    {
        int (QObject::*count)(const char*) const = &ReceiverCount::receivers;
        return (o->*count)(signal);
    }
};

// The window holds plain pointers to the bus, the loader, the options dialog and the device.
// Members are destroyed in reverse order of declaration, so it has to stay declared below those
// four; moved above them, it would outlive what it points to.
struct Host
{
    tarvCommand bus{false, false};
    ManagerLoader loader;
    tarvOptions options{&bus, false};
    VariedDevice device{AmateurBands::fourteen()};
    std::unique_ptr<tarvReceiverWindow> window;
    QStringList sent;

    // Recording is connected before the window is created, so commands sent while it is being
    // built land in the list as well. Tests that look for the effect of one action therefore call
    // sent.clear() first.
    explicit Host(unsigned trx = 0)
    {
        // Flattens a command into one line of text with its fields parted by spaces, for example
        // "22 0 1 -20". The tests compare whole lines, so a field that is added, dropped or
        // reordered shows up as a missing command.
        QObject::connect(&bus, &tarvCommand::sCommand, [this](QVariant cmd) {
            QStringList fields;
            for (const QVariant& v : cmd.toList())
                fields << v.toString();
            sent << fields.join(QLatin1Char(' '));
        });
        window = std::make_unique<tarvReceiverWindow>(&device, &bus, &options, &loader, trx);
    }
    tarvReceiverWindow& w() { return *window; }
    // In the tree or in a menu's panel, in order of creation within each.
    QPushButton* vfoTx(int id)
    {
        // Both transmit buttons carry the object name ButtonVfoTx, so a search by name could not
        // tell them apart. Their id in the button group does: 0 is VFO A and 1 is VFO B.
        return qobject_cast<QPushButton*>(window->findChild<QButtonGroup*>("GroupVfoTx")->button(id));
    }
    // Several controls share a name, and the index picks one of them: ComboBoxAgc 0 is the AGC box
    // and 1 the step box. Children of the window come first, then the panels of the widget
    // actions. An index past the last match gives null, so a caller that dereferences the result
    // relies on the control being there.
    template <class T>
    T* named(const char* name, int index = 0)
    {
        // Searching the window's children alone would miss a menu panel that is not parented into
        // the window. Such a panel is reached through the widget action that owns it.
        QList<T*> all = window->findChildren<T*>(QLatin1String(name));
        for (QWidgetAction* a : window->findChildren<QWidgetAction*>())
            if (QWidget* d = a->defaultWidget()) {
                // findChildren() does not include the object it is called on, so the panel itself
                // has to be tested before its descendants are searched.
                if (auto* t = qobject_cast<T*>(d); t && d->objectName() == QLatin1String(name))
                    all << t;
                all << d->findChildren<T*>(QLatin1String(name));
            }
        return index < all.size() ? all.at(index) : nullptr;
    }
    // Objects given up with deleteLater() stay in the tree until their deferred deletion is
    // delivered, and no event loop runs between the steps of a test. Without the explicit delivery
    // a search after the rebuild could still find the old buttons and sliders beside the new ones.
    void rebuild()
    {
        window->reinitGui(&device);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The density is switched through the options dialog's own check box, as a user would do it.
    // QVERIFY leaves only this helper when it fails: the failure is recorded, but the calling test
    // carries on. Setting the state the box already has emits nothing.
    void setDisplay4K(bool on)
    {
        auto* box = options.findChild<QCheckBox*>(QStringLiteral("chbDisplay4K"));
        QVERIFY(box);
        box->setChecked(on);
    }
};

// One host for all rows of a test function that only look at what a freshly
// built window holds (its layout tree, its names): built by the first row,
// gone before the next function starts.
std::unique_ptr<Host> g_shared;
// Holds a copy of the function's name, so the comparison with currentTestFunction() goes by the
// characters and not by the address of the string.
QByteArray g_sharedFor;

// Rows that share this window must leave it as they found it, because the next row of the same
// function looks at the same object. A test that changes anything builds its own Host.
Host& sharedHost()
{
    if (!g_shared || g_sharedFor != QTest::currentTestFunction()) {
        // The old window goes first. The assignment below on its own would build the new one while
        // the old one still lives, and for that moment two windows would hang on the shared TCI
        // state.
        g_shared.reset();
        g_shared = std::make_unique<Host>();
        g_sharedFor = QTest::currentTestFunction();
    }
    return *g_shared;
}

// The layout item as the tree table names it.
QString itemName(QLayoutItem* item)
{
    // An unnamed widget falls back to its class name in angle brackets, so an unnamed push button
    // reads "<QPushButton>". An item that is neither a widget nor a layout can only be a spacer.
    if (QWidget* w = item->widget())
        return w->objectName().isEmpty() ? QStringLiteral("<%1>").arg(w->metaObject()->className()) : w->objectName();
    if (QLayout* l = item->layout())
        return l->objectName().isEmpty() ? QStringLiteral("<layout>") : l->objectName();
    return QStringLiteral("<spacer>");
}

// Hidden widgets are listed too, since a layout keeps their items. A position in the result is
// therefore a position in the layout, not on the screen.
QStringList itemNames(QLayout* layout)
{
    QStringList names;
    for (int i = 0; i < layout->count(); ++i)
        names << itemName(layout->itemAt(i));
    return names;
}

// Nested layouts are found as well, because a layout added to another becomes its child object.
// The result is null when no layout has the name, which the callers check before using it.
QLayout* findLayout(QWidget* window, const QString& name)
{
    return window->findChild<QLayout*>(name);
}

// Prefers the tool that belongs to the Qt the test runs with and falls back to the search path.
// The result is empty when neither place has one, and the caller turns that into a failed check
// with its own message.
QString lrelease()
{
    const QString beside = QLibraryInfo::location(QLibraryInfo::BinariesPath) + "/lrelease";
    return QFile::exists(beside) ? beside : QStandardPaths::findExecutable("lrelease");
}

// The texts the window sets again on retranslate(), with what the test's
// catalogue turns them into.
const char* const catalogue[] = {
    "On/Off line out to sound card", "On/Off line out to wave file", "BreakIn", "MOX", "On/Off transmit mode",
    "Tune", "On/Off carrier in transmit mode", "EQ", "Open equalizer", "Mixer", "VAC",
    "On/Off Virtual Audio Cable", "SQL", "On/Off squelch", "Mute", "On/Off volume", "VOX",
    "On/Off Voice Operated exchange", "IQ", "On/Off IQ-channels recorder", "Play voice from recorder",
    "Record voice", "AGC level control", "Output power control", "Output power control in Tone mode",
    "Microphone menu", "Transmitter signal processing", "Microphone gain", "Speed:",
    "Sets the CW Speed in WPM", "RF:", "Drive:", "Tune:", "AGC:", "Step:", "BIN", "Binaural audio effect", "NR",
    "Noise Reducer", "NB1", "Noise Blanker 1", "NB2", "Noise Blanker 2", "ANF", "Automatic Notch Filter", "APF",
    "Audio Peak Filter For SSB/CW", "DSE", "Digital Surround Effect For CW", "A->B",
    "Set frequency from VFOA to VFOB", "B->A", "Set frequency from VFOB to VFOA", "B<->A",
    "Change frequency between VFOB and VFOA", "LOCK", "Lock DDS frequency tuning", "SubRX", "Sub-receiver", "TX",
    "Use VFOA in transmit mode", "IF", "Use VFOB in transmit mode", "SAVE", "Save frequency in memory cell",
    "SET", "Set new frequency manually", "R.EQ", "On/Off equalizer in RX mode", "T.EQ",
    "On/Off equalizer in TX mode", "RIT", "On/Off RIT", "Reset", "Rit offset:", " Hz", "XIT", "On/Off XIT",
    "Xit offset:", "CTCSS", "RPTR", "Shift:", "kHz", "Timeout:", "Frequency:", "Deviation:", "Remain in TX:", "ms",
    "Hz", "RX Tone (Hz):", "TX Tone (Hz):", "CTCSS Level:", "RX Only", "TX Only", "RX / TX", "Mic"};

// The mark in front makes each translation differ from its source and easy to recognise: "MOX"
// becomes "~MOX". A control that still shows its source text is then seen at once by its first
// character.
QString translated(const QString& source)
{
    return QStringLiteral("~") + source;
}

// Every text, tooltip and suffix of the window's own controls, by widget:
// the tree and the menus' panels, without the companions' insides.
QMap<QString, QString> snapshot(tarvReceiverWindow& w)
{
    // Takes the widgets in the tree first and then each menu panel with its contents, for the same
    // reason as Host::named(): a panel need not be a child of the window.
    QList<QWidget*> widgets = w.findChildren<QWidget*>();
    for (QWidgetAction* a : w.findChildren<QWidgetAction*>())
        if (QWidget* d = a->defaultWidget()) {
            widgets << d;
            widgets << d->findChildren<QWidget*>();
        }
    const QList<QWidget*> companions = {w.numPad(),    w.equalizer(), w.transmitter(),
                                        w.panorama(),  w.smeter(),    w.extMeter(),
                                        w.notchWidget(), w.findChild<Scale*>("ScaleVFOA"),
                                        w.findChild<Scale*>("ScaleVFOB")};
    QMap<QString, QString> map;
    for (QWidget* x : widgets) {
        // Drops a companion and everything below it. A companion the window does not have may be
        // null and is then passed over, so it excludes nothing.
        bool inside = false;
        for (QWidget* c : companions)
            inside = inside || (c && (x == c || c->isAncestorOf(x)));
        if (inside)
            continue;
        // The key is the widget's address, so two snapshots can be compared only while the same
        // widgets live; a rebuild between them would change the keys. A widget reached by both
        // searches writes the same keys twice and still appears once.
        const QString key = QString::number(quintptr(x), 16);
        if (auto* b = qobject_cast<QAbstractButton*>(x))
            map[key + " text"] = b->text();
        if (auto* l = qobject_cast<QLabel*>(x))
            map[key + " text"] = l->text();
        if (auto* s = qobject_cast<QSpinBox*>(x))
            map[key + " suffix"] = s->suffix();
        if (auto* s = qobject_cast<QDoubleSpinBox*>(x))
            map[key + " suffix"] = s->suffix();
        // Recorded for every remaining widget, empty tips included. A tip that appears or
        // disappears between two snapshots is thus a difference in the map and not merely a
        // missing entry.
        map[key + " tip"] = x->toolTip();
    }
    return map;
}

// Qt's complaints about string connections (a slot or signal it cannot
// find) during the test; every test function must end without one.
QStringList g_connectWarnings;
// Null until initTestCase() installs the recorder. The recorder tests for that before it passes a
// message on.
QtMessageHandler g_previousHandler = nullptr;

// Only listens in: each message, recorded or not, goes on to the handler that was installed
// before, so the test log keeps its normal output.
void recordConnectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg &&
        (text.contains(QLatin1String("No such slot")) || text.contains(QLatin1String("No such signal")) ||
         text.startsWith(QLatin1String("QObject::connect")) || text.startsWith(QLatin1String("QObject::disconnect"))))
        g_connectWarnings << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

// Tests that need a window mostly build a Host of their own, so they start from a fresh one;
// tree() and sharedNames() only look and share one per function. Qt Test runs init() and cleanup()
// around every data row, which is where the shared window is dropped and the recorded warnings are
// judged.
class tst_receiver_window : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void stringConnections();
    void powerOffShowsStart_data();
    void powerOffShowsStart();
    void mixerModes_data();
    void mixerModes();
    void mixerSettings_data();
    void mixerSettings();
    void construction();
    void tree_data();
    void tree();
    void sharedNames_data();
    void sharedNames();
    void pluginDevice();
    void ranges_data();
    void ranges();
    void receiveOnly();
    void remoteDevice();
    void powerScale_data();
    void powerScale();
    void secondCall();
    void microphoneChange_data();
    void microphoneChange();
    void controlsVisible_data();
    void controlsVisible();
    void sizes_data();
    void sizes();
    void meterWidth_data();
    void meterWidth();
    void bandDefaults();
    void bandStackDefaults_data();
    void bandStackDefaults();
    void retranslate();
    void squelchMarker_data();
    void squelchMarker();
    void recordBlink();
    void rightClickButton_data();
    void rightClickButton();
    void docks();
    void smeterDock();
    void cwRecord_data();
    void cwRecord();
    void tciMirrors();
    void secondaryStrip();
    void secondaryStripFollowsAStyleChange();
    void mixer_data();
    void mixer();
    void grab();
};

// The handler that was active is kept, because recordConnectWarnings() hands every message on to
// it.
void tst_receiver_window::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(recordConnectWarnings);
}

// Runs before each row, when currentTestFunction() already names the new function. Rows of the
// same function keep the shared window; the first row of another function drops it, so that it
// does not live beside that function's own hosts.
void tst_receiver_window::init()
{
    if (g_sharedFor != QTest::currentTestFunction())
        g_shared.reset();
}

// The shared window is a global and would otherwise be destroyed only after main() has returned,
// when the application object is gone. Widgets have to be destroyed before it.
void tst_receiver_window::cleanupTestCase()
{
    g_shared.reset();
}

void tst_receiver_window::cleanup()
{
    // The list is copied and cleared before the check. QVERIFY2 returns at once on failure, and
    // warnings left in the list would make the following rows fail too.
    const QStringList warnings = g_connectWarnings;
    g_connectWarnings.clear();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// Every operation that makes string connections again: construction, two
// rebuilds, the CAT and panel buses attached and replaced, both densities,
// captions, power on and off; none may leave Qt a connection it refuses.
// After power-off nothing is received: the meter, the panorama's S-meter
// text and bar and its trace show as before the first power-on, also when
// a reading and a frame still on their way arrive just after the stop.
void tst_receiver_window::powerOffShowsStart_data()
{
    QTest::addColumn<bool>("lateReading");
    QTest::newRow("readings before the stop") << false;
    QTest::newRow("a reading and a frame after the stop") << true;
}

void tst_receiver_window::powerOffShowsStart()
{
    QFETCH(bool, lateReading);
    Host h;
    h.rebuild();
    tarvReceiverWindow& w = h.w();
    Panorama* pan = w.panorama();
    SMeter* meter = w.smeter();
    const float startReading = meter->dbmReading();
    // The reference values are read from the window before its first start instead of being
    // written down here. What is checked is the return to that state, whatever the state looks
    // like.
    const double startLevel = pan->smeterLevel(0);
    const QString startText = pan->smeterText(0);
    // The panorama is handed raw pointers into this vector, the same data for both traces,
    // together with its length. The vector must stay alive and keep its size for as long as the
    // lambda below is used.
    std::vector<float> frame(4096, -70.0f);
    auto receive = [&] {
        w.setDbmMeter(w.trx(), 0, -73.5);
        pan->setRxSpectrum(std::make_tuple(frame.data(), frame.data(), (unsigned long)frame.size()));
    };
    w.setStart();
    receive();
    // Shows that a reading and a frame really arrive while the window runs. Without this the later
    // comparison with the start values would also pass if nothing had ever been shown.
    QCOMPARE(pan->smeterLevel(0), -73.5);
    QCOMPARE(pan->spectrumLine().front(), -70.0f);
    w.setStop();
    if (lateReading) {
        // The late reading is delivered in full after the stop, and the wait runs the event loop
        // so that anything it may have queued or started on a timer has had its turn before the
        // values are compared.
        receive();
        QTest::qWait(400);
    }
    QCOMPARE(meter->dbmReading(), startReading);
    QCOMPARE(pan->smeterLevel(0), startLevel);
    QCOMPARE(pan->smeterText(0), startText);
    const auto& line = pan->spectrumLine();
    // Each point of the trace must lie at or below the blank level; an exact value is not
    // required. One remaining point at -70 from the frame above would fail it if it lies above
    // that level.
    QVERIFY(std::all_of(line.begin(), line.end(), [](float v) { return v <= Panorama::blankLevel; }));
}

void tst_receiver_window::stringConnections()
{
    Host h;
    h.rebuild();
    h.rebuild();
    tarvCommand cat{false, false};
    tarvCommand cat2{false, false};
    tarvCommand panel{false, false};
    h.w().setCatCmd(&cat);
    h.w().setCatCmd(&cat2);
    h.w().setPultexCmd(&panel);
    h.w().on4K(true);
    h.w().on4K(false);
    h.w().retranslate();
    h.w().setStart();
    h.w().setStop();
    h.w().reinitGui(nullptr);
    h.rebuild();
    // The handler really sees such a warning: a connection to a slot the
    // window does not have is reported.
    QObject::connect(&h.bus, SIGNAL(sCommand(QVariant)), &h.w(), SLOT(noSuchSlotForTheGuard()));
    QVERIFY(!g_connectWarnings.isEmpty());
    QVERIFY(g_connectWarnings.join(QLatin1Char(' ')).contains(QLatin1String("noSuchSlotForTheGuard")));
    g_connectWarnings.clear();
}

// The mixer presets: between the VFOs of one transceiver (state-hub mode)
// and between transceivers (mixer control), on windows 0 and 1.
void tst_receiver_window::mixerModes_data()
{
    QTest::addColumn<bool>("betweenTransceivers");
    QTest::addColumn<unsigned>("trx");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("expected"); // volume A, volume B, balance A, balance B
    // Modes 1 and 2 keep one VFO at 0 and take the other down to -60. Modes 3 and 4 leave both
    // volumes at 0 and push the balances to opposite ends, 40 and -40. Mode 0 sets all four values
    // to 0.
    QTest::newRow("vfo 1") << false << 0u << 1 << QList<int>{0, -60, 0, 0};
    QTest::newRow("vfo 2") << false << 0u << 2 << QList<int>{-60, 0, 0, 0};
    QTest::newRow("vfo 3") << false << 1u << 3 << QList<int>{0, 0, 40, -40};
    QTest::newRow("vfo 4") << false << 0u << 4 << QList<int>{0, 0, -40, 40};
    QTest::newRow("vfo 0") << false << 0u << 0 << QList<int>{0, 0, 0, 0};
    // Here a window's two VFOs move together. Modes 1 and 2 keep the window numbered mode - 1 at 0
    // and take the other down to -60: mode 1 leaves window 0 alone and lowers window 1. Modes 3
    // and 4 send the two windows to opposite sides.
    QTest::newRow("trx 1 on window 0") << true << 0u << 1 << QList<int>{0, 0, 0, 0};
    QTest::newRow("trx 1 on window 1") << true << 1u << 1 << QList<int>{-60, -60, 0, 0};
    QTest::newRow("trx 2 on window 0") << true << 0u << 2 << QList<int>{-60, -60, 0, 0};
    QTest::newRow("trx 2 on window 1") << true << 1u << 2 << QList<int>{0, 0, 0, 0};
    QTest::newRow("trx 3 on window 0") << true << 0u << 3 << QList<int>{0, 0, 40, 40};
    QTest::newRow("trx 3 on window 1") << true << 1u << 3 << QList<int>{0, 0, -40, -40};
    QTest::newRow("trx 4 on window 0") << true << 0u << 4 << QList<int>{0, 0, -40, -40};
    QTest::newRow("trx 4 on window 1") << true << 1u << 4 << QList<int>{0, 0, 40, 40};
    QTest::newRow("trx 0") << true << 1u << 0 << QList<int>{0, 0, 0, 0};
}

void tst_receiver_window::mixerModes()
{
    QFETCH(bool, betweenTransceivers);
    QFETCH(unsigned, trx);
    QFETCH(int, mode);
    QFETCH(QList<int>, expected);
    Host h(trx);
    // MixerControl is one object for the whole process, so the mode a former row set is still in
    // force here. That is why the next step moves it to a different mode, 5 when mode 0 is tested
    // and 0 otherwise.
    tarvVolumeControl* mixer = h.w().volumeControl();
    // Another mode first, so that the one under test is a change.
    MixerControl::instance()->setMode(MixerControl::MixerMode(mode == 0 ? 5 : 0));
    // Start away from every preset value.
    mixer->setVolume(0u, -7);
    mixer->setVolume(1u, -9);
    mixer->setBalance(0u, 3);
    mixer->setBalance(1u, -5);
    // None of the starting values -7, -9, 3 and -5 occurs in an expected list, so every slider has
    // to move. Clearing the record here means that the commands found below come from the preset
    // and not from these preparations.
    h.sent.clear();
    if (betweenTransceivers) {
        MixerControl::instance()->setMode(MixerControl::MixerMode(mode));
    } else {
        // One volume and one balance are looked at to see that a call meant for transceiver trx +
        // 1 leaves this window's sliders where they are. Only the second call, with the window's
        // own number, may move them.
        h.w().setMixerVfoMode(trx + 1, mode); // another transceiver: ignored
        QCOMPARE(mixer->volume(0), -7);
        QCOMPARE(mixer->balance(1), -5);
        h.w().setMixerVfoMode(trx, mode);
    }
    // The four values are gathered in the order of the expected column. The two command checks
    // then take the first and the last of them: for "vfo 3" on window 1 they look for "22 1 0 0"
    // for volume A and "23 1 1 -40" for balance B.
    const QList<int> got{mixer->volume(0), mixer->volume(1), mixer->balance(0), mixer->balance(1)};
    QCOMPARE(got, expected);
    // The sliders reach the device: the last volume and balance of each channel.
    QVERIFY2(h.sent.contains(QStringLiteral("22 %1 0 %2").arg(trx).arg(expected.at(0))), qPrintable(h.sent.join('|')));
    QVERIFY2(h.sent.contains(QStringLiteral("23 %1 1 %2").arg(trx).arg(expected.at(3))), qPrintable(h.sent.join('|')));
}

// The mixer's four values in the settings and in a profile: stored texts
// as they come back, what reading sends, and a write read back.
void tst_receiver_window::mixerSettings_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QStringList>("stored"); // VolumeA, VolumeB, BalanceA, BalanceB; "" = absent
    QTest::addColumn<QList<int>>("expected"); // volume A, volume B, balance A, balance B
    QTest::newRow("plain") << false << QStringList{"-12", "-30", "-5", "7"} << QList<int>{-12, -30, -5, 7};
    // A balance beyond either limit comes back as 40, so 55 and -41 both give 40. The sign of the
    // stored value does not matter.
    QTest::newRow("balance above range") << false << QStringList{"-1", "-2", "55", "-41"} << QList<int>{-1, -2, 40, 40};
    // A volume outside -60 to 0 is replaced by 0 and not by the nearer limit, so -61 gives 0 and
    // not -60.
    QTest::newRow("volume below range") << false << QStringList{"-61", "1", "0", "0"} << QList<int>{0, 0, 0, 0};
    QTest::newRow("no numbers") << false << QStringList{"x", "abc", "left", "?"} << QList<int>{0, 0, 0, 0};
    QTest::newRow("absent") << false << QStringList{"", "", "", ""} << QList<int>{0, 0, 0, 0};
    // A profile changes only what it contains. From the starting values -3, -9, 4 and -6 only
    // volume B is stored, so only that one moves, to -8. Plain settings differ: in the row above,
    // each absent value becomes 0.
    QTest::newRow("profile absent keeps") << true << QStringList{"", "-8", "", ""} << QList<int>{-3, -8, 4, -6};
    QTest::newRow("profile no number") << true << QStringList{"-4", "-5", "abc", "9"} << QList<int>{-4, -5, 0, 9};
}

void tst_receiver_window::mixerSettings()
{
    QFETCH(bool, profile);
    QFETCH(QStringList, stored);
    QFETCH(QList<int>, expected);
    Host h;
    tarvVolumeControl* mixer = h.w().volumeControl();
    // The values to start from. They differ from what most rows store, so a read that does nothing
    // is noticed, and they are what the row with absent profile entries must keep.
    mixer->setVolume(0u, -3);
    mixer->setVolume(1u, -9);
    mixer->setBalance(0u, 4);
    mixer->setBalance(1u, -6);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file in a temporary folder keeps the test away from the user's own settings and starts
    // each row with no stored values at all.
    QSettings settings(dir.filePath("mixer.ini"), QSettings::IniFormat);
    const char* const keys[] = {"VolumeA", "VolumeB", "BalanceA", "BalanceB"};
    settings.beginGroup("VolumeControl");
    for (int i = 0; i < 4; ++i)
        if (!stored.at(i).isEmpty())
            settings.setValue(keys[i], stored.at(i));
    settings.endGroup();
    // Setting the start values above has already moved the sliders and sent commands. They are
    // dropped here so that the check below sees only what reading sends.
    h.sent.clear();
    if (profile)
        mixer->readProfile(&settings);
    else
        mixer->readSettings(&settings);
    const QList<int> got{mixer->volume(0), mixer->volume(1), mixer->balance(0), mixer->balance(1)};
    QCOMPARE(got, expected);
    // Must repeat the four starting values set at the top. For a profile the record has to be
    // empty exactly when the result equals them.
    const QList<int> before{-3, -9, 4, -6};
    if (profile)
        QCOMPARE(h.sent.isEmpty(), got == before); // a profile runs the handlers
    else
        QVERIFY2(h.sent.isEmpty(), qPrintable(h.sent.join('|'))); // settings send nothing

    // What is written reads back unchanged.
    QSettings copy(dir.filePath("copy.ini"), QSettings::IniFormat);
    mixer->writeSettings(&copy);
    QCOMPARE(copy.value("VolumeControl/VolumeA").toInt(), expected.at(0));
    QCOMPARE(copy.value("VolumeControl/BalanceB").toInt(), expected.at(3));
    // Volume A is moved away before reading back, so the value found afterwards must come from the
    // copy. Without this step an unchanged slider would pass even if reading did nothing.
    mixer->setVolume(0u, -50);
    mixer->readSettings(&copy);
    QCOMPARE(mixer->volume(0), expected.at(0));
}

void tst_receiver_window::construction()
{
    // Everything here is read without a rebuild, as the constructor leaves it.
    Host h;
    QCOMPARE(h.w().objectName(), QStringLiteral("tarvReceiverWindow"));
    QCOMPARE(h.w().size(), QSize(1200, 600));
    // The transmit figures' 100 ms timer runs only while MOX or the tone
    // is on.
    QVERIFY(!h.w().txInfoTimer()->isActive());
    QCOMPARE(h.w().txInfoTimer()->interval(), 100);
    auto* mox = h.w().findChild<QPushButton*>(QStringLiteral("ButtonMox"));
    auto* tone = h.w().findChild<QPushButton*>(QStringLiteral("ButtonTone"));
    QVERIFY(mox && tone);
    mox->setChecked(true);
    QVERIFY(h.w().txInfoTimer()->isActive());
    QCOMPARE(h.w().txInfoTimer()->interval(), 100);
    // The tone is switched on before MOX goes off, so the two overlap. The timer must run on when
    // only one of them ends and stop with the last one; a stop tied to MOX alone would fail here.
    tone->setChecked(true);
    mox->setChecked(false);
    QVERIFY(h.w().txInfoTimer()->isActive());
    tone->setChecked(false);
    QVERIFY(!h.w().txInfoTimer()->isActive());
    QVERIFY(!h.w().guiTimer()->isActive());
    QCOMPARE(h.w().bandStackTimer()->interval(), 200);
    // The window's CW record starts equal to a default-constructed one, and iambic keying is on in
    // that default. cwRecord() later changes single fields of the same record.
    QVERIFY(h.w().cwParam() == SDR::CwParam());
    QVERIFY(h.w().cwParam().iambic);
    QCOMPARE(h.w().panorama()->objectName(), QStringLiteral("ReceiverWindow0::Panorama"));

    // A destroyed window leaves nothing on the shared TCI state.
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    // The count is taken while the first window is alive and already connected, so it need not be
    // zero. What matters is that the second window raises it and that it is back at exactly this
    // number once that window is gone.
    const int before = ReceiverCount::of(&tci, SIGNAL(sqlEnableChanged(uint, bool)));
    {
        // The braces end the second window's life before the last comparison. A connection to the
        // shared state that survived it would leave the count above the starting number.
        Host other(1);
        QVERIFY(ReceiverCount::of(&tci, SIGNAL(sqlEnableChanged(uint, bool))) > before);
    }
    QCOMPARE(ReceiverCount::of(&tci, SIGNAL(sqlEnableChanged(uint, bool))), before);
}

void tst_receiver_window::tree_data()
{
    // The container is the widget whose layout is examined, or, with the prefix "layout:", the
    // layout itself. The prefix serves the two tool rows, which are nested in another layout and
    // are not the top layout of any widget.
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("children");

    QTest::newRow("window") << "tarvReceiverWindow" << "LayoutMain" << "QVBoxLayout"
                            << QStringList{"WidgetManageTools", "WidgetBandModeTools", "ScaleTable",
                                           "WidgetSecondaryTools", "ReceiverWindowPanorama"};
    // The two tool rows as construction leaves them for a device that can
    // transmit, in LSB: IQ, Mixer, EQ and the RF controls in the second row.
    QTest::newRow("first tool row")
        << "layout:LayoutManageTools" << "LayoutManageTools" << "FlowLayout"
        << QStringList{"ButtonMox",     "ButtonTone",    "ButtonVac",    "ButtonSql",   "ButtonMuteRx",
                       "ButtonVox",     "ButtonRNF",     "<layout>",     "<layout>",    "ButtonLineout",
                       "ButtonLineout", "ButtonEiBi",    "<QPushButton>", "mode panel", "LayBurstTone",
                       "LayCTCSS",      "LayRPTR",       "<spacer>"};
    QTest::newRow("second tool row")
        << "layout:LayoutManageToolsSliders" << "LayoutManageToolsSliders" << "FlowLayout"
        << QStringList{"ButtonVoicePlay", "ButtonVoiceRec", "ButtonIQ",       "ButtonMixer",     "ButtonEq",
                       "<spacer>",        "LabelRf",        "SliderRf",       "LabelDrive",      "SliderDrive",
                       "LabelToneDrive",  "SliderToneDrive", "ButtonSpeed",   "SliderCwSpeed",   "ButtonFullScreen"};
    QTest::newRow("tool rows") << "WidgetManageTools" << "LayoutManageToolsMain" << "QVBoxLayout"
                               << QStringList{"LayoutManageTools", "LayoutManageToolsSliders"};
    QTest::newRow("band and mode") << "WidgetBandModeTools" << "LayoutBandModeTools" << "QHBoxLayout"
                                   << QStringList{"ModulationWidget", "WidgetSplitter1", "BandWidget"};
    QTest::newRow("scale table") << "ScaleTable" << "LayoutScale" << "QHBoxLayout"
                                 << QStringList{"WidgetScaleLeft", "ScaleVFOA", "WidgetScaleRight"};
    QTest::newRow("scale left") << "WidgetScaleLeft" << "LayoutScaleLeft" << "QHBoxLayout"
                                << QStringList{"ReceiverWindowWidgetGlobalBandVfoB", "WidgetScaleVfoB",
                                               "WidgetVfoBTx", "<spacer>", "<QWidget>", "WgtLock",
                                               "ReceiverWindowWidgetGlobalBand"};
    QTest::newRow("scale right") << "WidgetScaleRight" << "LayoutScaleRight" << "QHBoxLayout"
                                 << QStringList{"WidgetVfoATx", "LayoutBandMode", "<spacer>", "SMeter"};
    QTest::newRow("vfo b") << "WidgetScaleVfoB" << "LayoutScaleVfoB" << "QVBoxLayout"
                           << QStringList{"ScaleVFOB", "WidgetSplit"};
    QTest::newRow("split") << "WidgetSplit" << "LayoutSplit" << "QHBoxLayout"
                           << QStringList{"ButtonRx2", "ButtonVfoAFromVfoB", "ButtonVfoAToVfoB",
                                          "ButtonVfoAReplaceVfoB"};
    QTest::newRow("vfo a tx") << "WidgetVfoATx" << "LayoutVfoATx" << "QVBoxLayout"
                              << QStringList{"LabelVfo", "ButtonVfoTx", "LabelStackIcon"};
    QTest::newRow("vfo b tx") << "WidgetVfoBTx" << "LayoutVfoBTx" << "QVBoxLayout"
                              << QStringList{"LabelVfo", "ButtonVfoTx", "<QWidget>"};
    QTest::newRow("lock") << "WgtLock" << "VLayoutLock" << "QVBoxLayout"
                          << QStringList{"ButtonLockAll", "ButtonAddToMem", "ButtonNumPad"};
    // ButtonDspNf stands here twice because two separate buttons carry that name. Both are listed,
    // so losing either one changes the row.
    QTest::newRow("secondary") << "WidgetSecondaryTools" << "LayoutSecondaryTools2" << "QHBoxLayout"
                               << QStringList{"<spacer>",      "ButtonRxEqEnable", "ButtonTxEqEnable",
                                              "ButtonDspBin",  "ButtonDspNr",      "ButtonDspNb1",
                                              "ButtonDspNb2",  "ButtonDspAnf",     "ButtonDspApf",
                                              "ButtonDspNf",   "ButtonDspNf",      "ButtonDspDse",
                                              "<spacer>"};
    // The two entries ComboBoxAgc are different boxes: the one after LabelAgc selects the AGC and
    // the one after LabelVfoStep the tuning step. Their order here matches the index that other
    // tests pass to Host::named().
    QTest::newRow("left tools") << "LeftWidget" << "LayoutLeftWidget" << "QHBoxLayout"
                                << QStringList{"WidgetRit",    "WidgetXit",  "LabelAgc", "ComboBoxAgc",
                                               "LabelVfoStep", "ComboBoxAgc", "<spacer>"};
    QTest::newRow("right tools") << "RightWidget" << "LayoutRightWidget" << "QHBoxLayout"
                                 << QStringList{"<spacer>", "<QWidget>"};
    QTest::newRow("rit") << "WidgetRit" << "" << "QHBoxLayout" << QStringList{"ButtonRit", "ButtonRitMenu"};
    QTest::newRow("xit") << "WidgetXit" << "" << "QHBoxLayout" << QStringList{"ButtonXit", "ButtonXitMenu"};
    // No children are expected: with the plug-in's own band list the window builds no range
    // buttons, and both containers stay empty.
    QTest::newRow("global bands") << "ReceiverWindowWidgetGlobalBand" << "ReceiverWindowWidgetpLayoutGlobalBand"
                                  << "QVBoxLayout" << QStringList{};
    QTest::newRow("global bands b") << "ReceiverWindowWidgetGlobalBandVfoB"
                                    << "ReceiverWindowWidgetLayoutGlobalBandVfoB" << "QVBoxLayout"
                                    << QStringList{};
}

void tst_receiver_window::tree()
{
    QFETCH(QString, container);
    QFETCH(QString, layout);
    QFETCH(QString, kind);
    QFETCH(QStringList, children);

    Host& h = sharedHost();
    QLayout* l = nullptr;
    if (container.startsWith(QLatin1String("layout:"))) {
        // The prefix "layout:" is seven characters long, so "layout:LayoutManageTools" is cut down
        // to "LayoutManageTools".
        l = h.w().findChild<QLayout*>(container.mid(7));
    } else {
        // findChild() searches only below the window, so the window itself has to be chosen by
        // comparing the name.
        QWidget* c = container == QLatin1String("tarvReceiverWindow") ? &h.w()
                                                                       : h.w().findChild<QWidget*>(container);
        QVERIFY(c);
        l = c->layout();
    }
    QVERIFY(l);
    QCOMPARE(l->objectName(), layout);
    QCOMPARE(QString::fromLatin1(l->metaObject()->className()), kind);
    // The mode panel is recognised by its address, not by its name, and gets a fixed label at the
    // same index. This works because itemNames() returns one entry per layout item in the same
    // order.
    QStringList names = itemNames(l);
    for (int i = 0; i < l->count(); ++i)
        if (l->itemAt(i)->widget() == h.w().modulationWidget()->widget())
            names[i] = QStringLiteral("mode panel");
    // The selectors by what they are, whatever their own forms call them.
    for (QString& n : names) {
        // A selector may appear under its object name or, when it has none, under its class name
        // in brackets. Both forms are turned into one label, so the table does not depend on which
        // of them applies.
        if (n == h.w().modulationWidget()->objectName() || n == QLatin1String("<ModulationWidget>"))
            n = QStringLiteral("ModulationWidget");
        if (n == h.w().bandWidget()->objectName() || n == QLatin1String("<BandWidget>"))
            n = QStringLiteral("BandWidget");
    }
    QCOMPARE(names, children);
}

void tst_receiver_window::sharedNames_data()
{
    // Names found more than once in the window's tree. A plain findChild() returns just one of the
    // pair, so whoever looks up such a control needs another mark: an index, a button id or the
    // menu it opens. If a count changes here, the indexes used with Host::named() may point
    // elsewhere.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::newRow("line out") << "ButtonLineout" << 2;
    QTest::newRow("agc and step") << "ComboBoxAgc" << 2;
    QTest::newRow("break-in menu and profiles") << "ButtonBreakInMenu" << 2;
    QTest::newRow("receive antennas") << "CbRxAntWindow" << 2;
    QTest::newRow("transmit antennas") << "CbTxAntWindow" << 2;
    QTest::newRow("transmit vfo") << "ButtonVfoTx" << 2;
    QTest::newRow("dsp notch") << "ButtonDspNf" << 2;
}

void tst_receiver_window::sharedNames()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    Host& h = sharedHost();
    QCOMPARE(h.w().findChildren<QWidget*>(name).size(), count);
}

// The tool rows as the two layouts hold them, beside the first row's items
// that are neither tool row nor slider row.
void tst_receiver_window::pluginDevice()
{
    Host h;
    h.rebuild();
    tarvReceiverWindow& w = h.w();
    // One slider per microphone of the plug-in, numbered from 0 and each running from 0 to 70. The
    // microphone number is the index into this list.
    QCOMPARE(w.micSliders().size(), 4);
    for (int i = 0; i < 4; ++i) {
        TarvSlider* s = w.micSliders().at(i);
        QCOMPARE(s->objectName(), QStringLiteral("micSlider%1").arg(i));
        QCOMPARE(s->minimum(), 0);
        QCOMPARE(s->maximum(), 70);
    }
    QVERIFY(h.named<QPushButton>("ButtonVox")->isVisibleTo(&w));
    QVERIFY(h.named<QPushButton>("ButtonIQ")->isVisibleTo(&w));
    QVERIFY(h.named<QPushButton>("ButtonMic")->isVisibleTo(&w));
    QVERIFY(h.named<QPushButton>("ButtonMox")->isVisibleTo(&w));
    QCOMPARE(w.smeter()->powerMode(), SMeter::Power30W);
    // A device with a single range offers nothing to choose between, so no range buttons are made
    // for either VFO and their container is hidden.
    QVERIFY(w.globalBandButtons().isEmpty());
    QVERIFY(w.globalBandButtonsB().isEmpty());
    QVERIFY(!h.named<QWidget>("ReceiverWindowWidgetGlobalBand")->isVisibleTo(&w));
    QVERIFY(h.vfoTx(0)->isChecked());

    // Displays, keypad and panorama end at 160 MHz.
    Scale* a = h.named<Scale>("ScaleVFOA");
    a->setFreq(200000000.0);
    QCOMPARE(a->getFreq(), 160000000.0);
    a->setFreq(-5.0);
    QCOMPARE(a->getFreq(), 0.0);
    Scale* b = h.named<Scale>("ScaleVFOB");
    b->setFreq(170000000.0);
    QCOMPARE(b->getFreq(), 160000000.0);
    // The keypad's limit is read from the validator of its input line. It has to match the limit
    // of the two displays, since all of them are meant to end at the same frequency.
    auto* validator = qobject_cast<const QDoubleValidator*>(w.numPad()->lineEdit()->validator());
    QVERIFY(validator);
    QCOMPARE(validator->top(), 160000000.0);
    // The full-screen button ends the first row, the Mic button and its
    // sliders the second.
    auto* row = findLayout(&w, QStringLiteral("LayoutManageTools"));
    QVERIFY(row);
    QCOMPARE(itemName(row->itemAt(row->count() - 1)), QStringLiteral("ButtonFullScreen"));
    auto* sliders = findLayout(&w, QStringLiteral("LayoutManageToolsSliders"));
    QVERIFY(sliders);
    // The last five items are compared, counted from the end, so controls added earlier in the row
    // do not disturb the check. Anything appended after the sliders does.
    QCOMPARE(itemNames(sliders).mid(sliders->count() - 5),
             (QStringList{"ButtonMic", "micSlider0", "micSlider1", "micSlider2", "micSlider3"}));
    QCOMPARE(w.profile().rangeLastBand.size(), 0);
    // One range gives one VFO B frequency, the middle of 1810000 and 2000000, which is 1905000.
    // The list of last bands stays empty for a single range, as the row "one range" in
    // ranges_data() also expects.
    QCOMPARE(w.profile().rangeVfoB, QVector<double>{double((1810000ULL + 2000000ULL) / 2)});
}

void tst_receiver_window::ranges_data()
{
    // The last column holds the band index remembered for each range. A single range keeps none.
    // From two ranges on, the first gets band 0 and the second, 100 to 200 MHz, band 12; the third
    // and any after it get 13, so five ranges give 0, 12, 13, 13, 13.
    QTest::addColumn<int>("ranges");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QVector<int>>("lastBands");
    QTest::newRow("one range") << 1 << 0 << QVector<int>{};
    QTest::newRow("two ranges") << 2 << 2 << QVector<int>{0, 12};
    QTest::newRow("three ranges") << 3 << 3 << QVector<int>{0, 12, 13};
    QTest::newRow("five ranges") << 5 << 5 << QVector<int>{0, 12, 13, 13, 13};
}

void tst_receiver_window::ranges()
{
    QFETCH(int, ranges);
    QFETCH(int, buttons);
    QFETCH(QVector<int>, lastBands);
    Host h;
    // The window was already built from the unchanged device, so the new number of ranges takes
    // effect only with the rebuild.
    h.device.ranges = ranges;
    h.rebuild();
    tarvReceiverWindow& w = h.w();
    QCOMPARE(w.globalBandButtons().size(), buttons);
    QCOMPARE(w.globalBandButtonsB().size(), buttons);
    QCOMPARE(w.profile().rangeLastBand, lastBands);
    QCOMPARE(h.named<QWidget>("ReceiverWindowWidgetGlobalBand")->isVisibleTo(&w), buttons > 0);
    // Both VFOs have their own set of buttons in range order. Each caption comes from the range's
    // name, such as "R1" for the second, and only the first range starts checked.
    for (int i = 0; i < buttons; ++i) {
        QCOMPARE(w.globalBandButtons().at(i)->objectName(), QStringLiteral("ReceiverWindowButtonGlobalBand%1").arg(i));
        QCOMPARE(w.globalBandButtonsB().at(i)->objectName(),
                 QStringLiteral("ReceiverWindowButtonGlobalBandVfoB%1").arg(i));
        QCOMPARE(w.globalBandButtons().at(i)->text(), QStringLiteral("R%1").arg(i));
        QCOMPARE(w.globalBandButtons().at(i)->isChecked(), i == 0);
        QCOMPARE(w.globalBandButtonsB().at(i)->isChecked(), i == 0);
    }
    if (ranges >= 2) {
        // The first range's limits, the panorama at the first band's centre.
        Scale* a = h.named<Scale>("ScaleVFOA");
        // 150 MHz lies inside the second range, yet the display stops at 100 MHz. The limit
        // belongs to the selected range and not to everything the device covers.
        a->setFreq(150000000.0);
        QCOMPARE(a->getFreq(), 100000000.0);
    }
    // A rebuild for the same device replaces the list instead of appending.
    h.rebuild();
    QCOMPARE(w.profile().rangeLastBand, lastBands);
    QCOMPARE(w.globalBandButtons().size(), buttons);
}

void tst_receiver_window::receiveOnly()
{
    Host h;
    // One receiver and no transmitter. The 0 is passed on as an answer of its own, since only a
    // negative count means "as the plug-in".
    h.device.receivers = 1;
    h.device.transmitters = 0;
    h.rebuild();
    tarvReceiverWindow& w = h.w();
    auto* row = findLayout(&w, QStringLiteral("LayoutManageTools"));
    QVERIFY(row);
    // Without a transmitter the Mixer, EQ, IQ and RF controls sit in the first row, while
    // tree_data() shows them in the second for a device that transmits. The positions include
    // hidden controls, and a missing name gives -1, which fails the comparison as well.
    const QStringList names = itemNames(row);
    QCOMPARE(names.indexOf("ButtonMixer"), 2);
    QCOMPARE(names.indexOf("ButtonEq"), 3);
    QCOMPARE(names.indexOf("ButtonIQ"), 7);
    QCOMPARE(names.indexOf("LayCTCSS"), 8);
    QCOMPARE(names.indexOf("LabelRf"), 14);
    QCOMPARE(names.indexOf("SliderRf"), 15);
    // The button is hidden on such a device but still works: a change of its checked state in code
    // reaches the device manager, as the last lines of this test check in both directions.
    QPushButton* mute = h.named<QPushButton>("ButtonMuteRx");
    QVERIFY(!mute->isVisibleTo(&w));
    QVERIFY(!h.named<QPushButton>("ButtonMox")->isVisibleTo(&w));
    QVERIFY(!h.vfoTx(0)->isVisibleTo(&w));
    QVERIFY(h.named<QWidget>("WidgetSplitter1")->isVisibleTo(&w));
    QVERIFY(!h.named<QPushButton>("ButtonTransmitter")->isVisibleTo(&w));
    // Toggling Mute sets the main mute; the sync client's state reaches Mute.
    DeviceManagerAbstract* hub = h.loader.getManager();
    mute->setChecked(true);
    QVERIFY(hub->mainMute());
    mute->setChecked(false);
    QVERIFY(!hub->mainMute());
}

void tst_receiver_window::remoteDevice()
{
    Host h;
    h.device.remote = true;
    h.rebuild();
    QVERIFY(!h.named<QPushButton>("ButtonRxEqEnable")->isVisibleTo(&h.w()));
    QVERIFY(!h.named<QPushButton>("ButtonDspNb2")->isEnabled());
    QVERIFY(!h.named<QPushButton>("ButtonMuteRx")->isEnabled());
    QVERIFY(!h.named<QPushButton>("ButtonBreakInEnable")->isEnabled());
    // Two buttons are called ButtonBreakInMenu. The right one is told by the menu it opens, not by
    // its position in the tree.
    QPushButton* breakInMenu = nullptr;
    for (QPushButton* b : h.w().findChildren<QPushButton*>("ButtonBreakInMenu"))
        if (b->menu() == h.w().breakInMenu())
            breakInMenu = b;
    QVERIFY(breakInMenu);
    QVERIFY(!breakInMenu->isEnabled());
    // The counterpart to the checks above: being remote takes away particular controls and does
    // not disable the whole DSP row.
    QVERIFY(h.named<QPushButton>("ButtonDspApf")->isEnabled());
}

void tst_receiver_window::powerScale_data()
{
    // The rows sit on both sides of each limit. Both limits are inclusive: 10 W still gets the 10
    // W scale and 11 W the 30 W one, while 30 W keeps it and 31 W moves to 120 W.
    QTest::addColumn<int>("watts");
    QTest::addColumn<int>("scale");
    QTest::newRow("10 W") << 10 << int(SMeter::Power10W);
    QTest::newRow("11 W") << 11 << int(SMeter::Power30W);
    QTest::newRow("30 W") << 30 << int(SMeter::Power30W);
    QTest::newRow("31 W") << 31 << int(SMeter::Power120W);
}

void tst_receiver_window::powerScale()
{
    QFETCH(int, watts);
    QFETCH(int, scale);
    Host h;
    h.device.watts = watts;
    h.rebuild();
    QCOMPARE(int(h.w().smeter()->powerMode()), scale);
}

void tst_receiver_window::secondCall()
{
    Host h;
    h.device.ranges = 3;
    h.rebuild();
    tarvReceiverWindow& w = h.w();
    // The senders are looked up once and used again after the second rebuild, so the table may
    // name only controls that outlive a rebuild. Range buttons and microphone sliders are replaced
    // each time and are checked separately below.
    const struct
    {
        QObject* sender;
        const char* signal;
    } signals_[] = {
        {h.named<QComboBox>("ComboBoxAgc", 0), SIGNAL(currentIndexChanged(int))},
        {h.named<QComboBox>("ComboBoxAgc", 1), SIGNAL(currentIndexChanged(int))},
        {h.named<TarvSlider>("SliderRf"), SIGNAL(valueChanged(int))},
        {h.named<TarvSlider>("SliderRf"), SIGNAL(entered())},
        {h.named<TarvSlider>("SliderDrive"), SIGNAL(leaved())},
        {h.named<TarvSlider>("SliderToneDrive"), SIGNAL(valueChanged(int))},
        {h.named<TarvSlider>("SliderCwSpeed"), SIGNAL(entered())},
        {h.named<Scale>("ScaleVFOB"), SIGNAL(changedFreq(double))},
        {w.panorama(), SIGNAL(changedVfoB(double))},
        {w.panorama(), SIGNAL(changedBandFilterA(double, double))},
        {h.named<QPushButton>("ButtonMuteRx"), SIGNAL(toggled(bool))},
        {w.filtersWidgets(), SIGNAL(filterChanged(unsigned int))},
    };
    // The counts before and after are compared with each other, not with fixed numbers. A rebuild
    // that connects again without taking the former connection away raises a count and fails, and
    // a lost connection lowers it.
    QList<int> counts;
    for (const auto& s : signals_)
        counts << ReceiverCount::of(s.sender, s.signal);
    // QPointer turns null when its object is destroyed, so the checks after the rebuild prove real
    // deletion and not just removal from the window's lists. They rely on rebuild() delivering the
    // deferred deletions.
    QList<QPointer<QPushButton>> oldButtons;
    for (QPushButton* b : w.globalBandButtons())
        oldButtons << b;
    QList<QPointer<TarvSlider>> oldSliders;
    for (TarvSlider* s : w.micSliders())
        oldSliders << s;

    h.rebuild();
    QList<int> after;
    for (const auto& s : signals_)
        after << ReceiverCount::of(s.sender, s.signal);
    QCOMPARE(after, counts);
    for (const auto& b : oldButtons)
        QVERIFY(b.isNull());
    for (const auto& s : oldSliders)
        QVERIFY(s.isNull());
    QCOMPARE(w.globalBandButtons().size(), 3);
    QCOMPARE(w.micSliders().size(), 4);
    // The digit at the end of the pattern keeps VFO B's buttons out. Their names go on with "VfoB"
    // before the number, so "ReceiverWindowButtonGlobalBand0" matches and
    // "ReceiverWindowButtonGlobalBandVfoB0" does not.
    QCOMPARE(w.findChildren<QPushButton*>(QRegularExpression("^ReceiverWindowButtonGlobalBand\\d")).size(), 3);
    QCOMPARE(w.findChildren<TarvSlider*>(QRegularExpression("^micSlider")).size(), 4);
    // A new slider is wired once: a move reaches the window's handler.
    TarvSlider probe;
    // A slider that belongs to nobody shows how many receivers the class connects for itself. One
    // more than that is the window's single handler; two more would mean that every move is
    // handled twice.
    QCOMPARE(ReceiverCount::of(w.micSliders().first(), SIGNAL(valueChanged(int))),
             ReceiverCount::of(&probe, SIGNAL(valueChanged(int))) + 1);
}

void tst_receiver_window::microphoneChange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("microphone");
    // The index of the one slider that may be visible, or -1 for none. CW and DIGL show none
    // whichever microphone is chosen, while USB and DIGU show the slider of the chosen one.
    QTest::addColumn<int>("shown");
    QTest::newRow("USB, mic 2") << int(DeviceFunctionsAbstract::USB) << 1 << 1;
    QTest::newRow("USB, headset") << int(DeviceFunctionsAbstract::USB) << 3 << 3;
    QTest::newRow("CW shows none") << int(DeviceFunctionsAbstract::CW) << 1 << -1;
    QTest::newRow("DIGL shows none") << int(DeviceFunctionsAbstract::DIGL) << 2 << -1;
    QTest::newRow("DIGU shows it") << int(DeviceFunctionsAbstract::DIGU) << 2 << 2;
}

void tst_receiver_window::microphoneChange()
{
    QFETCH(int, mode);
    QFETCH(int, microphone);
    QFETCH(int, shown);
    Host h;
    h.device.microphones = 1; // one slider only: an index past it must show nothing
    h.rebuild();
    h.w().modulationWidget()->setModulation(Mode(mode));
    h.sent.clear();
    h.w().microphoneControl()->setCurrent(microphone);
    QVERIFY2(h.sent.contains(QStringLiteral("64 0 %1").arg(microphone)), qPrintable(h.sent.join('|')));
    // No row expects slider 0, so this single slider must be hidden in each of them, also when the
    // chosen microphone has no slider of its own.
    const QList<TarvSlider*>& sliders = h.w().micSliders();
    QCOMPARE(sliders.size(), 1);
    QCOMPARE(sliders.first()->isVisibleTo(&h.w()), shown == 0);

    // The same steps on a window with all four sliders of the plug-in. The command must go out in
    // every mode, even where nothing is shown. With shown = -1 no index matches, so all four have
    // to be hidden.
    Host four;
    four.rebuild();
    four.w().modulationWidget()->setModulation(Mode(mode));
    four.sent.clear();
    four.w().microphoneControl()->setCurrent(microphone);
    QVERIFY(four.sent.contains(QStringLiteral("64 0 %1").arg(microphone)));
    for (int i = 0; i < four.w().micSliders().size(); ++i)
        QCOMPARE(four.w().micSliders().at(i)->isVisibleTo(&four.w()), i == shown);
}

void tst_receiver_window::controlsVisible_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("tx");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("big");
    QTest::addColumn<bool>("txControls");
    QTest::addColumn<bool>("rf");
    QTest::addColumn<bool>("stereo");
    QTest::addColumn<bool>("nfm");
    QTest::addColumn<QString>("iqRow");

    const int usb = DeviceFunctionsAbstract::USB, nfm = DeviceFunctionsAbstract::NFM,
              wfm = DeviceFunctionsAbstract::WFM, drm = DeviceFunctionsAbstract::DRM;
    const QString tools = "LayoutManageTools", sliders = "LayoutManageToolsSliders";
    // The transmit controls need a device that transmits or is remote, and a mode that is not
    // receive-only. The RF controls are absent in NFM and WFM. The tone and repeater buttons need
    // NFM together with a transmitter, and Stereo needs WFM on a local device.
    QTest::newRow("USB tx") << usb << true << false << false << true << true << false << false << sliders;
    QTest::newRow("USB tx 4K") << usb << true << false << true << true << true << false << false << sliders;
    QTest::newRow("USB rx only") << usb << false << false << false << false << true << false << false << tools;
    QTest::newRow("USB rx only 4K") << usb << false << false << true << false << true << false << false << tools;
    QTest::newRow("USB remote rx") << usb << false << true << false << true << true << false << false << sliders;
    QTest::newRow("NFM tx") << nfm << true << false << false << true << false << false << true << sliders;
    QTest::newRow("NFM tx 4K") << nfm << true << false << true << true << false << false << true << sliders;
    QTest::newRow("NFM rx only") << nfm << false << false << false << false << false << false << false << tools;
    QTest::newRow("WFM local") << wfm << true << false << false << false << false << true << false << tools;
    QTest::newRow("WFM remote") << wfm << true << true << true << false << false << false << false << tools;
    QTest::newRow("DRM") << drm << true << false << false << false << true << false << false << tools;
    QTest::newRow("DRM 4K") << drm << false << false << true << false << true << false << false << tools;
}

void tst_receiver_window::controlsVisible()
{
    QFETCH(int, mode);
    QFETCH(bool, tx);
    QFETCH(bool, remote);
    QFETCH(bool, big);
    QFETCH(bool, txControls);
    QFETCH(bool, rf);
    QFETCH(bool, stereo);
    QFETCH(bool, nfm);
    QFETCH(QString, iqRow);

    Host h;
    h.device.transmitters = tx ? 1 : 0;
    h.device.remote = remote;
    h.rebuild();
    h.setDisplay4K(big);
    tarvReceiverWindow& w = h.w();
    // The mode is passed straight to the window's method and the mode selector is not touched, so
    // only the showing and hiding of controls is tested.
    w.onControlsVisible(Mode(mode));
    for (const char* name : {"ButtonVoicePlay", "ButtonVoiceRec", "SliderDrive", "LabelDrive", "SliderToneDrive",
                             "LabelToneDrive"})
        QVERIFY2(h.named<QWidget>(name)->isVisibleTo(&w) == txControls, name);
    QCOMPARE(h.named<QWidget>("SliderRf")->isVisibleTo(&w), rf);
    QCOMPARE(h.named<QWidget>("LabelRf")->isVisibleTo(&w), rf);
    // Found by its caption among all buttons of the tree. This depends on no translation being
    // installed while the test runs.
    QPushButton* stereoButton = nullptr;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Stereo"))
            stereoButton = b;
    QVERIFY(stereoButton);
    QCOMPARE(stereoButton->isVisibleTo(&w), stereo);
    for (const char* name : {"ButtonCTCSSEnable", "ButtonCTCSSMenu", "ButtonBurstToneEnable", "ButtonBurstToneMenu",
                             "ButtonRPTREnable", "ButtonRPTRMenu"})
        QVERIFY2(h.named<QWidget>(name)->isVisibleTo(&w) == nfm, name);
    // The rows' widget is as high as its rows need at the first-start
    // width (a transceiver's receive-only modes keep the height of the mode
    // before, which the next check holds), and no shown control is lower
    // than it asks for.
    w.resize(860, 800);
    // The comparisons up to here ask only whether a control would be visible inside its window and
    // need no shown window. The heights that follow need real geometry, so the window is shown and
    // pending layout requests are delivered first.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* rows = h.named<QWidget>("WidgetManageTools");
    // In WFM and DRM a device that can transmit, or a remote one, hides its transmit controls but
    // keeps the room they took. The height may then exceed what the rows need; in all other cases
    // it must match exactly.
    const bool keepsHeight = (tx || remote) && (mode == DeviceFunctionsAbstract::WFM || mode == DeviceFunctionsAbstract::DRM);
    if (keepsHeight)
        QVERIFY(rows->height() >= rows->heightForWidth(rows->width()));
    else
        QCOMPARE(rows->height(), rows->heightForWidth(rows->width()));
    if (keepsHeight) {
        // Back to a sideband mode and into this one again: the rows, and so
        // the mode row below them, stay where they are.
        w.onControlsVisible(DeviceFunctionsAbstract::USB);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The height in the sideband mode is the reference. Returning to the mode under test must
        // not change it, or the rows below would jump with each mode change.
        const int sideband = rows->height();
        w.onControlsVisible(Mode(mode));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(rows->height(), sideband);
    }
    // Controls in the nested row layouts still have the rows' widget as their parent, so the
    // parent test covers both rows and leaves out the inner parts of composite controls.
    for (QWidget* c : rows->findChildren<QWidget*>())
        if (c->isVisibleTo(rows) && c->parentWidget() == rows)
            QVERIFY2(c->height() >= c->sizeHint().height(),
                     qPrintable(QStringLiteral("%1 %2 of %3").arg(c->objectName()).arg(c->height()).arg(c->sizeHint().height())));
    QLayout* row = findLayout(&w, iqRow);
    QVERIFY(row);
    const QStringList names = itemNames(row);
    // IQ, Mixer and EQ follow the reference widget of their row in order.
    const int iq = names.indexOf("ButtonIQ");
    QVERIFY2(iq > 0, qPrintable(names.join(',')));
    QCOMPARE(names.mid(iq, 3), (QStringList{"ButtonIQ", "ButtonMixer", "ButtonEq"}));
    // In the first row the three buttons follow an unnamed push button, in the second the
    // ButtonVoiceRec.
    QCOMPARE(names.at(iq - 1), iqRow == QLatin1String("LayoutManageTools") ? QString("<QPushButton>")
                                                                            : QString("ButtonVoiceRec"));
}

void tst_receiver_window::sizes_data()
{
    QTest::addColumn<bool>("big");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("antennas");
    QTest::addColumn<bool>("step");
    QTest::addColumn<bool>("compact");
    // Rows one pixel apart pin the limits: the antenna panel appears at 950 and the step selector
    // at 1110. In the 4K density the panel appears at 1380 and the full filter buttons at 1564,
    // while for the step selector the rows show only that it appears after 1380 and by 1508.
    QTest::newRow("949") << false << 949 << false << false << true;
    QTest::newRow("950") << false << 950 << true << false << true;
    QTest::newRow("1109") << false << 1109 << true << false << true;
    QTest::newRow("1110") << false << 1110 << true << true << true;
    QTest::newRow("1155") << false << 1155 << true << true << true;
    // From 1156 the filter buttons may go in full, but only where they keep
    // clear of the DSP switches centred beside them: at 1156 they do not.
    QTest::newRow("1156") << false << 1156 << true << true << true;
    QTest::newRow("1400") << false << 1400 << true << true << false;
    QTest::newRow("4K 1379") << true << 1379 << false << false << true;
    QTest::newRow("4K 1380") << true << 1380 << true << false << true;
    QTest::newRow("4K 1508") << true << 1508 << true << true << true;
    QTest::newRow("4K 1563") << true << 1563 << true << true << true;
    QTest::newRow("4K 1564") << true << 1564 << true << true << false;
}

void tst_receiver_window::sizes()
{
    QFETCH(bool, big);
    QFETCH(int, width);
    QFETCH(bool, antennas);
    QFETCH(bool, step);
    QFETCH(bool, compact);
    Host h;
    h.setDisplay4K(big);
    h.w().on4K(big);
    // The size is handed to the window's method directly. The window is neither resized nor shown,
    // which is why visibility is asked relative to the window.
    h.w().updateSize(QSize(width, 600));
    QCOMPARE(h.w().antennaPanel()->isVisibleTo(&h.w()), antennas);
    QCOMPARE(h.named<QWidget>("LabelVfoStep")->isVisibleTo(&h.w()), step);
    QCOMPARE(h.named<QComboBox>("ComboBoxAgc", 1)->isVisibleTo(&h.w()), step);
    QCOMPARE(h.w().filtersWidgets()->compactMode(), compact);
    QCOMPARE(h.named<QWidget>("WidgetBandModeTools")->maximumHeight(), big ? 32 : 24);
}

void tst_receiver_window::meterWidth_data()
{
    QTest::addColumn<bool>("big");
    QTest::addColumn<int>("wide");
    QTest::addColumn<int>("narrow");
    QTest::newRow("1600 then 860") << false << 1600 << 860;
    QTest::newRow("2400 then 860") << false << 2400 << 860;
    QTest::newRow("2400 then 1100") << false << 2400 << 1100;
    QTest::newRow("4K 2600 then 1300") << true << 2600 << 1300;
}

// The S-meter's minimum width follows the window both ways: after a wide
// window is narrowed it is what the narrow window alone gives it, and the
// meter stays right of VFO A, inside the window.
void tst_receiver_window::meterWidth()
{
    QFETCH(bool, big);
    QFETCH(int, wide);
    QFETCH(int, narrow);
    // Brings a window into the requested density and then to its width, in the same order for both
    // hosts, so that their meters can be compared. Returns whether the window got onto the screen
    // in time.
    auto shown = [big](Host& h, int width) {
        // As in the main window, which gives its transceiver windows their
        // minimum width from its size mediator (the window's own contents
        // would hold a top-level window at their width).
        h.w().setMinimumWidth(600);
        h.setDisplay4K(big);
        h.w().on4K(big);
        h.w().onUpdateControls();
        h.w().resize(width, 700);
        h.w().show();
        return QTest::qWaitForWindowExposed(&h.w());
    };
    // The meter and VFO A have different parents, so their own coordinates cannot be compared.
    // Both rectangles are mapped to the window first.
    auto rectIn = [](QWidget* w, QWidget* top) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); };
    // The layout has settled when the meter is as wide as its minimum and
    // one more pass of events leaves that minimum as it is.
    auto settled = [](Host& h) {
        // Events are run more than once because handling one layout request may post another. A
        // minimum that still changes during these passes means that the layout is not finished.
        SMeter* meter = h.w().smeter();
        const int before = meter->minimumWidth();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return meter->minimumWidth() == before && meter->width() == before;
    };

    // This window never gets wide. Its meter shows what the narrow width gives by itself and is
    // the measure for the window that is narrowed later.
    Host alone;
    QVERIFY(shown(alone, narrow));
    QTRY_VERIFY_WITH_TIMEOUT(settled(alone), 20000);
    const int narrowMeter = alone.w().smeter()->minimumWidth();

    Host h;
    QVERIFY(shown(h, wide));
    QTRY_VERIFY_WITH_TIMEOUT(settled(h), 20000);
    const int wideMeter = h.w().smeter()->minimumWidth();
    // If the wide window did not give a larger meter, the narrowing below would prove nothing.
    QVERIFY2(wideMeter > narrowMeter, qPrintable(QStringLiteral("%1 vs %2").arg(wideMeter).arg(narrowMeter)));
    // The wide window gives the meter three quarters of the strip's right
    // part, as the part is laid out.
    QWidget* right = h.named<QWidget>("WidgetScaleRight");
    // Three quarters of the right part, held between 100 and 600, or 200 and 830 in 4K. In the
    // normal density a part 700 wide gives 525, while one of 1000 gives 750 and is cut to 600. Two
    // pixels are allowed for rounding.
    QVERIFY(std::abs(wideMeter - qBound(big ? 200 : 100, int(0.75 * right->width()), big ? 830 : 600)) <= 2);

    h.w().resize(narrow, 700);
    // A shown window may take its new size only after the window system has answered, so the width
    // is waited for and not assumed.
    QTRY_COMPARE_WITH_TIMEOUT(h.w().width(), narrow, 20000);
    // It follows the width down again, to what the narrow window alone gives
    // it (within a few pixels: the left part's own widgets may prefer a
    // little more room after a wide layout).
    QTRY_VERIFY_WITH_TIMEOUT(settled(h) && h.w().smeter()->minimumWidth() < wideMeter, 20000);
    const int narrowed = h.w().smeter()->minimumWidth();
    QVERIFY2(std::abs(narrowed - narrowMeter) <= 16,
             qPrintable(QStringLiteral("meter %1 after narrowing, %2 alone").arg(narrowed).arg(narrowMeter)));
    // Both windows are now narrow, and in both the meter has to end up clear of VFO A and within
    // the window's right edge.
    for (Host* host : {&alone, &h}) {
        QWidget* top = &host->w();
        const QRect meter = rectIn(host->w().smeter(), top);
        const QRect vfoA = rectIn(host->named<QWidget>("ScaleVFOA"), top);
        QVERIFY2(!meter.intersects(vfoA), qPrintable(QStringLiteral("meter %1+%2, VFO A %3+%4")
                                                        .arg(meter.x()).arg(meter.width()).arg(vfoA.x()).arg(vfoA.width())));
        QVERIFY(meter.left() > vfoA.right());
        QVERIFY2(meter.right() < top->width(), qPrintable(QString::number(meter.right())));
    }
}

void tst_receiver_window::bandDefaults()
{
    Host h;
    h.rebuild();
    // A reference and not a copy, so the checks after the second rebuild see the lists that
    // rebuild left behind.
    const tarvReceiverWindow::BandProfile& p = h.w().profile();
    const int modes = h.device.listModes().size();
    // The lists have 15 entries with a fixed last one: its centre is 1500000 and its mode 0. The
    // mode of the first entry comes from the device's default for that band.
    QCOMPARE(p.bandCentreFreq.size(), 15);
    QCOMPARE(p.bandMode.size(), 15);
    QCOMPARE(p.bandToneDrive.size(), 15);
    QCOMPARE(p.bandCentreFreq.last(), 1500000.0);
    QCOMPARE(p.bandCentreFreq.at(3), 7100000.0);
    QCOMPARE(p.bandMode.last(), 0u);
    QCOMPARE(p.bandMode.at(0), unsigned(h.device.defaultMode(0)));
    QCOMPARE(p.bandDbmOffset.at(5), 140.0f);
    QCOMPARE(p.bandPreamp.at(5), unsigned(h.device.defaultPreamp()));
    QCOMPARE(p.modeAgc.size(), modes);
    QCOMPARE(p.modeVfoStep.at(0), 3u);
    QCOMPARE(p.modeSqlLevel.at(0), -100);
    // These settings are kept by band first and by mode second, so at(2).at(4) is the third band
    // in mode 4. The inner lists must cover every mode the device lists, and the last band is no
    // exception.
    QCOMPARE(p.bandModeRf.size(), 15);
    QCOMPARE(p.bandModeRf.at(14).size(), modes);
    QCOMPARE(p.bandModeDrive.at(2).at(4), 50.0f);
    QCOMPARE(p.bandModeFilterBand.at(2).at(int(DeviceFunctionsAbstract::USB)).high,
             h.device.listFilterNum(DeviceFunctionsAbstract::USB, 0).high);
    QCOMPARE(h.w().preampLpf(), h.device.defaultPreamp());
    QCOMPARE(h.w().currentBand(), 0);

    // A rebuild after the tune drive moved replaces the entries: the new value
    // is the one in effect, and the list keeps one entry per band.
    h.named<TarvSlider>("SliderToneDrive")->setValue(33);
    h.rebuild();
    QCOMPARE(p.bandToneDrive.size(), 15);
    QCOMPARE(p.bandToneDrive.first(), 33.0f);
    QCOMPARE(p.bandCentreFreq.size(), 15);
}

void tst_receiver_window::bandStackDefaults_data()
{
    // Each row holds the three entries of one band's stack in the order in which switching reaches
    // them, with the modes as plain numbers of the Mode type.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<double>>("frequencies");
    QTest::addColumn<QVector<int>>("modes");
    QTest::newRow("40M") << "40M" << QVector<double>{7005000, 7070000, 7100000} << QVector<int>{5, 3, 3};
    QTest::newRow("20M") << "20M" << QVector<double>{14001000, 14150000, 14200000} << QVector<int>{5, 4, 4};
    QTest::newRow("11M") << "11M" << QVector<double>{26980000, 27200000, 27500000} << QVector<int>{6, 6, 6};
    QTest::newRow("2M") << "2M" << QVector<double>{144100000, 144500000, 144550000} << QVector<int>{5, 4, 6};
    // No frequencies: the centre of the band plan's 60 m band for all three.
    QTest::newRow("60M") << "60M" << QVector<double>{} << QVector<int>{5, 3, 3};
}

void tst_receiver_window::bandStackDefaults()
{
    QFETCH(QString, name);
    QFETCH(QVector<double>, frequencies);
    QFETCH(QVector<int>, modes);
    Host h;
    h.rebuild();
    BandStack* stack = h.w().bandStack();
    // Kept signed until it has been checked, because a name that is not found gives a negative
    // index. Converted to unsigned at once, it would pass as a very large one.
    int index = stack->getIndex(name);
    QVERIFY(index >= 0);
    QSignalSpy spy(stack, &BandStack::state);
    stack->setCurrentBand(unsigned(index), true);
    QVector<double> seen;
    QVector<int> seenModes;
    bool ok = false;
    BandStackParam p = stack->getParam(unsigned(index), ok);
    QVERIFY(ok);
    seen << p.centerFreq;
    seenModes << int(p.modulation);
    // The first entry was read above and each switch moves on to the next one, so two rounds
    // complete the three. For 40M the frequencies come out as 7005000, 7070000 and 7100000.
    for (int i = 0; i < 2; ++i) {
        stack->setSwitchStack();
        p = stack->getParam(unsigned(index), ok);
        seen << p.centerFreq;
        seenModes << int(p.modulation);
    }
    if (frequencies.isEmpty()) {
        const AmateurRegion::BandInfo info = AmateurRegion::instance()->getInfo(AmateurRegion::Band(2));
        const double centre = double((quint64(info.start) + quint64(info.stop)) / 2);
        // The device band's own centre would be 5359000. If the band plan gave the same number,
        // the comparison below could not tell which of the two sources had been used.
        QVERIFY(centre != double((5351500ULL + 5366500ULL) / 2)); // not the device band's own centre
        frequencies = {centre, centre, centre};
    }
    QCOMPARE(seen, frequencies);
    QCOMPARE(seenModes, modes);
}

void tst_receiver_window::retranslate()
{
    Host h;
    h.rebuild();
    tarvReceiverWindow& w = h.w();
    // One call is made before the first snapshot, so both snapshots show what retranslate() itself
    // writes. Texts from the construction that differ would otherwise count as a change.
    w.retranslate();
    const QMap<QString, QString> source = snapshot(w);
    w.retranslate();
    QCOMPARE(snapshot(w), source); // a second call changes nothing

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A translation source file is written on the fly. The context has to be the window's class
    // name, since tr() looks its texts up under that name; under another one no translation would
    // be found.
    QString ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"de\">"
                 "<context><name>tarvReceiverWindow</name>";
    // The texts are escaped because several hold characters with a meaning in XML: "B<->A" would
    // otherwise break the file.
    for (const char* text : catalogue)
        ts += QStringLiteral("<message><source>%1</source><translation>%2</translation></message>")
                  .arg(QString(text).toHtmlEscaped(), translated(text).toHtmlEscaped());
    ts += "</context></TS>\n";
    QFile f(dir.filePath("window.ts"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ts.toUtf8());
    // Closed before the tool starts, so that the complete text is on disk when the other process
    // reads it.
    f.close();
    const QString tool = lrelease();
    QVERIFY2(!tool.isEmpty(), "lrelease not found");
    QProcess p;
    p.start(tool, {"-silent", f.fileName(), "-qm", dir.filePath("window.qm")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QTranslator translator;
    QVERIFY(translator.load(dir.filePath("window.qm")));
    QVERIFY(qApp->installTranslator(&translator));

    w.retranslate();
    const QMap<QString, QString> after = snapshot(w);
    // Every catalogue text shows its translation somewhere: as a whole text,
    // or as the unit of a suffix (" " + unit).
    QStringList missing;
    // Looks through the values of all widgets, not at particular ones. For the unit "kHz" either
    // "~kHz" as a whole text or " ~kHz" as a suffix will do. All texts not found are collected, so
    // one failure names them all.
    for (const char* text : catalogue) {
        const QString t = translated(text);
        bool found = false;
        for (const QString& v : after)
            found = found || v == t || v == QStringLiteral(" ") + t;
        if (!found)
            missing << text;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(" | ")));
    // The named controls of the tables show no source text any more.
    for (const char* name : {"ButtonMox", "ButtonTone", "ButtonSql", "ButtonDspNr", "ButtonVfoAToVfoB",
                             "ButtonLockAll", "LabelRf", "LabelAgc", "ButtonRit", "LabelXitOffset",
                             "ButtonCTCSSEnable", "ButtonRPTREnable"}) {
        QWidget* x = h.named<QWidget>(name);
        QVERIFY2(x, name);
        // Every name in the list belongs to a button or a label. Anything else would leave both
        // casts null and could not be read here.
        const QString text = qobject_cast<QAbstractButton*>(x) ? qobject_cast<QAbstractButton*>(x)->text()
                                                                : qobject_cast<QLabel*>(x)->text();
        QVERIFY2(text.startsWith(QLatin1Char('~')), name);
    }
    // The source text is " Hz" with its leading space, so the mark stands before the space and the
    // suffix reads "~ Hz". A unit translated without the space would read " ~Hz" instead.
    QCOMPARE(h.named<QSpinBox>("SpinBoxRitOffset")->suffix(), translated(" Hz"));
    for (TarvSlider* s : w.micSliders())
        QCOMPARE(s->toolTip(), translated("Microphone gain"));
    // A repeated call must not change the translated state either, just as it left the source
    // texts alone before.
    w.retranslate();
    QCOMPARE(snapshot(w), after);
    // The translator is installed for the whole application. It is taken out here so that the
    // tests that follow see source texts again.
    qApp->removeTranslator(&translator);
}

void tst_receiver_window::squelchMarker_data()
{
    QTest::addColumn<QString>("steps"); // s+ s- c+ c- m<n> u
    QTest::addColumn<QString>("emitted");
    // Each result lists the reported states in order, 1 for open and 0 for closed, and a step that
    // reports nothing leaves no entry. "s+ s+ s-" therefore has two results for three steps.
    QTest::newRow("switch on and off") << "s+ s-" << "1 0";
    QTest::newRow("same value is silent") << "s+ s+ s-" << "1 0";
    // Entering mode 6 reports the switch, which is off, and CTCSS then reports 1: "0 1". In mode 4
    // the same CTCSS step does not count, and only "s+" brings the 1.
    QTest::newRow("CTCSS in NFM opens") << "m6 c+" << "0 1";
    QTest::newRow("CTCSS outside NFM follows the switch") << "c+ m4 s+" << "0 0 1";
    QTest::newRow("leaving NFM gives the switch") << "m6 c+ m4" << "0 1 0";
    // update() reports the current state every time, changed or not: twice 0, then 1 for the
    // switch, then 1 again.
    QTest::newRow("update always emits") << "u u s+ u" << "0 0 1 1";
}

void tst_receiver_window::squelchMarker()
{
    QFETCH(QString, steps);
    QFETCH(QString, emitted);
    sqlControl sql;
    QStringList seen;
    connect(&sql, &sqlControl::smSql, this, [&seen](bool on) { seen << (on ? "1" : "0"); });
    // Any step that is not one of the fixed words is taken as a mode, with its number behind the
    // first letter: "m6" sets mode 6.
    for (const QString& step : steps.split(' ')) {
        if (step == "s+")
            sql.setEnableSql(true);
        else if (step == "s-")
            sql.setEnableSql(false);
        else if (step == "c+")
            sql.setEnableCTCSS(true);
        else if (step == "c-")
            sql.setEnableCTCSS(false);
        else if (step == "u")
            sql.update();
        else
            sql.setMode(step.mid(1).toInt());
    }
    QCOMPARE(seen.join(' '), emitted);
}

void tst_receiver_window::recordBlink()
{
    QPixmap idlePix(8, 8), blinkPix(8, 8);
    idlePix.fill(Qt::green);
    blinkPix.fill(Qt::red);
    // Two icons of one solid colour each, so a single pixel tells which of them the button shows.
    const QIcon idle(idlePix), blink(blinkPix);
    QPushButton button;
    button.setCheckable(true);
    button.setIcon(idle);
    recIndicator rec(&button, idle, blink);
    // Reads the colour back through the button's own icon. The values to compare with are taken
    // from the pixmaps themselves, so no colour is written down twice.
    const auto key = [&button] { return button.icon().pixmap(8, 8).toImage().pixel(0, 0); };
    const QRgb idleKey = idlePix.toImage().pixel(0, 0), blinkKey = blinkPix.toImage().pixel(0, 0);

    button.setChecked(true);
    QVERIFY(rec.timer().isActive());
    QCOMPARE(rec.timer().interval(), 500);
    QTRY_COMPARE_WITH_TIMEOUT(key(), blinkKey, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(key(), idleKey, 20000);
    // The third wait ends on the blinking picture. The button is thus released while the wrong
    // icon is showing, and the check below proves that it is put back at once instead of happening
    // to be right.
    QTRY_COMPARE_WITH_TIMEOUT(key(), blinkKey, 20000);
    button.setChecked(false);
    QVERIFY(!rec.timer().isActive());
    QCOMPARE(key(), idleKey);
}

// The release inside or outside the button (the press is always inside),
// with either mouse button, on a checked or an unchecked button: a toggle is
// reported only when the checked state changed, a click only inside.
void tst_receiver_window::rightClickButton_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked"); // before the click
    QTest::addColumn<int>("mouse");
    QTest::addColumn<bool>("inside"); // where the button is released
    QTest::addColumn<QString>("expected"); // signals in order
    QTest::addColumn<bool>("checkedAfter");
    // The right button toggles a checkable button without the ordinary clicked signal, which comes
    // only with the left one. In both cases the general toggled comes first and the signal naming
    // the mouse button last.
    QTest::newRow("checkable, right") << true << false << int(Qt::RightButton) << true
                                      << "toggled(1) rightToggled(1)" << true;
    QTest::newRow("checkable, left") << true << false << int(Qt::LeftButton) << true
                                     << "toggled(1) clicked leftToggled(1)" << true;
    QTest::newRow("checked, right") << true << true << int(Qt::RightButton) << true
                                    << "toggled(0) rightToggled(0)" << false;
    QTest::newRow("checked, left") << true << true << int(Qt::LeftButton) << true
                                   << "toggled(0) clicked leftToggled(0)" << false;
    QTest::newRow("checkable, right, released outside") << true << false << int(Qt::RightButton) << false << ""
                                                        << false;
    QTest::newRow("checkable, left, released outside") << true << false << int(Qt::LeftButton) << false << ""
                                                       << false;
    QTest::newRow("checked, right, released outside") << true << true << int(Qt::RightButton) << false << ""
                                                      << true;
    QTest::newRow("checked, left, released outside") << true << true << int(Qt::LeftButton) << false << ""
                                                     << true;
    // A button that is not checkable reports just the signal for the mouse button used; neither
    // clicked nor any toggle is expected.
    QTest::newRow("plain, right") << false << false << int(Qt::RightButton) << true << "rightClicked" << false;
    QTest::newRow("plain, left") << false << false << int(Qt::LeftButton) << true << "leftClicked" << false;
    QTest::newRow("plain, right, released outside") << false << false << int(Qt::RightButton) << false << ""
                                                    << false;
    QTest::newRow("plain, left, released outside") << false << false << int(Qt::LeftButton) << false << ""
                                                   << false;
    QTest::newRow("checkable, middle") << true << false << int(Qt::MiddleButton) << true << "" << false;
}

void tst_receiver_window::rightClickButton()
{
    QFETCH(bool, checkable);
    QFETCH(bool, checked);
    QFETCH(int, mouse);
    QFETCH(bool, inside);
    QFETCH(QString, expected);
    QFETCH(bool, checkedAfter);
    QWidget top;
    top.resize(200, 100);
    auto* b = new QRightClickButton(&top);
    b->setCheckable(checkable);
    // Done before the signals are connected, so the toggle that this call may cause is not
    // recorded as part of the click.
    b->setChecked(checked);
    b->setGeometry(10, 10, 60, 24);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    // All signals write to one list, so their order is checked together with their number.
    QStringList seen;
    connect(b, &QPushButton::toggled, this, [&](bool on) { seen << QStringLiteral("toggled(%1)").arg(on); });
    connect(b, &QPushButton::clicked, this, [&] { seen << "clicked"; });
    connect(b, &QRightClickButton::leftToggled, this, [&](bool on) { seen << QStringLiteral("leftToggled(%1)").arg(on); });
    connect(b, &QRightClickButton::rightToggled, this,
            [&](bool on) { seen << QStringLiteral("rightToggled(%1)").arg(on); });
    connect(b, &QRightClickButton::leftClicked, this, [&] { seen << "leftClicked"; });
    connect(b, &QRightClickButton::rightClicked, this, [&] { seen << "rightClicked"; });
    const auto button = Qt::MouseButton(mouse);
    QTest::mousePress(b, button, {}, b->rect().center());
    // Released below the button, inside the window (the pointer was dragged
    // off the button while the mouse button was held).
    const QPoint release = inside ? b->rect().center() : QPoint(b->width() / 2, b->height() + 30);
    // The button is 24 high, so a release outside happens at 54 in its own coordinates. It starts
    // 10 below the window's top, which makes 64 in a window 100 high. The event is still sent to
    // the button, as it is when the mouse is held and dragged away.
    QTest::mouseRelease(b, button, {}, release);
    QCOMPARE(seen.join(' '), expected);
    QCOMPARE(b->isChecked(), checkedAfter);
}

void tst_receiver_window::docks()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Both docks exist from the start but are closed. The rest of the test opens them through
    // their buttons.
    for (const char* dockName : {"DockEq", "DockMixer"}) {
        auto* dock = h.w().findChild<TarvDockWidget*>(dockName);
        QVERIFY2(dock, dockName);
        QVERIFY(!dock->isVisible());
    }
    QPushButton* eq = h.named<QPushButton>("ButtonEq");
    auto* dockEq = w.findChild<TarvDockWidget*>("DockEq");
    // Button and dock follow each other both ways: checking opens the dock, closing the dock
    // unchecks the button, and a second check must open it again. A button left checked after the
    // close could not be checked a second time.
    eq->setChecked(true);
    QTRY_VERIFY(dockEq->isVisible());
    QVERIFY(dockEq->close());
    QTRY_VERIFY(!eq->isChecked());
    eq->setChecked(true);
    QTRY_VERIFY(dockEq->isVisible());

    QPushButton* mixer = h.named<QPushButton>("ButtonMixer");
    auto* dockMixer = w.findChild<TarvDockWidget*>("DockMixer");
    // Titles count transceivers from 1 and object names from 0, so window 0 is "RX1" and the
    // second host below is "RX2" with a panorama named ReceiverWindow1.
    QCOMPARE(dockMixer->windowTitle(), QStringLiteral("Mixer RX1"));
    mixer->setChecked(true);
    QTRY_VERIFY(dockMixer->isVisible());
    dockMixer->close();
    QTRY_VERIFY(!mixer->isChecked());

    QPushButton* proc = h.named<QPushButton>("ButtonTransmitter");
    auto* dockTx = w.findChild<TarvDockWidget*>("DockTransmitter");
    proc->setChecked(true);
    QTRY_VERIFY(dockTx->isVisible());
    dockTx->close();
    QTRY_VERIFY(!proc->isChecked());
    QCOMPARE(w.findChild<TarvDockWidget*>("DockSmeterTZ5")->windowTitle(), QStringLiteral("S-Meter RX1"));

    // Only the first transceiver's window has the analyzer dock.
    QCOMPARE(w.findChildren<TarvDockWidget*>("DockTxAnalyzer").size(), w.transmitter()->analyzer() ? 1 : 0);
    Host second(1);
    QVERIFY(second.w().findChildren<TarvDockWidget*>("DockTxAnalyzer").isEmpty());
    QCOMPARE(second.w().findChild<TarvDockWidget*>("DockMixer")->windowTitle(), QStringLiteral("Mixer RX2"));
    QCOMPARE(second.w().panorama()->objectName(), QStringLiteral("ReceiverWindow1::Panorama"));
}

void tst_receiver_window::smeterDock()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* dock = w.findChild<TarvDockWidget*>("DockSmeterTZ5");
    dock->show();
    ExtMeter* meter = w.extMeter();
    // Floating, the dock is held at exactly the meter's size by equal minimum and maximum sizes.
    // Docked again, its minimum is 30 higher than the meter and the upper limit on its height must
    // be lifted, or the dock could not grow with its neighbours.
    const QSize m = meter->size();
    dock->setFloating(true);
    QTRY_COMPARE(dock->size(), m);
    QCOMPARE(dock->minimumSize(), m);
    QCOMPARE(dock->maximumSize(), m);
    dock->setFloating(false);
    QTRY_COMPARE(dock->minimumHeight(), meter->height() + 30);
    QCOMPARE(dock->maximumHeight(), QWIDGETSIZE_MAX);
    // Closing the dock turns the meter's external view off.
    QSignalSpy off(w.smeter(), &SMeter::visibleExtMeterChanged);
    w.smeter()->setVisibleExtMeter(true);
    QTRY_VERIFY(dock->isVisible());
    dock->close();
    QTRY_VERIFY(!w.smeter()->visibleExtMeter());
}

void tst_receiver_window::cwRecord_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    // Values below a limit are raised to it: a pitch of 100 is stored as 200 and a ramp of 0 as 1.
    // The other rows lie within their limits and are stored as they are.
    QTest::newRow("pitch below the limit") << "Pitch:" << 100 << 200;
    QTest::newRow("pitch") << "Pitch:" << 800 << 800;
    QTest::newRow("ramp 0") << "Ramp:" << 0 << 1;
    QTest::newRow("speed 5") << "speed" << 5 << 5;
    QTest::newRow("dot") << "Dot:" << 70 << 70;
    QTest::newRow("dash") << "Dash:" << 450 << 450;
}

void tst_receiver_window::cwRecord()
{
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(int, stored);
    Host h;
    QSignalSpy spy(&h.w(), &tarvReceiverWindow::cwParamChanged);
    // Picks the field that belongs to the row's control. Whatever is not one of the four labels
    // counts as the speed, which is the slider's row.
    auto field = [&h, &control]() -> int {
        const SDR::CwParam& p = h.w().cwParam();
        if (control == "Pitch:")
            return p.pitch;
        if (control == "Ramp:")
            return p.ramp;
        if (control == "Dash:")
            return p.dash;
        if (control == "Dot:")
            return p.dot;
        return p.speed;
    };
    // The CW menu's spin box beside the label of that text, or the speed slider.
    TarvSlider* slider = control == "speed" ? h.named<TarvSlider>("SliderCwSpeed") : nullptr;
    QSpinBox* box = nullptr;
    // Only actions of the CW menu count, because other menus may have panels with the same labels.
    // Once a box is found, or when the row uses the slider, the remaining actions are passed over.
    for (QWidgetAction* a : h.w().findChildren<QWidgetAction*>()) {
        QWidget* d = a->defaultWidget();
        if (!d || box || slider || !h.w().cwMenu()->actions().contains(a))
            continue;
        for (QLabel* l : d->findChildren<QLabel*>()) {
            if (l->text() != control)
                continue;
            // The label's place in the grid leads to its spin box, which is in column 1 of the
            // same row. The boxes therefore need no names of their own, but the panel has to keep
            // its grid.
            auto* grid = qobject_cast<QGridLayout*>(d->layout());
            int row, col, rs, cs;
            grid->getItemPosition(grid->indexOf(l), &row, &col, &rs, &cs);
            box = qobject_cast<QSpinBox*>(grid->itemAtPosition(row, 1)->widget());
        }
    }
    QVERIFY(box || slider);
    if (slider)
        slider->setValue(value);
    else
        box->setValue(value);
    QCOMPARE(field(), stored);
    QCOMPARE(spy.count(), 1);
    QVERIFY(spy.first().first().value<SDR::CwParam>() == h.w().cwParam());
    // The same control value arriving again: announced again only when it
    // lay outside the limits (the comparison is made before limiting).
    if (slider)
        emit slider->valueChanged(value);
    else
        emit box->valueChanged(value);
    // With a pitch of 100 the record holds 200, so the same 100 differs from it again and a second
    // announcement follows. With 800 the value equals the record and nothing more is sent. The
    // stored value stays the same either way.
    QCOMPARE(spy.count(), value == stored ? 1 : 2);
    QCOMPARE(field(), stored);
}

void tst_receiver_window::tciMirrors()
{
    Host h;
    Host other(1);
    // Both windows listen to this one state object. Each call names a transceiver, and only the
    // window with that number may react.
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    tci.setTrxCount(2);
    QPushButton* sql = h.named<QPushButton>("ButtonSql");
    tci.setSqlEnable(1, true);
    QVERIFY(!sql->isChecked());
    QVERIFY(other.named<QPushButton>("ButtonSql")->isChecked());
    tci.setSqlEnable(0, true);
    QVERIFY(sql->isChecked());
    // Split from TCI clicks the VFO B button, which writes the same back.
    tci.setSplitEnable(0, true);
    QVERIFY(h.vfoTx(1)->isChecked());
    tci.setSplitEnable(0, false);
    QVERIFY(h.vfoTx(0)->isChecked());
    // The meter's squelch level goes to the TCI state as a whole number.
    QSignalSpy level(&tci, &Kestrova::TciTrxState::sqlLevelChanged);
    emit h.w().smeter()->sql(-73.6);
    QVERIFY(!level.isEmpty());
    // The level is cut toward zero and not rounded: -73.6 arrives as -73. It is the second
    // argument of the signal.
    QCOMPARE(level.last().at(1).toInt(), -73);
    // The macro speed reaches both spin boxes from TCI.
    tci.setCwMakrosSpeed(42);
    // The boxes have no names to go by, so they are recognised by the suffix " wpm", the upper
    // limit 60 and the new value 42.
    int found = 0;
    for (QWidgetAction* a : h.w().findChildren<QWidgetAction*>())
        if (a->defaultWidget())
            for (QSpinBox* s : a->defaultWidget()->findChildren<QSpinBox*>())
                if (s->suffix() == QLatin1String(" wpm") && s->maximum() == 60 && s->value() == 42)
                    ++found;
    QVERIFY(found >= 2);
    // LOCK disables the keypad button and releasing enables it.
    QPushButton* lock = h.named<QPushButton>("ButtonLockAll");
    lock->setChecked(true);
    QVERIFY(!h.named<QPushButton>("ButtonNumPad")->isEnabled());
    lock->setChecked(false);
    QVERIFY(h.named<QPushButton>("ButtonNumPad")->isEnabled());
}

// The inner strip lies over the outer one and keeps it at its own size; a
// style painting their shared name does not hide the centred buttons.
void tst_receiver_window::secondaryStrip()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    w.setStyleSheet(QStringLiteral("QWidget#WidgetSecondaryTools { background: rgb(255, 0, 255); }"));
    w.resize(2400, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QWidget*> strips = w.findChildren<QWidget*>(QStringLiteral("WidgetSecondaryTools"));
    QCOMPARE(strips.size(), 2);
    // The two strips share a name, and the order of the search result is not relied on. The one
    // that is the other's parent is the outer strip.
    QWidget* outer = strips.at(0)->parentWidget() == strips.at(1) ? strips.at(1) : strips.at(0);
    QWidget* inner = outer == strips.at(0) ? strips.at(1) : strips.at(0);
    QCOMPARE(inner->parentWidget(), outer);
    QTRY_COMPARE(inner->size(), outer->size());
    QPushButton* nb1 = h.named<QPushButton>("ButtonDspNb1");
    QTRY_VERIFY(nb1->width() > 10);
    const QImage image = outer->grab().toImage();
    // The button's centre is mapped into the outer strip and scaled by the pixel ratio, since a
    // grabbed image has more pixels than the widget has units on a high-density screen. The
    // style's colour at that point would mean that a strip is painted over the button.
    const QPoint centre = nb1->mapTo(outer, QPoint(nb1->width() / 2, nb1->height() / 2)) * image.devicePixelRatio();
    QVERIFY(QColor(image.pixel(centre)) != QColor(255, 0, 255));
    // A second width, so that the inner strip has to follow a later resize and not just take its
    // first size.
    w.resize(2300, 700);
    QTRY_COMPARE(inner->size(), outer->size());
}

// A style that makes the rows taller while the window keeps its size (a
// theme or density switch, or the sheet put in force once the window is
// built): the inner strip still covers the outer one exactly.
void tst_receiver_window::secondaryStripFollowsAStyleChange()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    w.resize(2400, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QWidget*> strips = w.findChildren<QWidget*>(QStringLiteral("WidgetSecondaryTools"));
    QCOMPARE(strips.size(), 2);
    QWidget* outer = strips.at(0)->parentWidget() == strips.at(1) ? strips.at(1) : strips.at(0);
    QWidget* inner = outer == strips.at(0) ? strips.at(1) : strips.at(0);
    QTRY_COMPARE(inner->size(), outer->size());
    // Both sizes are kept to prove the case: the strip must get taller while the window stays as
    // it is. The inner strip then cannot rely on a resize of the window to learn about the new
    // height.
    const QSize before = outer->size();
    const QSize window = w.size();
    w.setStyleSheet(QStringLiteral("QPushButton { padding: 9px 4px; }"));
    QTRY_VERIFY(outer->height() > before.height());
    QCOMPARE(w.size(), window);
    QTRY_COMPARE(inner->size(), outer->size());
    QCOMPARE(inner->pos(), QPoint(0, 0));
}

void tst_receiver_window::mixer_data()
{
    QTest::addColumn<int>("slider"); // 0 volume A, 1 balance A, 2 volume B, 3 balance B
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("command");
    // A volume is command 22 and a balance 23, followed by the transceiver, the channel and the
    // value. The caption of a balance names the side and always shows a negative level: 5 reads
    // "Right: -5dB" and -10 reads "Left: -10dB".
    QTest::newRow("volume A -12") << 0 << -12 << "-12dB" << "22 0 0 -12";
    QTest::newRow("volume B -20") << 2 << -20 << "-20dB" << "22 0 1 -20";
    QTest::newRow("balance A 5") << 1 << 5 << "Right: -5dB" << "23 0 0 5";
    QTest::newRow("balance B -10") << 3 << -10 << "Left: -10dB" << "23 0 1 -10";
    QTest::newRow("balance A back to 0") << 1 << 0 << "0 dB:" << "23 0 0 0";
}

void tst_receiver_window::mixer()
{
    QFETCH(int, slider);
    QFETCH(int, value);
    QFETCH(QString, caption);
    QFETCH(QString, command);
    Host h;
    tarvVolumeControl* mixer = h.w().volumeControl();
    if (value == 0)
        mixer->slider(slider)->setValue(7); // so that 0 is a change
    QSignalSpy mute(mixer, &tarvVolumeControl::muteDisable);
    h.sent.clear();
    mixer->slider(slider)->setValue(value);
    QCOMPARE(mixer->caption(slider)->text(), caption);
    QVERIFY2(h.sent.contains(command), qPrintable(h.sent.join('|')));
    QCOMPARE(mute.count(), 1);
    // Even slider numbers are volumes and odd ones balances; 0 and 1 belong to channel 0, 2 and 3
    // to channel 1. Slider 3 is therefore the balance of channel 1.
    const bool isVolume = slider == 0 || slider == 2;
    const unsigned channel = slider < 2 ? 0 : 1;
    DeviceManagerAbstract* hub = h.loader.getManager();
    QCOMPARE(isVolume ? hub->volume(0, channel) : hub->balance(0, channel), double(value));
    // Moving a slider releases the window's mute.
    QPushButton* muteButton = h.named<QPushButton>("ButtonMuteRx");
    // The slider has to really move to release the mute. It stands at the row's value, so it goes
    // to -1 when that is 0 and to 0 otherwise.
    muteButton->setChecked(true);
    mixer->slider(slider)->setValue(value == 0 ? -1 : 0);
    QVERIFY(!muteButton->isChecked());
}

// Pictures of the window in both densities. TARVOS_SHOTS names a folder for
// two grabs; TARVOS_SHOW ("normal" or "4k") instead keeps the window on the
// screen for TARVOS_SHOW_MS so that a screen capture can take it.
void tst_receiver_window::grab()
{
    const QString folder = qEnvironmentVariable("TARVOS_SHOTS");
    const QString show = qEnvironmentVariable("TARVOS_SHOW");
    if (folder.isEmpty() && show.isEmpty())
        QSKIP("neither TARVOS_SHOTS nor TARVOS_SHOW is set");
    // The program's own faces, the read-outs' segment face among them.
    Tarvos2::initFonts();
    // Without TARVOS_SHOW both densities are taken in turn, each in a new window. With it just one
    // is shown: "4k" selects the large one and any other text the normal one.
    QList<bool> densities{false, true};
    if (!show.isEmpty())
        densities = {show == QLatin1String("4k")};
    for (bool big : densities) {
        Host h;
        h.rebuild();
        h.setDisplay4K(big);
        h.w().on4K(big);
        h.w().onUpdateControls();
        h.w().move(0, 0);
        h.w().resize(big ? 1600 : 1400, big ? 1000 : 800);
        h.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.w()));
        h.w().modulationWidget()->setModulation(DeviceFunctionsAbstract::USB);
        if (!show.isEmpty()) {
            // An unset or unreadable time counts as 0, in which case the window closes again
            // almost at once. Nothing is saved in this mode, even when a folder is given as well.
            QTest::qWait(qEnvironmentVariableIntValue("TARVOS_SHOW_MS"));
            continue;
        }
        // Gives the window a second of event handling to finish its layout and painting before the
        // picture is taken.
        QTest::qWait(1000);
        const QPixmap shot = h.w().grab();
        QVERIFY(!shot.isNull());
        // Saving does not create the folder, so it has to exist. Otherwise the check fails and
        // reports it.
        QVERIFY(shot.save(folder + (big ? "/rxwin-4k-grab.png" : "/rxwin-normal-grab.png")));
    }
}

// Creates the full application object that widgets need, then runs the tests. The class is
// declared in a source file with Q_OBJECT, so its generated meta-object code has to be included
// below it.
QTEST_MAIN(tst_receiver_window)
#include "tst_receiver_window.moc"
