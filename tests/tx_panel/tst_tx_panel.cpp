// The transmit panel on the real state hub (Manager): every connection the
// constructor makes, the forward and echo rules of the binding, several
// panels on one hub, the profile-name follower and the Default buttons.

#include "Common.h"
#include "Manager.h"
#include "Transmitter.h"
#include "TxGuiProfileControl.h"
#include "ui_Transmitter.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

// Reads the panel's private state for the checks that cannot be seen from
// its controls (the modified flag, its own timers and menu).
class TransmitterTestAccess
{
public:
    static bool modified(const Transmitter& p) { return p.micProfileDirty; }
    // Building a panel leaves the flag set, as secondPanelPushShowsInFirst checks, so a test that
    // wants to see it become set must clear it first.
    static void clearModified(Transmitter& p) { p.micProfileDirty = false; }
    static QObject* profileControl(Transmitter& p) { return p.profileControl; }
    // The timer is a member of the panel, so the returned pointer is valid only while the panel
    // lives.
    static QObject* replotTimer(Transmitter& p) { return &p.m_replotTimer; }
    static QObject* micTimer(Transmitter& p) { return &p.micProfileTimer; }
};

using Access = TransmitterTestAccess;

namespace {

// QObject::receivers is protected; a pointer to it taken in a derived class
// calls it on any object.
struct ReceiverCount : QObject
{
    // Takes the plain signature, such as "toggled(bool)". The "2" put in front is the code that
    // SIGNAL() adds and that receivers() expects. The result counts connections, so one receiver
    // connected twice counts as two.
    static int of(const QObject* o, const QByteArray& signature)
    {
        const auto receivers = &ReceiverCount::receivers;
        return (o->*receivers)(QByteArray("2" + signature).constData());
    }
};

// A missing control ends the whole run through qFatal, so callers can use the result without a
// null test. Tests that should fail just one data row call findChild themselves and verify the
// pointer.
template <typename T>
T* child(QObject& panel, const char* name)
{
    // The search matches both name and class, so a control that exists under this name but is not
    // a T is reported as missing too.
    T* c = panel.findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// The value a control shows, whatever its kind.
QVariant shown(QObject* c)
{
    // Check boxes and combo boxes have no "value" property and are handled first. A combo box is
    // represented by its index, not its text. Spin boxes, sliders and dials fall through to the
    // property, and an object without one gives an invalid QVariant.
    if (auto* box = qobject_cast<QCheckBox*>(c))
        return box->isChecked();
    if (auto* combo = qobject_cast<QComboBox*>(c))
        return combo->currentIndex();
    return c->property("value");
}

// Goes through the control's ordinary setters, so the change signals fire as they do for a user's
// move and the panel's slots run before this returns. Setting the value already shown emits
// nothing, so callers that wait for a signal must pass a different one. Number types are converted
// by the property, so a double can be given to an integer box.
void show(QObject* c, const QVariant& value)
{
    if (auto* box = qobject_cast<QCheckBox*>(c))
        box->setChecked(value.toBool());
    else if (auto* combo = qobject_cast<QComboBox*>(c))
        combo->setCurrentIndex(value.toInt());
    else
        c->setProperty("value", value);
}

// Every bound value control of the panel with what it shows.
QMap<QString, QVariant> snapshot(QObject& panel)
{
    QMap<QString, QVariant> values;
    // The search is recursive and also finds the helper widgets inside the controls, such as a
    // spin box's line edit. Those have no name or one that starts with "qt_" and are left out,
    // because the map is keyed by object name.
    for (QObject* c : panel.findChildren<QObject*>()) {
        if (c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QCheckBox*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
            qobject_cast<QAbstractSlider*>(c))
            values.insert(c->objectName(), shown(c));
    }
    return values;
}

// Calls a slot by name. Its signature is put together from the type name held in the QVariant, so
// the stored type must be the slot's parameter type: QVariant(10) finds a slot that takes int, not
// one that takes double. Returns false when no slot matches, which callers verify.
bool invoke(QObject* o, const char* slot, const QVariant& a)
{
    return QMetaObject::invokeMethod(o, slot, Qt::DirectConnection, QGenericArgument(a.typeName(), a.constData()));
}

// The same for slots that take a zero-based band or filter index first. That parameter must be a
// uint in the slot's signature.
bool invoke(QObject* o, const char* slot, uint index, const QVariant& a)
{
    return QMetaObject::invokeMethod(o, slot, Qt::DirectConnection, Q_ARG(uint, index),
                                     QGenericArgument(a.typeName(), a.constData()));
}

// Runs a function when the signal it is connected to arrives.
class Probe : public QObject
{
    Q_OBJECT
public:
    // Must be set before the signal can arrive, since calling an empty std::function throws.
    std::function<void()> f;
public slots:
    // Takes no parameters, so it can be connected to a signal with any argument list; Qt drops the
    // arguments a slot does not accept.
    void hit() { f(); }
};

} // namespace

// QTest runs the private slots in turn and calls each test once per row of the function with the
// same name and the suffix _data. Tests that need a hub create their own, so no hub state passes
// from one row to the next. The hub is declared before its panels and is therefore destroyed after
// them.
class TestTxPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void connectionsPerSignal_data();
    void connectionsPerSignal();
    void curveRunsBeforeForwardSlot_data();
    void curveRunsBeforeForwardSlot();
    void noiseGateTimesMarkModified_data();
    void noiseGateTimesMarkModified();

    void slotBoundsValue_data();
    void slotBoundsValue();
    void clipperSwitchSendsThreshold();
    void filterTypeSwitchesBoxes_data();
    void filterTypeSwitchesBoxes();
    void dialMovedSettlesOnEcho();
    void bandFreqEcho_data();
    void bandFreqEcho();
    void gainEchoTruncates_data();
    void gainEchoTruncates();
    void bandFreqLabel_data();
    void bandFreqLabel();
    void gainAndQualityLabels();
    void everyQualityPositionComesBack();
    void echoOutOfRangeChangesNothing_data();
    void echoOutOfRangeChangesNothing();

    void secondPanelPushShowsInFirst();
    void profileNameSelectsItem_data();
    void profileNameSelectsItem();
    void profileNameAfterPanelIsGone();
    void nullHubThrowsBeforeConnecting();

    void defaultButton_data();
    void defaultButton();
    void clipperDefaultChangesNothing();
};

// QTest calls this before the other test functions, and so before the first panel. If a check
// fails here, the tests are not run.
void TestTxPanel::initTestCase()
{
    // The processing store reads its file at the first panel: three names,
    // two of them alike but for their letter case.
    QDir().mkpath(Common::settingsPath());
    // The order of the names matters: profileNameSelectsItem expects "Ham", "Rag" and "ham" at
    // indexes 0, 1 and 2.
    QSettings file(Common::settingsPath() + QStringLiteral("/tx_proc_profiles.ini"), QSettings::IniFormat);
    // Drops entries that an earlier run may have left in the file.
    file.clear();
    file.setValue(QStringLiteral("tx_profiles"), 3);
    const QStringList names{"Ham", "Rag", "ham"};
    for (int i = 0; i < names.size(); ++i)
        file.setValue(QStringLiteral("%1/name").arg(i), names[i]);
    // Writes the values out now, so that another QSettings object reading the file finds them. The
    // status is checked afterwards because a failed write is reported only there.
    file.sync();
    QCOMPARE(file.status(), QSettings::NoError);
}

// ------------------------------------------------------------ connections

void TestTxPanel::connectionsPerSignal_data()
{
    // The sender is the object name of a control, or one of the words "menu", "hub", "replotTimer"
    // and "micTimer", which the test maps to objects that are not looked up by name. The
    // signatures are written without the SIGNAL() code, as ReceiverCount::of adds it.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("signal");
    // The number of connections the panel itself adds, beyond those the hub or a bare form already
    // has.
    QTest::addColumn<int>("expected");
    auto add = [](const QString& sender, const QByteArray& signal, int expected) {
        QTest::addRow("%s %s", qPrintable(sender), signal.constData()) << sender << signal << expected;
    };
    for (const char* s : {"profileChanged(QString)", "profileAdded(QString)", "profileRemoved(QString)",
                          "profileUpdated(QString)"})
        add("menu", s, 1);
    // Curve and forward slot on one signal.
    add("sbNoiseGateRatio", "valueChanged(double)", 2);
    add("sbNoiseGateThreshold", "valueChanged(int)", 2);
    add("sbCompressorRatio", "valueChanged(double)", 2);
    for (const char* s : {"sbCompressorThreshold", "sbCompressorKnee", "sbCompressorAttack", "sbCompressorRelease"})
        add(s, "valueChanged(int)", 2);
    add("cbCompressorType", "currentIndexChanged(int)", 2);
    add("chbClipperEnable", "toggled(bool)", 2);
    add("sbClipperThreshold", "valueChanged(int)", 2);
    // Control names count from 1 while the hub counts from 0, so cbFilterType_4 belongs to
    // m_txFilterType[3]. The same shift holds for the equalizer bands.
    for (int n = 1; n <= 5; ++n) {
        add(QStringLiteral("chbEnableFilter_%1").arg(n), "toggled(bool)", 2);
        add(QStringLiteral("cbFilterType_%1").arg(n), "currentIndexChanged(int)", 2);
        add(QStringLiteral("sbFilterFreq_%1").arg(n), "valueChanged(int)", 2);
        add(QStringLiteral("sbFilterGain_%1").arg(n), "valueChanged(double)", 2);
        add(QStringLiteral("sbFilterQuality_%1").arg(n), "valueChanged(double)", 2);
    }
    add("slParametricEqGain", "valueChanged(int)", 2);
    for (int n = 1; n <= 10; ++n) {
        add(QStringLiteral("slParametricEqBand_%1").arg(n), "valueChanged(int)", 2);
        add(QStringLiteral("slParametricEqFreq_%1").arg(n), "valueChanged(int)", 2);
    }
    // Only bands 2 to 9 are listed for quality. This agrees with echoOutOfRangeChangesNothing,
    // where the zero-based indexes 0 and 9 reach no quality dial.
    for (int n = 2; n <= 9; ++n)
        add(QStringLiteral("slParametricEqQuality_%1").arg(n), "valueChanged(int)", 2);
    // Forward slot and a relay to the window.
    add("chbEqEnable", "toggled(bool)", 2);
    add("chbAgcEnable", "toggled(bool)", 2);
    // Forward slot only.
    for (const char* s : {"chbDcBlockEnable", "chbNoiseGateEnable", "chbCompressorEnable", "chbLimiterEnable",
                          "dsbReverbEnable", "chbRotatorEnable", "chbPreProcEnable"})
        add(s, "toggled(bool)", 1);
    // The noise gate's attack and release have one connection each, unlike its ratio and
    // threshold, which also have the curve. That their single slot still sets the modified flag is
    // checked by noiseGateTimesMarkModified.
    for (const char* s : {"sbDcBlockTau", "sbNoiseGateAttack", "sbNoiseGateRelease", "sbAgcRelease", "sbAgcHangTime",
                          "sbAgcMaxAmplitude", "sbLimiterRelease", "sbLimiterHangTime", "sbLimiterInputBoost",
                          "sbLimiterMaxAmplitude", "sbRotatorFreq", "sbRotatorTaps", "sbPreProcAttack",
                          "sbPreProcRelease", "sbPreProcBoost"})
        add(s, "valueChanged(int)", 1);
    for (const char* s : {"sbAgcAttack", "sbLimiterAttack", "dsbReverbMix", "dsbReverbDelay", "dsbReverbEarlyMix",
                          "dsbReverbRoomSize", "dsbReverbDensity", "dsbReverbFreqBand", "dsbReverbFreqDump",
                          "dsbReverbDecay", "dsbReverbGain"})
        add(s, "valueChanged(double)", 1);
    for (const char* s : {"cbEqProfile", "cbProcProfile", "cbPreProcType"})
        add(s, "currentIndexChanged(int)", 1);
    for (const char* s : {"pbDcDefault", "pbNiseGateDefault", "pbCompressorDefault", "pbClipperDefault",
                          "pbAgcDefault", "pbLimiterDefault", "pbTxEqualizerDefault", "pbRotatordefault",
                          "pbPreProcDefault", "pbEqRemove", "pbEqReplace", "pbProcProfileRemove",
                          "pbProcProfileReplace", "pbImport", "pbExport"})
        add(s, "clicked()", 1);
    // Not offered, so bound to nothing.
    add("cbClipperType", "currentIndexChanged(int)", 0);
    // Only the direction from control to hub is absent for these three. The hub's signals for
    // clipper type, knee and output gain are still expected to have one connection each, as listed
    // further down.
    add("sbClipperKnee", "valueChanged(double)", 0);
    add("sbClipperOutGain", "valueChanged(int)", 0);
    add("replotTimer", "timeout()", 1);
    add("micTimer", "timeout()", 1);
    // The hub: echo slots, direct connections to controls, profiles.
    for (const char* s :
         {"txDcBlockEnableChanged(bool)", "txDcBlockTauChanged(uint)", "txNoiseGateEnableChanged(bool)",
          "txNoiseGateRatioChanged(double)", "txNoiseGateThresholdChanged(int)", "txNoiseGateAttackChanged(uint)",
          "txNoiseGateReleaseChanged(uint)", "txCompressorEnableChanged(bool)", "txCompressorRatioChanged(double)",
          "txCompressorThresholdChanged(int)", "txCompressorAttackChanged(uint)", "txCompressorReleaseChanged(uint)",
          "txCompressorTypeChanged(uint)", "txCompressorKneeChanged(uint)", "txAgcEnableChanged(bool)",
          "txAgcAttackChanged(double)", "txAgcReleaseChanged(uint)", "txAgcHangTimeChanged(uint)",
          "txAgcMaxAmplitudeChanged(int)", "txLimiterEnableChanged(bool)", "txLimiterAttackChanged(double)",
          "txLimiterReleaseChanged(uint)", "txLimiterHangTimeChanged(uint)", "txLimiterInputBoostChanged(int)",
          "txLimiterMaxAmplitudeChanged(int)", "txClipperEnableChanged(bool)", "txClipperTypeChanged(uint)",
          "txClipperKneeChanged(double)", "txClipperThresholdChanged(int)", "txClipperOutGainChanged(double)",
          "txFilterEnableChanged(uint,bool)", "txFilterTypeChanged(uint,uint)", "txFilterFreqChanged(uint,double)",
          "txFilterQualityChanged(uint,double)", "txFilterGainChanged(uint,double)", "txReverbEnableChanged(bool)",
          "txReverbMixChanged(double)", "txReverbPreDelayChanged(double)", "txReverbEarlyMixChanged(double)",
          "txReverbRoomSizeChanged(double)", "txReverbDensityChanged(double)", "txReverbFreqBandChanged(double)",
          "txReverbFreqDumpChanged(double)", "txReverbDecayChanged(double)", "txReverbGainChanged(double)",
          "txRotatorEnableChanged(bool)", "txRotatorTapsChanged(int)", "txRotatorFreqChanged(int)",
          "txPreProcEnableChanged(bool)", "txPreProcAttackChanged(int)", "txPreProcReleaseChanged(int)",
          "txPreProcBoostChanged(int)", "txPreProcModeChanged(int)", "txEqualizerEnableChanged(bool)",
          "txEqualizerGainChanged(double)", "txEqualizerBandGainChanged(uint,double)",
          "txEqualizerBandFreqChanged(uint,double)", "txEqualizerBandQualityChanged(uint,double)",
          "txEqualizerProfileChanged(int)", "txProcProfileChanged(int)", "txProfileChanged(QString)"})
        add("hub", s, 1);
}

void TestTxPanel::connectionsPerSignal()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, signal);
    QFETCH(int, expected);

    Manager hub;
    // What the hub and a bare form have connected before any panel exists.
    QWidget bare;
    // A second copy of the form, set up on a plain QWidget, shows which connections its controls
    // have without the panel's constructor.
    Ui::Transmitter form;
    form.setupUi(&bare);
    // Has to be taken before the panel is built, because afterwards the hub's own connections
    // could not be told from the panel's.
    const int hubBefore = ReceiverCount::of(&hub, signal);

    Transmitter panel(&hub, 1);
    const QObject* object = nullptr;
    // Stays 0 for the menu and the timers: they belong to the panel and have no counterpart in the
    // bare form, so their whole count is expected.
    int before = 0;
    if (sender == QLatin1String("hub")) {
        object = &hub;
        before = hubBefore;
    } else if (sender == QLatin1String("menu")) {
        object = Access::profileControl(panel);
    } else if (sender == QLatin1String("replotTimer")) {
        object = Access::replotTimer(panel);
    } else if (sender == QLatin1String("micTimer")) {
        object = Access::micTimer(panel);
    } else {
        object = panel.findChild<QObject*>(sender);
        // The control of the same name in the bare form gives the count to subtract. If it had 1
        // receiver and the panel's control had 3, the panel would have added 2.
        QObject* twin = bare.findChild<QObject*>(sender);
        QVERIFY(twin);
        before = ReceiverCount::of(twin, signal);
    }
    QVERIFY2(object, qPrintable(sender));
    // receivers() gives 0 for a signal the object does not have. Without this check a misspelt
    // signature would pass in the rows that expect 0.
    QVERIFY2(object->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal.constData())) >= 0,
             signal.constData());
    QCOMPARE(ReceiverCount::of(object, signal) - before, expected);
}

void TestTxPanel::curveRunsBeforeForwardSlot_data()
{
    // Each value must differ from what the control shows after construction, or no change signal
    // is sent and the test sees no announcement. The hub signals are stored with their SIGNAL()
    // code, ready for connect().
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("hubSignal");
    QTest::newRow("band 3 gain slider") << "slParametricEqBand_3" << QVariant(5) << QByteArray(SIGNAL(txEqualizerBandGainChanged(uint, double)));
    QTest::newRow("band 6 frequency dial") << "slParametricEqFreq_6" << QVariant(3500) << QByteArray(SIGNAL(txEqualizerBandFreqChanged(uint, double)));
    QTest::newRow("master gain") << "slParametricEqGain" << QVariant(-4) << QByteArray(SIGNAL(txEqualizerGainChanged(double)));
    QTest::newRow("noise gate ratio") << "sbNoiseGateRatio" << QVariant(7.5) << QByteArray(SIGNAL(txNoiseGateRatioChanged(double)));
    QTest::newRow("compressor knee") << "sbCompressorKnee" << QVariant(33) << QByteArray(SIGNAL(txCompressorKneeChanged(uint)));
    QTest::newRow("filter 2 frequency") << "sbFilterFreq_2" << QVariant(1234) << QByteArray(SIGNAL(txFilterFreqChanged(uint, double)));
    QTest::newRow("clipper threshold") << "sbClipperThreshold" << QVariant(-20) << QByteArray(SIGNAL(txClipperThresholdChanged(int)));
}

// Qt runs the slots of one signal in the order they were connected. This test observes that order
// from outside: the forward slot makes the hub announce, and at that moment the flag tells whether
// the curve update has already run.
void TestTxPanel::curveRunsBeforeForwardSlot()
{
    QFETCH(QString, control);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, hubSignal);
    Manager hub;
    Transmitter panel(&hub, 0);
    Access::clearModified(panel);
    // These forward slots leave the flag alone; only the curve update sets
    // it. Seen from inside the hub's announcement, it is already set.
    QList<bool> seen;
    Probe probe;
    probe.f = [&] { seen << Access::modified(panel); };
    // The direct connection makes the probe run inside the hub's emit, while the forward slot is
    // still on the stack. A queued call would come after both slots and always find the flag set.
    QVERIFY(connect(&hub, hubSignal.constData(), &probe, SLOT(hit()), Qt::DirectConnection));
    show(panel.findChild<QObject*>(control), value);
    QVERIFY(!seen.isEmpty());
    // Only the first announcement shows the order. Had the forward slot run before the curve
    // update, it would have recorded false here, even if a later one recorded true.
    QCOMPARE(seen.first(), true);
}

void TestTxPanel::noiseGateTimesMarkModified_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("attack") << "sbNoiseGateAttack";
    QTest::newRow("release") << "sbNoiseGateRelease";
}

void TestTxPanel::noiseGateTimesMarkModified()
{
    QFETCH(QString, control);
    Manager hub;
    Transmitter panel(&hub, 0);
    Access::clearModified(panel);
    auto* box = panel.findChild<QSpinBox*>(control);
    QVERIFY(box);
    // Moves relative to the current value, so that the box changes whatever it starts with,
    // provided its range leaves room for 7 more.
    box->setValue(box->value() + 7);
    QVERIFY(Access::modified(panel));
}

// ------------------------------------------------------------ binding

void TestTxPanel::slotBoundsValue_data()
{
    // The rows fix the limits the slots apply before the value reaches the hub: 1 to 20 taps, 30
    // to 1000 Hz for the rotator and 0.01 to 1.0 for the reverb mix. So 25 taps are announced as
    // 20. The type of each argument has to match the slot's parameter, because it is called by
    // name.
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QByteArray>("hubSignal");
    QTest::addColumn<QVariant>("announced");
    const QByteArray taps = SIGNAL(txRotatorTapsChanged(int));
    const QByteArray freq = SIGNAL(txRotatorFreqChanged(int));
    const QByteArray mix = SIGNAL(txReverbMixChanged(double));
    QTest::newRow("taps 0") << QByteArray("onRotatorTaps") << QVariant(0) << taps << QVariant(1);
    QTest::newRow("taps 25") << QByteArray("onRotatorTaps") << QVariant(25) << taps << QVariant(20);
    QTest::newRow("rotator 10 Hz") << QByteArray("onRotatorFreq") << QVariant(10) << freq << QVariant(30);
    QTest::newRow("rotator 1200 Hz") << QByteArray("onRotatorFreq") << QVariant(1200) << freq << QVariant(1000);
    QTest::newRow("reverb mix 1.5") << QByteArray("onReverbMix") << QVariant(1.5) << mix << QVariant(1.0);
    QTest::newRow("reverb mix 0") << QByteArray("onReverbMix") << QVariant(0.0) << mix << QVariant(0.01);
    // NaN compares false with both limits, so a bound made only of "below" and "above" tests would
    // let it through. It has to arrive as the lower limit.
    QTest::newRow("reverb mix NaN") << QByteArray("onReverbMix") << QVariant(std::numeric_limits<double>::quiet_NaN())
                                    << mix << QVariant(0.01);
    QTest::newRow("reverb decay 7") << QByteArray("onReverbDecay") << QVariant(7.0)
                                    << QByteArray(SIGNAL(txReverbDecayChanged(double))) << QVariant(1.0);
    // A value inside the range passes unchanged. The slot takes an int, while the hub announces a
    // uint.
    QTest::newRow("dc block tau 42") << QByteArray("onDcBlockTau") << QVariant(42)
                                     << QByteArray(SIGNAL(txDcBlockTauChanged(uint))) << QVariant(42u);
}

void TestTxPanel::slotBoundsValue()
{
    QFETCH(QByteArray, slot);
    QFETCH(QVariant, argument);
    QFETCH(QByteArray, hubSignal);
    QFETCH(QVariant, announced);
    Manager hub;
    // Attached before the panel, the spy hears the slot's own announcement
    // first, before those that the controls' echo causes inside it (the spin
    // box may bound the value once more by its own range and send that).
    QSignalSpy spy(&hub, hubSignal.constData());
    Transmitter panel(&hub, 0);
    // Discards what the constructor's push announced, so the first entry left comes from the call
    // below.
    spy.clear();
    QVERIFY(invoke(&panel, slot.constData(), argument));
    // Guards first() against an empty list. It also means that the bounded value must differ from
    // what the hub holds after construction, since a value already held is not announced.
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.first().first(), announced);
}

// The clipper threshold is not part of what the constructor pushes: the box shows -10 while the
// hub still holds 0. Switching the clipper on has to deliver it, and switching it off must not
// send it again.
void TestTxPanel::clipperSwitchSendsThreshold()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    auto* on = child<QCheckBox>(panel, "chbClipperEnable");
    QCOMPARE(child<QSpinBox>(panel, "sbClipperThreshold")->value(), -10);
    // This difference is what makes the announcement below possible. With -10 already in the hub,
    // switching on would be silent.
    QCOMPARE(hub.m_txClipperThreshold, 0);
    QSignalSpy threshold(&hub, SIGNAL(txClipperThresholdChanged(int)));
    on->setChecked(true);
    QCOMPARE(threshold.count(), 1);
    QCOMPARE(threshold.first().first().toInt(), -10);
    on->setChecked(false);
    QCOMPARE(threshold.count(), 1);
    QVERIFY(!hub.m_txClipperEnable);
}

void TestTxPanel::filterTypeSwitchesBoxes_data()
{
    // The type is the index in the combo box; the two flags say which boxes are enabled for it.
    // Peak uses gain and quality, the two shelves only gain, and Lowpass and Notch only quality.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("gain");
    QTest::addColumn<bool>("quality");
    QTest::newRow("Lowpass") << 0 << false << true;
    QTest::newRow("Notch") << 3 << false << true;
    QTest::newRow("Peak") << 4 << true << true;
    QTest::newRow("Low Shelf") << 5 << true << false;
    QTest::newRow("High Shelf") << 6 << true << false;
}

void TestTxPanel::filterTypeSwitchesBoxes()
{
    QFETCH(int, type);
    QFETCH(bool, gain);
    QFETCH(bool, quality);
    Manager hub;
    Transmitter panel(&hub, 0);
    auto* box = child<QComboBox>(panel, "cbFilterType_4");
    // From a type of the other kind, so that both boxes have to change.
    box->setCurrentIndex(type == 4 ? 5 : (gain ? 1 : 4));
    // The index has to change for the slot to run, and no row starts at its own type: Peak comes
    // from 5, the shelves come from 1, and Lowpass and Notch come from 4.
    box->setCurrentIndex(type);
    QCOMPARE(hub.m_txFilterType[3], uint(type));
    QCOMPARE(child<QDoubleSpinBox>(panel, "sbFilterGain_4")->isEnabled(), gain);
    QCOMPARE(child<QDoubleSpinBox>(panel, "sbFilterQuality_4")->isEnabled(), quality);
}

void TestTxPanel::dialMovedSettlesOnEcho()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    auto* dial = child<QDial>(panel, "slParametricEqFreq_1");
    QSignalSpy spy(&hub, SIGNAL(txEqualizerBandFreqChanged(uint, double)));
    // The dial holds 1000 times the base-10 logarithm of the frequency. Position 1300 gives 10^1.3
    // = 19.95, stored as 20 Hz. The echo turns 20 Hz into 1301.03 and sets the dial to 1301, whose
    // signal forwards 20 Hz once more. The hub already holds that and stays silent, so the loop
    // ends after one announcement.
    dial->setValue(1300);
    // 20 Hz stored; its echo puts the dial at 1301, which gives 20 Hz again.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(1).toDouble(), 20.0);
    QCOMPARE(dial->value(), 1301);
    QCOMPARE(hub.m_txEqualizerBandFreq[0], 20.0);
}

// "dial" is where the dial must end and "held" is what the hub has afterwards. The two can differ
// from the announced value, because a dial that moves sends back the whole-Hz frequency of its new
// position.
void TestTxPanel::bandFreqEcho_data()
{
    QTest::addColumn<uint>("band");
    QTest::addColumn<double>("announced");
    QTest::addColumn<int>("dial");
    QTest::addColumn<double>("held");
    // 1000 * log10(8000) is 3903.09, so the dial moves to 3903. That position stands for 10^3.903
    // = 7998 Hz, which is forwarded and replaces the announced 8000.
    QTest::newRow("8000 Hz, dial elsewhere") << 0u << 8000.0 << 3903 << 7998.0;
    // The dial of this band already stands at 3903, so the echo does not move it, nothing is sent
    // back and the hub keeps exactly 8000.
    QTest::newRow("8000 Hz, dial at 3903") << 8u << 8000.0 << 3903 << 8000.0;
    QTest::newRow("20 Hz") << 4u << 20.0 << 1301 << 20.0;
    // Zero has no logarithm; the dial must still land on 1301, the position of 20 Hz, and send
    // that frequency back.
    QTest::newRow("0 Hz") << 2u << 0.0 << 1301 << 20.0;
    // The dial ends at 4300, which stands for 10^4.3 = 19953 Hz, so that is what the hub holds in
    // the end.
    QTest::newRow("beyond the top") << 2u << 1e9 << 4300 << 19953.0;
}

void TestTxPanel::bandFreqEcho()
{
    QFETCH(uint, band);
    QFETCH(double, announced);
    QFETCH(int, dial);
    QFETCH(double, held);
    Manager hub;
    Transmitter panel(&hub, 0);
    hub.setTxEqualizerBandFreq(band, announced);
    QCOMPARE(child<QDial>(panel, qPrintable(QStringLiteral("slParametricEqFreq_%1").arg(band + 1)))->value(), dial);
    QCOMPARE(hub.m_txEqualizerBandFreq[int(band)], held);
}

// The sliders have whole dB steps, and the fraction is cut towards zero, not rounded or floored:
// -3.7 becomes -3, where both others would give -4.
void TestTxPanel::gainEchoTruncates_data()
{
    QTest::addColumn<int>("band"); // -1: the master gain
    QTest::addColumn<double>("announced");
    QTest::addColumn<int>("slider");
    QTest::newRow("band 4 -2.5 dB") << 3 << -2.5 << -2;
    QTest::newRow("band 10 7.9 dB") << 9 << 7.9 << 7;
    QTest::newRow("master -3.7 dB") << -1 << -3.7 << -3;
}

void TestTxPanel::gainEchoTruncates()
{
    QFETCH(int, band);
    QFETCH(double, announced);
    QFETCH(int, slider);
    Manager hub;
    Transmitter panel(&hub, 0);
    if (band < 0) {
        hub.setTxEqualizerGain(announced);
        QCOMPARE(child<QSlider>(panel, "slParametricEqGain")->value(), slider);
        // The hub no longer holds the announced -3.7: the slider moved to -3 and its forward slot
        // sent that back. The band gains below behave the same way.
        QCOMPARE(hub.m_txEqualizerGain, double(slider));
    } else {
        hub.setTxEqualizerBandGain(uint(band), announced);
        QCOMPARE(child<QSlider>(panel, qPrintable(QStringLiteral("slParametricEqBand_%1").arg(band + 1)))->value(),
                 slider);
        QCOMPARE(hub.m_txEqualizerBandGain[band], double(slider));
    }
}

// The label changes its form at 1000 Hz and at 10000 Hz. Below 1000 it shows whole Hz, up to 10000
// it shows kHz with two decimals, and from 10000 on with one. The rows with a held value put the
// hub just under such a limit, where the number shown and the number rounded fall on different
// sides.
void TestTxPanel::bandFreqLabel_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("from");
    QTest::addColumn<double>("held"); // put into the hub before the move; NaN: nothing
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("label");
    // NaN marks "nothing to put in", as it cannot be mistaken for a frequency. The test has to use
    // std::isnan, since NaN does not equal itself.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // A held value within the hub's relative test of the computed one stays,
    // and the label shows what the hub holds.
    QTest::newRow("999") << 4 << 3100 << 999.9999999999995 << 3000 << "999";
    QTest::newRow("1.00K") << 4 << 3100 << none << 3000 << "1.00K";
    QTest::newRow("10.00K") << 9 << 3900 << 9999.999999999998 << 4000 << "10.00K";
    QTest::newRow("10.0K") << 9 << 3900 << none << 4000 << "10.0K";
    QTest::newRow("310") << 2 << 2600 << none << 2491 << "310";
    // Position 3778 stands for 10^3.778, stored as 5998 Hz, and 5.998 with two decimals is 6.00.
    QTest::newRow("6.00K") << 7 << 3500 << none << 3778 << "6.00K";
}

void TestTxPanel::bandFreqLabel()
{
    QFETCH(int, band);
    QFETCH(int, from);
    QFETCH(double, held);
    QFETCH(int, to);
    QFETCH(QString, label);
    Manager hub;
    Transmitter panel(&hub, 0);
    auto* dial = child<QDial>(panel, qPrintable(QStringLiteral("slParametricEqFreq_%1").arg(band + 1)));
    // Moves the dial away first, so that the step to the target really changes it and the forward
    // slot runs.
    dial->setValue(from);
    // Written straight into the field, without an announcement. The hub's setter would echo the
    // value and move the dial before the step under test. With 999.9999999999995 held, the 1000
    // computed from position 3000 counts as equal, so the hub keeps the smaller number.
    if (!std::isnan(held))
        hub.m_txEqualizerBandFreq[band] = held;
    dial->setValue(to);
    QCOMPARE(child<QLabel>(panel, qPrintable(QStringLiteral("lbEqualizerBandFreq_%1").arg(band + 1)))->text(), label);
}

void TestTxPanel::gainAndQualityLabels()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    child<QSlider>(panel, "slParametricEqGain")->setValue(-3);
    QCOMPARE(child<QLabel>(panel, "lbEqualizerGain")->text(), QStringLiteral("-3dB"));
    child<QSlider>(panel, "slParametricEqBand_7")->setValue(12);
    QCOMPARE(child<QLabel>(panel, "lbEqualizerBandGain_7")->text(), QStringLiteral("12dB"));
    // Position 257 stands for a quality of 2.57. The label rounds it to one decimal, while the hub
    // keeps both, as the last check shows.
    child<QDial>(panel, "slParametricEqQuality_5")->setValue(257);
    QCOMPARE(child<QLabel>(panel, "lbEqualizerBandQuality_5")->text(), QStringLiteral("2.6"));
    QCOMPARE(hub.m_txEqualizerBandQuality[4], 2.57);
}

// The dial counts hundredths, and p * 0.01 is not exact in binary. For p = 29, 0.29 * 100 gives
// 28.999999999999996, which plain truncation would turn into 28. So the whole range of positions
// is run through, in both directions.
void TestTxPanel::everyQualityPositionComesBack()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    auto* dial = child<QDial>(panel, "slParametricEqQuality_3");
    auto* other = child<QDial>(panel, "slParametricEqQuality_8");
    for (int p = 1; p <= 3000; ++p) {
        // Moved by hand: the echo of Q = p * 0.01 must leave the dial at p.
        dial->setValue(p);
        // qFuzzyCompare is of no use against zero; the loop starts at 1, so that case does not
        // arise. Index 2 in the hub belongs to dial 3.
        if (dial->value() != p || !qFuzzyCompare(hub.m_txEqualizerBandQuality[2], p * 0.01))
            QFAIL(qPrintable(QStringLiteral("dial 3 moved to %1 settles at %2").arg(p).arg(dial->value())));
        // Announced by the hub while the dial shows something else.
        other->setValue(p == 1 ? 2 : 1);
        // The move just above, to position 1 or to 2 when p is 1, also reached the hub through the
        // forward slot. The hub therefore holds another value here and has something to announce.
        hub.setTxEqualizerBandQuality(7, p * 0.01);
        if (other->value() != p)
            QFAIL(qPrintable(QStringLiteral("Q %1 puts dial 8 at %2").arg(p * 0.01).arg(other->value())));
    }
}

// Indexes are zero-based, as the hub sends them. Filters run from 0 to 4 and bands from 0 to 9, so
// 5 and 10 are the first ones past the end. For quality, 0 and 9 are real bands that have no dial.
void TestTxPanel::echoOutOfRangeChangesNothing_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<uint>("index");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("quality band 0") << QByteArray("onEqualizerBandQuality2") << 0u << QVariant(5.0);
    QTest::newRow("quality band 9") << QByteArray("onEqualizerBandQuality2") << 9u << QVariant(5.0);
    QTest::newRow("quality band 10") << QByteArray("onEqualizerBandQuality2") << 10u << QVariant(5.0);
    QTest::newRow("filter 5 enable") << QByteArray("onFilterEnable") << 5u << QVariant(true);
    QTest::newRow("filter 5 frequency") << QByteArray("onFilterFreq") << 5u << QVariant(1234.0);
    QTest::newRow("band 10 gain") << QByteArray("onEqualizerBandGain2") << 10u << QVariant(5.0);
    QTest::newRow("band 10 frequency") << QByteArray("onEqualizerBandFreq2") << 10u << QVariant(500.0);
}

void TestTxPanel::echoOutOfRangeChangesNothing()
{
    QFETCH(QByteArray, slot);
    QFETCH(uint, index);
    QFETCH(QVariant, value);
    Manager hub;
    Transmitter panel(&hub, 0);
    const auto before = snapshot(panel);
    // Two empty snapshots would also compare equal. The size check makes sure the controls were
    // really found.
    QVERIFY(before.size() > 100);
    QVERIFY(invoke(&panel, slot.constData(), index, value));
    QCOMPARE(snapshot(panel), before);
}

// ------------------------------------------------------------ panels on one hub

void TestTxPanel::secondPanelPushShowsInFirst()
{
    // Each panel pushes its form's values into the hub when it is built, and the hub tells all
    // panels about those that change. The latest panel therefore wins over settings made in
    // earlier ones.
    Manager hub;
    Transmitter first(&hub, 0);
    QVERIFY(Access::modified(first));
    // These three settings move the hub away from the form's values, so that the second panel's
    // push has something to change: 50 goes back to 5, the gate is switched off and the band gain
    // returns to 0.
    child<QSpinBox>(first, "sbDcBlockTau")->setValue(50);
    child<QCheckBox>(first, "chbNoiseGateEnable")->setChecked(true);
    child<QSlider>(first, "slParametricEqBand_2")->setValue(9);
    QCOMPARE(hub.m_txDcBlockTau, 50u);

    // Attached after the first panel's changes, so these spies count only what the later panels
    // cause. The ratio was not touched and serves as the silent case.
    QSignalSpy tau(&hub, SIGNAL(txDcBlockTauChanged(uint)));
    QSignalSpy gate(&hub, SIGNAL(txNoiseGateEnableChanged(bool)));
    QSignalSpy band(&hub, SIGNAL(txEqualizerBandGainChanged(uint, double)));
    QSignalSpy ratio(&hub, SIGNAL(txNoiseGateRatioChanged(double)));
    Transmitter second(&hub, 1);
    // The second form's values, pushed once each; the first panel shows them
    // and its forward slots, finding them held, announce nothing more.
    QCOMPARE(tau.count(), 1);
    QCOMPARE(tau.first().first().toUInt(), 5u);
    QCOMPARE(gate.count(), 1);
    QCOMPARE(band.count(), 1);
    QCOMPARE(ratio.count(), 0);
    QCOMPARE(child<QSpinBox>(first, "sbDcBlockTau")->value(), 5);
    QVERIFY(!child<QCheckBox>(first, "chbNoiseGateEnable")->isChecked());
    QCOMPARE(child<QSlider>(first, "slParametricEqBand_2")->value(), 0);

    // A third panel finds every value held: its push announces nothing.
    QSignalSpy any(&hub, SIGNAL(txAgcReleaseChanged(uint)));
    tau.clear();
    Transmitter third(&hub, 2);
    QCOMPARE(tau.count(), 0);
    QCOMPARE(any.count(), 0);
    // The flag is set during construction even when the push changes nothing in the hub.
    QVERIFY(Access::modified(third));

    // Any panel's change shows in all.
    child<QDoubleSpinBox>(third, "sbCompressorRatio")->setValue(6.5);
    QCOMPARE(child<QDoubleSpinBox>(first, "sbCompressorRatio")->value(), 6.5);
    QCOMPARE(child<QDoubleSpinBox>(second, "sbCompressorRatio")->value(), 6.5);
}

void TestTxPanel::profileNameSelectsItem_data()
{
    // Index 0 is expected both for the current name and for names that select nothing, since the
    // box starts there and stays there.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("current");
    QTest::newRow("second") << "Rag" << 1;
    // A search that ignored letter case would stop at "Ham", index 0, before reaching this entry.
    QTest::newRow("third, letter case apart") << "ham" << 2;
    // Differs from "Ham" and "ham" only in letter case and must select neither.
    QTest::newRow("other letter case") << "HAM" << 0;
    QTest::newRow("unknown") << "Contest" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("current") << "Ham" << 0;
}

void TestTxPanel::profileNameSelectsItem()
{
    QFETCH(QString, name);
    QFETCH(int, current);
    Manager hub;
    Transmitter panel(&hub, 0);
    auto* box = child<QComboBox>(panel, "cbProcProfile");
    // Three entries confirm that the box was filled from the file written in initTestCase.
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentIndex(), 0);
    hub.setTxProfile(name);
    QCOMPARE(box->currentIndex(), current);
}

void TestTxPanel::profileNameAfterPanelIsGone()
{
    Manager hub;
    const int before = ReceiverCount::of(&hub, "txProfileChanged(QString)");
    auto panel = std::make_unique<Transmitter>(&hub, 0);
    QCOMPARE(ReceiverCount::of(&hub, "txProfileChanged(QString)"), before + 1);
    // Destroying the panel while the hub lives on must take its connection along. Qt does this for
    // connections that have the panel as receiver or context object, but not for a function
    // connected without a context.
    panel.reset();
    QCOMPARE(ReceiverCount::of(&hub, "txProfileChanged(QString)"), before);
    // A follower still attached would run on freed memory here.
    hub.setTxProfile(QStringLiteral("Rag"));
}

void TestTxPanel::nullHubThrowsBeforeConnecting()
{
    // Counted before the attempt, because the application may have other top-level widgets. When a
    // constructor throws, the destructor body of that class is not run, so a parentless widget
    // made before the throw would stay in this list.
    const int windows = QApplication::topLevelWidgets().size();
    QVERIFY_EXCEPTION_THROWN(Transmitter(nullptr, 0), std::bad_alloc);
    // Nothing of the half-built panel is left behind (its profile menu is
    // made only after the check).
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
}

// ------------------------------------------------------------ Default buttons

void TestTxPanel::defaultButton_data()
{
    // Position i in the three lists belongs together: a control, its default and the hub signal
    // for it. The lists of a row must have the same length, and the first control is the one the
    // test moves off its default.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QVariantList>("defaults");
    QTest::addColumn<QList<QByteArray>>("signals_");
    QTest::newRow("DC block") << "pbDcDefault" << QStringList{"chbDcBlockEnable", "sbDcBlockTau"}
                              << QVariantList{true, 10}
                              << QList<QByteArray>{SIGNAL(txDcBlockEnableChanged(bool)), SIGNAL(txDcBlockTauChanged(uint))};
    QTest::newRow("rotator") << "pbRotatordefault" << QStringList{"sbRotatorTaps", "sbRotatorFreq"}
                             << QVariantList{18, 200}
                             << QList<QByteArray>{SIGNAL(txRotatorTapsChanged(int)), SIGNAL(txRotatorFreqChanged(int))};
    QTest::newRow("pre-processor")
        << "pbPreProcDefault" << QStringList{"sbPreProcBoost", "sbPreProcAttack", "sbPreProcRelease", "cbPreProcType"}
        << QVariantList{0, 10, 10, 1}
        << QList<QByteArray>{SIGNAL(txPreProcBoostChanged(int)), SIGNAL(txPreProcAttackChanged(int)),
                             SIGNAL(txPreProcReleaseChanged(int)), SIGNAL(txPreProcModeChanged(int))};
    QTest::newRow("noise gate")
        << "pbNiseGateDefault"
        << QStringList{"sbNoiseGateThreshold", "sbNoiseGateRatio", "sbNoiseGateAttack", "sbNoiseGateRelease"}
        << QVariantList{-43, 3.0, 10, 10}
        << QList<QByteArray>{SIGNAL(txNoiseGateThresholdChanged(int)), SIGNAL(txNoiseGateRatioChanged(double)),
                             SIGNAL(txNoiseGateAttackChanged(uint)), SIGNAL(txNoiseGateReleaseChanged(uint))};
    QTest::newRow("compressor")
        << "pbCompressorDefault"
        << QStringList{"cbCompressorType", "sbCompressorRatio", "sbCompressorThreshold", "sbCompressorAttack",
                       "sbCompressorRelease", "sbCompressorKnee"}
        << QVariantList{1, 3.0, -40, 10, 10, 10}
        << QList<QByteArray>{SIGNAL(txCompressorTypeChanged(uint)), SIGNAL(txCompressorRatioChanged(double)),
                             SIGNAL(txCompressorThresholdChanged(int)), SIGNAL(txCompressorAttackChanged(uint)),
                             SIGNAL(txCompressorReleaseChanged(uint)), SIGNAL(txCompressorKneeChanged(uint))};
    QTest::newRow("AGC") << "pbAgcDefault"
                         << QStringList{"sbAgcHangTime", "chbAgcEnable", "sbAgcAttack", "sbAgcRelease",
                                        "sbAgcMaxAmplitude"}
                         << QVariantList{400, true, 1.0, 400, 0}
                         << QList<QByteArray>{SIGNAL(txAgcHangTimeChanged(uint)), SIGNAL(txAgcEnableChanged(bool)),
                                              SIGNAL(txAgcAttackChanged(double)), SIGNAL(txAgcReleaseChanged(uint)),
                                              SIGNAL(txAgcMaxAmplitudeChanged(int))};
    QTest::newRow("limiter") << "pbLimiterDefault"
                             << QStringList{"chbLimiterEnable", "sbLimiterAttack", "sbLimiterRelease",
                                            "sbLimiterHangTime", "sbLimiterInputBoost", "sbLimiterMaxAmplitude"}
                             << QVariantList{false, 1.0, 50, 100, 0, 0}
                             << QList<QByteArray>{SIGNAL(txLimiterEnableChanged(bool)), SIGNAL(txLimiterAttackChanged(double)),
                                                  SIGNAL(txLimiterReleaseChanged(uint)), SIGNAL(txLimiterHangTimeChanged(uint)),
                                                  SIGNAL(txLimiterInputBoostChanged(int)),
                                                  SIGNAL(txLimiterMaxAmplitudeChanged(int))};
    // Lists only three of the controls, but the band signals are sent for all bands. The expected
    // counts therefore also require that the button changes no other band's frequency or quality.
    QTest::newRow("equalizer") << "pbTxEqualizerDefault"
                               << QStringList{"slParametricEqFreq_3", "slParametricEqGain", "slParametricEqQuality_6"}
                               << QVariantList{2491, 0, 200}
                               << QList<QByteArray>{SIGNAL(txEqualizerBandFreqChanged(uint, double)),
                                                    SIGNAL(txEqualizerGainChanged(double)),
                                                    SIGNAL(txEqualizerBandQualityChanged(uint, double))};
}

void TestTxPanel::defaultButton()
{
    QFETCH(QString, button);
    QFETCH(QStringList, controls);
    QFETCH(QVariantList, defaults);
    QFETCH(QList<QByteArray>, signals_);
    Manager hub;
    Transmitter panel(&hub, 0);
    QList<QObject*> objects;
    for (const QString& name : controls) {
        objects << panel.findChild<QObject*>(name);
        QVERIFY2(objects.last(), qPrintable(name));
    }
    // Every control at its default but the first.
    for (int i = 0; i < objects.size(); ++i)
        show(objects[i], defaults[i]);
    // Picks a value that is surely not the default: the opposite state for a check box, index 0
    // for a combo box and one less for a number, for instance 399 for a hang time of 400. Index 0
    // works because the combo box that comes first in a row has default 1.
    const QVariant off = qobject_cast<QCheckBox*>(objects[0]) ? QVariant(!defaults[0].toBool())
                         : qobject_cast<QComboBox*>(objects[0]) ? QVariant(0)
                                                                : QVariant(defaults[0].toDouble() - 1.0);
    show(objects[0], off);
    // Catches a control whose range turned the value back into its default; the click would then
    // have nothing to change.
    QVERIFY(shown(objects[0]).toDouble() != defaults[0].toDouble());
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Created only after the controls are in place, so they count the click alone. They are held
    // by pointer because a QSignalSpy, being a QObject, cannot be copied or moved into the vector.
    for (const QByteArray& s : signals_)
        spies.push_back(std::make_unique<QSignalSpy>(&hub, s.constData()));

    child<QPushButton>(panel, qPrintable(button))->click();

    for (int i = 0; i < objects.size(); ++i) {
        // qFuzzyCompare compares relative to the size of the numbers and fails to be useful near
        // zero, which is the default of several controls. Adding 100 to both sides avoids that:
        // -43 is compared as 57 and 0 as 100.
        QVERIFY2(qFuzzyCompare(shown(objects[i]).toDouble() + 100.0, defaults[i].toDouble() + 100.0),
                 qPrintable(controls[i]));
        // The button writes all defaults, but the hub announces only what changes. The moved
        // control gives exactly one announcement and the others, already at their defaults, give
        // none.
        QCOMPARE(int(spies[size_t(i)]->count()), i == 0 ? 1 : 0);
    }
}

void TestTxPanel::clipperDefaultChangesNothing()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    // Both boxes are moved away from their starting values, so that a reset by the button would
    // show up in the snapshot.
    child<QSpinBox>(panel, "sbClipperThreshold")->setValue(-5);
    child<QDoubleSpinBox>(panel, "sbClipperKnee")->setValue(7.0);
    const auto before = snapshot(panel);
    QSignalSpy threshold(&hub, SIGNAL(txClipperThresholdChanged(int)));
    QSignalSpy enable(&hub, SIGNAL(txClipperEnableChanged(bool)));
    child<QPushButton>(panel, "pbClipperDefault")->click();
    QCOMPARE(snapshot(panel), before);
    // The click must not reach the hub either: both counts are zero, since neither can be
    // negative.
    QCOMPARE(threshold.count() + enable.count(), 0);
}

// Creates the QApplication that the widgets need before it runs the tests. The moc output is
// included below it because the classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestTxPanel)
#include "tst_tx_panel.moc"
