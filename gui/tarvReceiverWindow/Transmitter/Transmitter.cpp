// The transmit panel: construction, the initial push into the hub and the
// connections, in the order the constructor makes them. Qt calls the slots of
// one signal in connection order, so a control's curve update always runs
// before its forward slot.

#include "Transmitter.h"

#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "EqualizerProfileManager.h"
#include "TxGuiProfileControl.h"
#include "TxProcProfileManager.h"
#include "TransmitterPreviews.h"
#include "analyzer/SignalAnalyzerGui.h"

#include <QWidgetAction>

#include <QByteArray>

namespace {

// The SLOT() text of a numbered slot built at run time ("1onFilter3Gain(double)").
QByteArray slotText(const QByteArray& signature)
{
    // The leading "1" is the code that SLOT() itself puts before a signature; the string-based
    // connect reads it to tell a slot from a signal, which carries "2". Without it the name would
    // not be taken as a slot. The result is a temporary, so callers take constData() inside the
    // connecting call itself.
    return QByteArray("1") + signature;
}

} // namespace

// The form's icons live in this library's resource, which a static library
// must register itself.
static void registerIcons()
{
    // A function-local static is initialised once, so the resource is registered by the first
    // panel and later panels skip it. The function stands outside the unnamed namespace because
    // Q_INIT_RESOURCE declares a global function and must not be used inside a namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(TransmitterIcons);
        return true;
    }();
    Q_UNUSED(done);
}

// The order of the steps matters: the form's controls must exist before anything reads them, the
// combo boxes are filled while nothing listens, the connections come before the values are pushed,
// and the timers start last. Moving a step can apply a profile unasked or leave an announcement
// unheard.
Transmitter::Transmitter(DeviceManagerAbstract* manager, quint32 transceiver, QWidget* parent)
    : QWidget(parent)
    , m_previews(std::make_unique<TransmitterPreviews>())
    , m_transceiver(transceiver)
    , m_manager(manager)
{
    // Has to come before setupUi(), which builds the form and loads its icons from the resource
    // registered here.
    registerIcons();
    setupUi(this);

    // The stores are created, and so read, at their first use. Nothing is
    // connected to the combo boxes yet, so the first item becoming current
    // applies nothing.
    cbEqProfile->addItems(EqualizerProfileManager::instance()->profilesNames());
    cbProcProfile->addItems(TxProcProfileManager::instance()->profilesNames());

    // A null manager ends construction here, after the form is built but before connectControls()
    // uses the pointer. The destructor body does not run in that case; the members and the QWidget
    // base are still cleaned up by the language.
    Q_CHECK_PTR(m_manager);

    tabWidget->setCurrentIndex(0);
    // connectControls() connects profileControl, which starts as null, so the menu control has to
    // exist before that call.
    init();

    // First drawing of the curves, needed because no control is connected yet and so no change
    // could trigger it. The curves come from the controls' present values; the argument serves to
    // pick an overload, 0 the int one and false the bool one.
    updateNoiseGate(0);
    updateCompressor(0);
    updateClipper(0);
    updateFilters(false);

    // Marks both the equalizer response and the microphone record as due, so the first ticks of
    // the two timers started below find work to do.
    m_replotEqualizer = true;
    micProfileDirty = true;
    updatePreprocGraphics();

    // Connecting comes before pushing, so whatever the hub announces in answer to the pushed
    // values already reaches the echo slots. In the opposite order this panel would miss those
    // announcements.
    connectControls();
    pushToModel();

    CHECKED_CONNECT(&m_replotTimer, SIGNAL(timeout()), this, SLOT(replotEqualizer()));

    // The signal and reverb pages stay alive with all their connections, but
    // are no pages of the tab widget.
    tab_9->close();
    // removeTab() takes the page out of the tab bar but does not delete its widget, which is why
    // the pointers to its controls stay valid for the connections, profiles and settings. The
    // position is counted from the end, so moving or adding pages in the form means adapting both
    // removals.
    tabWidget->removeTab(tabWidget->count() - 1);
    tab_10->close();
    // count() is read again after the first removal. With 13 pages, for example, the first call
    // removes index 12, and this one, with 12 pages left, removes index 8. Swapping the two calls
    // would take out a different page.
    tabWidget->removeTab(tabWidget->count() - 4);

    CHECKED_CONNECT(&micProfileTimer, SIGNAL(timeout()), this, SLOT(onUpdateMicProfile()));

    // Both periods are in milliseconds, so an equalizer replot can come about 28 times a second
    // and the microphone record is looked at twice a second. Ticks are delivered by the event
    // loop, so starting the timers as the last step keeps them away from a half-built panel.
    m_replotTimer.start(35);
    micProfileTimer.start(500);
}

// The destructor has to be defined in this file rather than in the header: m_previews is a
// unique_ptr to a type the header merely declares, and deleting it needs the full definition from
// TransmitterPreviews.h.
Transmitter::~Transmitter()
{
    // Deleting a null pointer does nothing, so a panel that never made the action needs no check.
    delete m_showAnalyzerAction;
    // A parent means that somebody else owns the analyzer and will delete it. Without one nothing
    // else would, so the panel does it here; in panels that have no analyzer the pointer is null
    // and the test ends at once.
    if (m_analyzer && !m_analyzer->parent())
        delete m_analyzer;
}

// Static, so it works on any combo box without a panel; `box` is dereferenced unchecked and must
// not be null.
int Transmitter::indexOf(const QString& name, QComboBox* box)
{
    // The scan runs from the top and stops at the first match, so a repeated text yields the
    // lowest index. With the items "A", "b", "B", the name "B" gives 2, not 1.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == name)
            return i;
    // Reached for an unknown name and also for an empty box, where the loop body never runs.
    return -1;
}

// Works through the combo box: a new current index makes it emit currentIndexChanged, which runs
// onTxProcProfile() once the connections exist. If the named item is already current, the box
// emits nothing and no profile is applied again.
void Transmitter::selectProcProfile(const QString& name)
{
    if (cbProcProfile->count() == 0)
        return;
    const int i = indexOf(name, cbProcProfile);
    // The test is needed because setCurrentIndex(-1) would clear the selection. An unknown name
    // therefore leaves the present profile selected.
    if (i >= 0)
        cbProcProfile->setCurrentIndex(i);
}

// Call this once per panel, after the controls exist: plain Qt connections add up, so a second
// call would run slots twice for one change. Most connections name signal and slot as text that is
// resolved at run time, so renaming a slot also means changing its text here; the compiler does
// not notice a mismatch.
void Transmitter::connectControls()
{
    DeviceManagerAbstract* const hub = m_manager;

    // 1-4: the profile menu.
    CHECKED_CONNECT(profileControl, SIGNAL(profileChanged(QString)), this, SLOT(onProcProfileSelect(QString)));
    CHECKED_CONNECT(profileControl, SIGNAL(profileAdded(QString)), this, SLOT(onProcProfileAdd(QString)));
    CHECKED_CONNECT(profileControl, SIGNAL(profileRemoved(QString)), this, SLOT(onProcProfileRemove(QString)));
    CHECKED_CONNECT(profileControl, SIGNAL(profileUpdated(QString)), this, SLOT(onProcProfileUpdate(QString)));

    // 5-14: curves of the dynamics stages.
    CHECKED_CONNECT(sbNoiseGateRatio, SIGNAL(valueChanged(double)), this, SLOT(updateNoiseGate(double)));
    // updateNoiseGate and updateCompressor exist with an int and a double argument because the
    // string-based connect needs matching argument types. The signal of the control thus decides
    // which overload is named.
    CHECKED_CONNECT(sbNoiseGateThreshold, SIGNAL(valueChanged(int)), this, SLOT(updateNoiseGate(int)));
    CHECKED_CONNECT(sbCompressorRatio, SIGNAL(valueChanged(double)), this, SLOT(updateCompressor(double)));
    // Attack and release of the compressor redraw its curve as well, whereas those of the noise
    // gate are connected further down to their forward slots alone.
    for (QSpinBox* box : {sbCompressorThreshold, sbCompressorKnee, sbCompressorAttack, sbCompressorRelease})
        CHECKED_CONNECT(box, SIGNAL(valueChanged(int)), this, SLOT(updateCompressor(int)));
    CHECKED_CONNECT(cbCompressorType, SIGNAL(currentIndexChanged(int)), this, SLOT(updateCompressor(int)));
    CHECKED_CONNECT(chbClipperEnable, SIGNAL(toggled(bool)), this, SLOT(updateClipper(bool)));
    CHECKED_CONNECT(sbClipperThreshold, SIGNAL(valueChanged(int)), this, SLOT(updateClipper(int)));

    // 15-39: the filters' response, per filter enable, type, frequency,
    // gain, quality.
    for (uint f = 0; f < 5; ++f) {
        // The filter accessors take a zero-based index and return null from 5 upwards, so the loop
        // bound must stay in step with their arrays. Five controls for each of five filters give
        // the 25 connections numbered above.
        CHECKED_CONNECT(filterEnableBox(f), SIGNAL(toggled(bool)), this, SLOT(updateFilters(bool)));
        CHECKED_CONNECT(filterTypeBox(f), SIGNAL(currentIndexChanged(int)), this, SLOT(updateFilters(int)));
        CHECKED_CONNECT(filterFreqBox(f), SIGNAL(valueChanged(int)), this, SLOT(updateFilters(int)));
        CHECKED_CONNECT(filterGainBox(f), SIGNAL(valueChanged(double)), this, SLOT(updateFilters(double)));
        CHECKED_CONNECT(filterQualityBox(f), SIGNAL(valueChanged(double)), this, SLOT(updateFilters(double)));
    }

    // 40-64: the filters' forward slots. Filter 1 takes its quality before
    // its gain, filters 2 to 5 the gain first.
    for (uint f = 0; f < 5; ++f) {
        // Slot names count from 1 while the accessors count from 0. For f = 2 the stem is
        // "onFilter3", and slotText(stem + "Gain(double)") yields "1onFilter3Gain(double)",
        // connected to sbFilterGain_3.
        const QByteArray stem = "onFilter" + QByteArray::number(f + 1);
        CHECKED_CONNECT(filterEnableBox(f), SIGNAL(toggled(bool)), this, slotText(stem + "Enable(bool)").constData());
        CHECKED_CONNECT(filterTypeBox(f), SIGNAL(currentIndexChanged(int)), this, slotText(stem + "Type(int)").constData());
        CHECKED_CONNECT(filterFreqBox(f), SIGNAL(valueChanged(int)), this, slotText(stem + "Freq(int)").constData());
        // Quality and gain are signals of different boxes, so the branch does not affect which
        // slot runs first on a change. For both, updateFilters() was connected earlier and still
        // precedes the forward slot.
        if (f == 0) {
            CHECKED_CONNECT(filterQualityBox(f), SIGNAL(valueChanged(double)), this,
                            slotText(stem + "Quality(double)").constData());
            CHECKED_CONNECT(filterGainBox(f), SIGNAL(valueChanged(double)), this, slotText(stem + "Gain(double)").constData());
        } else {
            CHECKED_CONNECT(filterGainBox(f), SIGNAL(valueChanged(double)), this, slotText(stem + "Gain(double)").constData());
            CHECKED_CONNECT(filterQualityBox(f), SIGNAL(valueChanged(double)), this,
                            slotText(stem + "Quality(double)").constData());
        }
    }

    // 65-93: every equalizer control marks the response for the next replot.
    QList<QAbstractSlider*> equalizer{slParametricEqGain};
    // Sliders and dials share the base QAbstractSlider and its valueChanged(int), so one list and
    // one connection form serve all 29 controls: the overall gain, 10 gains, 10 frequencies and 8
    // qualities.
    for (uint b = 0; b < 10; ++b)
        equalizer << bandGainSlider(b);
    for (uint b = 0; b < 10; ++b)
        equalizer << bandFreqDial(b);
    // Starts at 1 and ends at 8 because bandQualityDial() returns null for bands 0 and 9, which
    // have no dial to connect.
    for (uint b = 1; b < 9; ++b)
        equalizer << bandQualityDial(b);
    // The slot marks the response instead of drawing it at once, so a profile that moves many of
    // these controls in one go costs a single replot at the next timer tick. qAsConst keeps the
    // loop from detaching the list, that is, from copying it.
    for (QAbstractSlider* control : qAsConst(equalizer))
        CHECKED_CONNECT(control, SIGNAL(valueChanged(int)), this, SLOT(updateEqualizer(int)));

    // 94-124: the equalizer's forward slots; the switch runs its slot before
    // the panel passes it on.
    CHECKED_CONNECT(chbEqEnable, SIGNAL(toggled(bool)), this, SLOT(onEqualizerEnable(bool)));
    // A signal connected to a signal: listeners outside the panel hear of the switch after
    // onEqualizerEnable() has handed the state to the hub, because that connection was made first.
    CHECKED_CONNECT(chbEqEnable, SIGNAL(toggled(bool)), this, SIGNAL(equalizerEnableChanged(bool)));
    CHECKED_CONNECT(slParametricEqGain, SIGNAL(valueChanged(int)), this, SLOT(onEqualizerGain(int)));
    for (uint b = 0; b < 10; ++b)
        CHECKED_CONNECT(bandGainSlider(b), SIGNAL(valueChanged(int)), this,
                        slotText("onEqualizerGainBand" + QByteArray::number(b + 1) + "(int)").constData());
    for (uint b = 0; b < 10; ++b)
        CHECKED_CONNECT(bandFreqDial(b), SIGNAL(valueChanged(int)), this,
                        slotText("onEqualizerFreqBand" + QByteArray::number(b + 1) + "(int)").constData());
    // As with the other numbered slots, the index is shifted by one: b = 1 joins
    // slParametricEqQuality_2 to onEqualizerQualityBand2, and b = 8 joins slParametricEqQuality_9
    // to onEqualizerQualityBand9.
    for (uint b = 1; b < 9; ++b)
        CHECKED_CONNECT(bandQualityDial(b), SIGNAL(valueChanged(int)), this,
                        slotText("onEqualizerQualityBand" + QByteArray::number(b + 1) + "(int)").constData());

    // 125-151: forward slots of the other stages.
    CHECKED_CONNECT(chbDcBlockEnable, SIGNAL(toggled(bool)), this, SLOT(onDcBlockEnable(bool)));
    CHECKED_CONNECT(sbDcBlockTau, SIGNAL(valueChanged(int)), this, SLOT(onDcBlockTau(int)));
    CHECKED_CONNECT(chbNoiseGateEnable, SIGNAL(toggled(bool)), this, SLOT(onNoiseGateEnable(bool)));
    // Together with updateNoiseGate(double) this is the second slot on the same signal. Moving
    // this block above the curve connections would reverse the order in which the two run.
    CHECKED_CONNECT(sbNoiseGateRatio, SIGNAL(valueChanged(double)), this, SLOT(onNoiseGateRatio(double)));
    CHECKED_CONNECT(sbNoiseGateThreshold, SIGNAL(valueChanged(int)), this, SLOT(onNoiseGateThreshold(int)));
    CHECKED_CONNECT(sbNoiseGateAttack, SIGNAL(valueChanged(int)), this, SLOT(onNoiseGateAttack(int)));
    CHECKED_CONNECT(sbNoiseGateRelease, SIGNAL(valueChanged(int)), this, SLOT(onNoiseGateRelease(int)));
    CHECKED_CONNECT(chbCompressorEnable, SIGNAL(toggled(bool)), this, SLOT(onCompressorEnable(bool)));
    CHECKED_CONNECT(sbCompressorRatio, SIGNAL(valueChanged(double)), this, SLOT(onCompressorRatio(double)));
    CHECKED_CONNECT(sbCompressorThreshold, SIGNAL(valueChanged(int)), this, SLOT(onCompressorThreshold(int)));
    CHECKED_CONNECT(sbCompressorAttack, SIGNAL(valueChanged(int)), this, SLOT(onCompressorAttack(int)));
    CHECKED_CONNECT(sbCompressorRelease, SIGNAL(valueChanged(int)), this, SLOT(onCompressorRelease(int)));
    CHECKED_CONNECT(sbCompressorKnee, SIGNAL(valueChanged(int)), this, SLOT(onCompressorKnee(int)));
    CHECKED_CONNECT(cbCompressorType, SIGNAL(currentIndexChanged(int)), this, SLOT(onCompressorType(int)));
    CHECKED_CONNECT(chbAgcEnable, SIGNAL(toggled(bool)), this, SLOT(onAgcEnable(bool)));
    CHECKED_CONNECT(sbAgcAttack, SIGNAL(valueChanged(double)), this, SLOT(onAgcAttack(double)));
    CHECKED_CONNECT(sbAgcRelease, SIGNAL(valueChanged(int)), this, SLOT(onAgcRelease(int)));
    CHECKED_CONNECT(sbAgcHangTime, SIGNAL(valueChanged(int)), this, SLOT(onAgcHangTime(int)));
    CHECKED_CONNECT(sbAgcMaxAmplitude, SIGNAL(valueChanged(int)), this, SLOT(onAgcMaxAmplitude(int)));
    CHECKED_CONNECT(chbLimiterEnable, SIGNAL(toggled(bool)), this, SLOT(onLimiterEnable(bool)));
    CHECKED_CONNECT(sbLimiterAttack, SIGNAL(valueChanged(double)), this, SLOT(onLimiterAttack(double)));
    CHECKED_CONNECT(sbLimiterRelease, SIGNAL(valueChanged(int)), this, SLOT(onLimiterRelease(int)));
    CHECKED_CONNECT(sbLimiterHangTime, SIGNAL(valueChanged(int)), this, SLOT(onLimiterHangTime(int)));
    CHECKED_CONNECT(sbLimiterInputBoost, SIGNAL(valueChanged(int)), this, SLOT(onLimiterInputBoost(int)));
    CHECKED_CONNECT(sbLimiterMaxAmplitude, SIGNAL(valueChanged(int)), this, SLOT(onLimiterMaxAmplitude(int)));
    CHECKED_CONNECT(chbClipperEnable, SIGNAL(toggled(bool)), this, SLOT(onClipperEnable(bool)));
    CHECKED_CONNECT(sbClipperThreshold, SIGNAL(valueChanged(int)), this, SLOT(onClipperThreshold(int)));

    // 152-186: echo from the hub.
    CHECKED_CONNECT(hub, SIGNAL(txDcBlockEnableChanged(bool)), this, SLOT(onDcBlockEnable2(bool)));
    // The loop between panel and hub ends by itself. If the user sets 50 here, the echo finds this
    // box at 50 already and the box emits nothing. In another panel the box changes to 50 and its
    // forward slot hands 50 back, but the hub holds that value already and announces nothing. The
    // slots are declared with uint and int, which Qt's type names quint32 and qint32 stand for, so
    // the signatures match.
    CHECKED_CONNECT(hub, SIGNAL(txDcBlockTauChanged(quint32)), this, SLOT(onDcBlockTau2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txNoiseGateEnableChanged(bool)), this, SLOT(onNoiseGateEnable2(bool)));
    CHECKED_CONNECT(hub, SIGNAL(txNoiseGateRatioChanged(double)), this, SLOT(onNoiseGateRatio2(double)));
    CHECKED_CONNECT(hub, SIGNAL(txNoiseGateThresholdChanged(qint32)), this, SLOT(onNoiseGateThreshold2(qint32)));
    CHECKED_CONNECT(hub, SIGNAL(txNoiseGateAttackChanged(quint32)), this, SLOT(onNoiseGateAttack2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txNoiseGateReleaseChanged(quint32)), this, SLOT(onNoiseGateRelease2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txCompressorEnableChanged(bool)), this, SLOT(onCompressorEnable2(bool)));
    CHECKED_CONNECT(hub, SIGNAL(txCompressorRatioChanged(double)), this, SLOT(onCompressorRatio2(double)));
    CHECKED_CONNECT(hub, SIGNAL(txCompressorThresholdChanged(qint32)), this, SLOT(onCompressorThreshold2(qint32)));
    CHECKED_CONNECT(hub, SIGNAL(txCompressorAttackChanged(quint32)), this, SLOT(onCompressorAttack2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txCompressorReleaseChanged(quint32)), this, SLOT(onCompressorRelease2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txCompressorTypeChanged(quint32)), this, SLOT(onCompressorType2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txCompressorKneeChanged(quint32)), this, SLOT(onCompressorKnee2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txAgcEnableChanged(bool)), this, SLOT(onAgcEnable2(bool)));
    CHECKED_CONNECT(hub, SIGNAL(txAgcAttackChanged(double)), this, SLOT(onAgcAttack2(double)));
    CHECKED_CONNECT(hub, SIGNAL(txAgcReleaseChanged(quint32)), this, SLOT(onAgcRelease2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txAgcHangTimeChanged(quint32)), this, SLOT(onAgcHangTime2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txAgcMaxAmplitudeChanged(qint32)), this, SLOT(onAgcMaxAmplitude2(qint32)));
    CHECKED_CONNECT(hub, SIGNAL(txLimiterEnableChanged(bool)), this, SLOT(onLimiterEnable2(bool)));
    CHECKED_CONNECT(hub, SIGNAL(txLimiterAttackChanged(double)), this, SLOT(onLimiterAttack2(double)));
    CHECKED_CONNECT(hub, SIGNAL(txLimiterReleaseChanged(quint32)), this, SLOT(onLimiterRelease2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txLimiterHangTimeChanged(quint32)), this, SLOT(onLimiterHangTime2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txLimiterInputBoostChanged(qint32)), this, SLOT(onLimiterInputBoost2(qint32)));
    CHECKED_CONNECT(hub, SIGNAL(txLimiterMaxAmplitudeChanged(qint32)), this, SLOT(onLimiterMaxAmplitude2(qint32)));
    CHECKED_CONNECT(hub, SIGNAL(txClipperEnableChanged(bool)), this, SLOT(onClipperEnable2(bool)));
    CHECKED_CONNECT(hub, SIGNAL(txClipperTypeChanged(quint32)), this, SLOT(onClipperType2(quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txClipperKneeChanged(double)), this, SLOT(onClipperKnee2(double)));
    CHECKED_CONNECT(hub, SIGNAL(txClipperThresholdChanged(qint32)), this, SLOT(onClipperThreshold2(qint32)));
    CHECKED_CONNECT(hub, SIGNAL(txClipperOutGainChanged(double)), this, SLOT(onClipperOutGain2(double)));
    // Unlike the forward direction, with its own slot for each filter, the echo carries the
    // zero-based filter index as first argument, so one connection per property serves all five
    // filters.
    CHECKED_CONNECT(hub, SIGNAL(txFilterEnableChanged(quint32, bool)), this, SLOT(onFilterEnable(quint32, bool)));
    CHECKED_CONNECT(hub, SIGNAL(txFilterTypeChanged(quint32, quint32)), this, SLOT(onFilterType(quint32, quint32)));
    CHECKED_CONNECT(hub, SIGNAL(txFilterFreqChanged(quint32, double)), this, SLOT(onFilterFreq(quint32, double)));
    CHECKED_CONNECT(hub, SIGNAL(txFilterQualityChanged(quint32, double)), this,
                    SLOT(onFilterQuality(quint32, double)));
    CHECKED_CONNECT(hub, SIGNAL(txFilterGainChanged(quint32, double)), this, SLOT(onFilterGain(quint32, double)));

    // 187-193: Default buttons.
    CHECKED_CONNECT(pbDcDefault, SIGNAL(clicked()), this, SLOT(onDcBlockDefault()));
    CHECKED_CONNECT(pbNiseGateDefault, SIGNAL(clicked()), this, SLOT(onNoiseGateDefault()));
    CHECKED_CONNECT(pbCompressorDefault, SIGNAL(clicked()), this, SLOT(onCompressorDefault()));
    CHECKED_CONNECT(pbClipperDefault, SIGNAL(clicked()), this, SLOT(onClipperDefault()));
    CHECKED_CONNECT(pbAgcDefault, SIGNAL(clicked()), this, SLOT(onAgcDefault()));
    CHECKED_CONNECT(pbLimiterDefault, SIGNAL(clicked()), this, SLOT(onLimiterDefault()));
    CHECKED_CONNECT(pbTxEqualizerDefault, SIGNAL(clicked()), this, SLOT(onEqualizerDefault()));

    // 194-206: reverb and rotator forward slots.
    CHECKED_CONNECT(dsbReverbEnable, SIGNAL(toggled(bool)), this, SLOT(onReverbEnable(bool)));
    CHECKED_CONNECT(dsbReverbMix, SIGNAL(valueChanged(double)), this, SLOT(onReverbMix(double)));
    CHECKED_CONNECT(dsbReverbDelay, SIGNAL(valueChanged(double)), this, SLOT(onReverbPreDelay(double)));
    CHECKED_CONNECT(dsbReverbEarlyMix, SIGNAL(valueChanged(double)), this, SLOT(onReverbEarlyMix(double)));
    CHECKED_CONNECT(dsbReverbRoomSize, SIGNAL(valueChanged(double)), this, SLOT(onReverbRoomSize(double)));
    CHECKED_CONNECT(dsbReverbDensity, SIGNAL(valueChanged(double)), this, SLOT(onReverbDensity(double)));
    CHECKED_CONNECT(dsbReverbFreqBand, SIGNAL(valueChanged(double)), this, SLOT(onReverbFreqBand(double)));
    CHECKED_CONNECT(dsbReverbFreqDump, SIGNAL(valueChanged(double)), this, SLOT(onReverbFreqDump(double)));
    CHECKED_CONNECT(dsbReverbDecay, SIGNAL(valueChanged(double)), this, SLOT(onReverbDecay(double)));
    CHECKED_CONNECT(dsbReverbGain, SIGNAL(valueChanged(double)), this, SLOT(onReverbGain(double)));
    CHECKED_CONNECT(chbRotatorEnable, SIGNAL(toggled(bool)), this, SLOT(onRotatorEnable(bool)));
    CHECKED_CONNECT(sbRotatorFreq, SIGNAL(valueChanged(int)), this, SLOT(onRotatorFreq(int)));
    CHECKED_CONNECT(sbRotatorTaps, SIGNAL(valueChanged(int)), this, SLOT(onRotatorTaps(int)));

    // 207-224: reverb, rotator and pre-processor values go from the hub
    // straight into their controls.
    CHECKED_CONNECT(hub, SIGNAL(txReverbEnableChanged(bool)), dsbReverbEnable, SLOT(setChecked(bool)));
    CHECKED_CONNECT(hub, SIGNAL(txReverbMixChanged(double)), dsbReverbMix, SLOT(setValue(double)));
    CHECKED_CONNECT(hub, SIGNAL(txReverbPreDelayChanged(double)), dsbReverbDelay, SLOT(setValue(double)));
    CHECKED_CONNECT(hub, SIGNAL(txReverbEarlyMixChanged(double)), dsbReverbEarlyMix, SLOT(setValue(double)));
    CHECKED_CONNECT(hub, SIGNAL(txReverbRoomSizeChanged(double)), dsbReverbRoomSize, SLOT(setValue(double)));
    CHECKED_CONNECT(hub, SIGNAL(txReverbDensityChanged(double)), dsbReverbDensity, SLOT(setValue(double)));
    CHECKED_CONNECT(hub, SIGNAL(txReverbFreqBandChanged(double)), dsbReverbFreqBand, SLOT(setValue(double)));
    CHECKED_CONNECT(hub, SIGNAL(txReverbFreqDumpChanged(double)), dsbReverbFreqDump, SLOT(setValue(double)));
    CHECKED_CONNECT(hub, SIGNAL(txReverbDecayChanged(double)), dsbReverbDecay, SLOT(setValue(double)));
    CHECKED_CONNECT(hub, SIGNAL(txReverbGainChanged(double)), dsbReverbGain, SLOT(setValue(double)));
    CHECKED_CONNECT(hub, SIGNAL(txRotatorEnableChanged(bool)), chbRotatorEnable, SLOT(setChecked(bool)));
    CHECKED_CONNECT(hub, SIGNAL(txRotatorTapsChanged(int)), sbRotatorTaps, SLOT(setValue(int)));
    CHECKED_CONNECT(hub, SIGNAL(txRotatorFreqChanged(int)), sbRotatorFreq, SLOT(setValue(int)));
    CHECKED_CONNECT(hub, SIGNAL(txPreProcEnableChanged(bool)), chbPreProcEnable, SLOT(setChecked(bool)));
    CHECKED_CONNECT(hub, SIGNAL(txPreProcAttackChanged(int)), sbPreProcAttack, SLOT(setValue(int)));
    CHECKED_CONNECT(hub, SIGNAL(txPreProcReleaseChanged(int)), sbPreProcRelease, SLOT(setValue(int)));
    CHECKED_CONNECT(hub, SIGNAL(txPreProcBoostChanged(int)), sbPreProcBoost, SLOT(setValue(int)));
    // The announced mode is used as the item position itself, so the order of the items in
    // cbPreProcType is part of the meaning of the value; reordering them in the form would show a
    // different mode for the same number.
    CHECKED_CONNECT(hub, SIGNAL(txPreProcModeChanged(int)), cbPreProcType, SLOT(setCurrentIndex(int)));

    // 225-229: equalizer echo.
    CHECKED_CONNECT(hub, SIGNAL(txEqualizerEnableChanged(bool)), this, SLOT(onEqualizerEnable2(bool)));
    CHECKED_CONNECT(hub, SIGNAL(txEqualizerGainChanged(double)), this, SLOT(onEqualizerGain2(double)));
    // Band gain, frequency and quality arrive with a zero-based band index, while the numbered
    // forward slots above count from 1.
    CHECKED_CONNECT(hub, SIGNAL(txEqualizerBandGainChanged(quint32, double)), this,
                    SLOT(onEqualizerBandGain2(quint32, double)));
    CHECKED_CONNECT(hub, SIGNAL(txEqualizerBandFreqChanged(quint32, double)), this,
                    SLOT(onEqualizerBandFreq2(quint32, double)));
    CHECKED_CONNECT(hub, SIGNAL(txEqualizerBandQualityChanged(quint32, double)), this,
                    SLOT(onEqualizerBandQuality2(quint32, double)));

    // 230-240: profiles; the AGC switch is passed on to the window.
    CHECKED_CONNECT(cbEqProfile, SIGNAL(currentIndexChanged(int)), this, SLOT(onEqualizerProfile(int)));
    // Profiles travel through the hub as a list position, not as a name, so the boxes of all
    // panels have to hold the same profiles in the same order.
    CHECKED_CONNECT(hub, SIGNAL(txEqualizerProfileChanged(int)), this, SLOT(onEqualizerProfile2(int)));
    CHECKED_CONNECT(pbEqRemove, SIGNAL(clicked()), this, SLOT(onEqualizerDelete()));
    CHECKED_CONNECT(pbEqReplace, SIGNAL(clicked()), this, SLOT(onEqualizerReplace()));
    // Connected after onAgcEnable(), so the hub has been handed the new state by the time a
    // listener of agcEnableChanged() reacts.
    CHECKED_CONNECT(chbAgcEnable, SIGNAL(toggled(bool)), this, SIGNAL(agcEnableChanged(bool)));
    CHECKED_CONNECT(cbProcProfile, SIGNAL(currentIndexChanged(int)), this, SLOT(onTxProcProfile(int)));
    CHECKED_CONNECT(hub, SIGNAL(txProcProfileChanged(int)), this, SLOT(onTxProcProfile2(int)));
    CHECKED_CONNECT(pbProcProfileRemove, SIGNAL(clicked()), this, SLOT(onTxProcDelete()));
    CHECKED_CONNECT(pbProcProfileReplace, SIGNAL(clicked()), this, SLOT(onTxProcReplace()));
    CHECKED_CONNECT(pbImport, SIGNAL(clicked()), this, SLOT(onReadProfileFromFile()));
    CHECKED_CONNECT(pbExport, SIGNAL(clicked()), this, SLOT(onWriteProfileToFile()));

    // 241-245: pre-processor forward slots.
    CHECKED_CONNECT(chbPreProcEnable, SIGNAL(toggled(bool)), this, SLOT(onPreProcEnable(bool)));
    CHECKED_CONNECT(cbPreProcType, SIGNAL(currentIndexChanged(int)), this, SLOT(onPreProcMode(int)));
    CHECKED_CONNECT(sbPreProcAttack, SIGNAL(valueChanged(int)), this, SLOT(onPreProcAttack(int)));
    CHECKED_CONNECT(sbPreProcRelease, SIGNAL(valueChanged(int)), this, SLOT(onPreProcRelease(int)));
    CHECKED_CONNECT(sbPreProcBoost, SIGNAL(valueChanged(int)), this, SLOT(onPreProcBoost(int)));

    // 246-248: typed connections.
    connect(pbRotatordefault, &QAbstractButton::clicked, this, &Transmitter::onRotatorDefault);
    connect(pbPreProcDefault, &QAbstractButton::clicked, this, &Transmitter::onPreprocDefault);
    // A processing profile applied in any panel is selected in this one. The
    // panel is the context, so the connection goes when the panel goes.
    connect(
        hub, &DeviceManagerAbstract::txProfileChanged, this,
        [this](const QString& name) {
            // Selecting the profile runs onTxProcProfile() through the combo box, and the flag
            // tells it to load the profile without announcing it again; otherwise the panels would
            // keep answering one another. The flag must cover just this call, which works because
            // the box emits synchronously and the direct connection runs the lambda inside the
            // hub's signal. A panel where the name is already current sees no index change and
            // does nothing.
            m_followingHub = true;
            selectProcProfile(name);
            m_followingHub = false;
        },
        Qt::DirectConnection);
    // A profile deleted in any panel leaves every panel, so that an index
    // announced through the hub names the same profile in all of them.
    connect(TxProcProfileManager::instance(), &TxProcProfileManager::profileRemoved, this,
            &Transmitter::dropProcProfile);
    // The connection is made to the shared manager, so the slot also runs in the panel that
    // deleted the profile, where the entry may already be gone. With the panel as receiver, Qt
    // drops the connection when the panel is destroyed.
    connect(EqualizerProfileManager::instance(), &EqualizerProfileManager::profileRemoved, this,
            &Transmitter::dropEqualizerProfile);
}

// Calls the forward slots directly, because the controls got their starting values before anything
// was connected and so never reported them. Since the hub passes changed values on to all its
// panels, building a further panel moves the others to the values pushed here. The filters, the
// clipper threshold, the rotator and the reverb are not part of this push; their forward slots run
// when their controls change.
void Transmitter::pushToModel()
{
    onDcBlockEnable(chbDcBlockEnable->isChecked());
    onDcBlockTau(sbDcBlockTau->value());

    onNoiseGateEnable(chbNoiseGateEnable->isChecked());
    onNoiseGateRatio(sbNoiseGateRatio->value());
    onNoiseGateThreshold(sbNoiseGateThreshold->value());
    onNoiseGateAttack(sbNoiseGateAttack->value());
    onNoiseGateRelease(sbNoiseGateRelease->value());

    onCompressorEnable(chbCompressorEnable->isChecked());
    onCompressorRatio(sbCompressorRatio->value());
    onCompressorThreshold(sbCompressorThreshold->value());
    onCompressorAttack(sbCompressorAttack->value());
    onCompressorRelease(sbCompressorRelease->value());
    // currentIndex() is -1 for a box without items, so the form has to supply the types before
    // this call.
    onCompressorType(cbCompressorType->currentIndex());
    onCompressorKnee(sbCompressorKnee->value());

    onAgcEnable(chbAgcEnable->isChecked());
    onAgcAttack(sbAgcAttack->value());
    onAgcRelease(sbAgcRelease->value());
    onAgcHangTime(sbAgcHangTime->value());
    onAgcMaxAmplitude(sbAgcMaxAmplitude->value());

    onLimiterEnable(chbLimiterEnable->isChecked());
    onLimiterAttack(sbLimiterAttack->value());
    onLimiterRelease(sbLimiterRelease->value());
    onLimiterHangTime(sbLimiterHangTime->value());
    onLimiterInputBoost(sbLimiterInputBoost->value());
    onLimiterMaxAmplitude(sbLimiterMaxAmplitude->value());

    onClipperEnable(chbClipperEnable->isChecked());

    onEqualizerEnable(chbEqEnable->isChecked());
    onEqualizerGain(slParametricEqGain->value());
    // Uses the shared body with the hub's zero-based band instead of the ten numbered slots. The
    // raw slider position is passed on, just as those slots receive it from valueChanged(int).
    for (uint b = 0; b < 10; ++b)
        equalizerBandGain(b, bandGainSlider(b)->value());
    for (uint b = 0; b < 10; ++b)
        equalizerBandFreq(b, bandFreqDial(b)->value());
    // The same limits as in connectControls(): bands 0 and 9 have no quality dial, and value() on
    // their null pointer would crash.
    for (uint b = 1; b < 9; ++b)
        equalizerBandQuality(b, bandQualityDial(b)->value());

    onPreProcEnable(chbPreProcEnable->isChecked());
    onPreProcAttack(sbPreProcAttack->value());
    onPreProcRelease(sbPreProcRelease->value());
    onPreProcBoost(sbPreProcBoost->value());
    onPreProcMode(cbPreProcType->currentIndex());
}

// ---------------------------------------------------------------- controls

QCheckBox* Transmitter::filterEnableBox(uint filter) const
{
    // The array is built from the member pointers at each call, so the result follows a member
    // that is assigned anew, and the method is useful only after setupUi() has run. Index 0 stands
    // for the control with the suffix _1.
    QCheckBox* const boxes[] = {chbEnableFilter_1, chbEnableFilter_2, chbEnableFilter_3, chbEnableFilter_4,
                                chbEnableFilter_5};
    // The argument is unsigned, so one comparison covers both ends: a -1 passed by mistake becomes
    // 4294967295 and yields null instead of reading outside the array.
    return filter < 5 ? boxes[filter] : nullptr;
}

QComboBox* Transmitter::filterTypeBox(uint filter) const
{
    QComboBox* const boxes[] = {cbFilterType_1, cbFilterType_2, cbFilterType_3, cbFilterType_4, cbFilterType_5};
    // Null for an index from 5 upwards; a caller that cannot rule that out has to test the result
    // before using it.
    return filter < 5 ? boxes[filter] : nullptr;
}

QSpinBox* Transmitter::filterFreqBox(uint filter) const
{
    QSpinBox* const boxes[] = {sbFilterFreq_1, sbFilterFreq_2, sbFilterFreq_3, sbFilterFreq_4, sbFilterFreq_5};
    return filter < 5 ? boxes[filter] : nullptr;
}

QDoubleSpinBox* Transmitter::filterQualityBox(uint filter) const
{
    // Quality and gain have double spin boxes, whereas the frequency box holds whole numbers, so
    // their signals differ in argument type and need different slot overloads.
    QDoubleSpinBox* const boxes[] = {sbFilterQuality_1, sbFilterQuality_2, sbFilterQuality_3, sbFilterQuality_4,
                                     sbFilterQuality_5};
    return filter < 5 ? boxes[filter] : nullptr;
}

QDoubleSpinBox* Transmitter::filterGainBox(uint filter) const
{
    QDoubleSpinBox* const boxes[] = {sbFilterGain_1, sbFilterGain_2, sbFilterGain_3, sbFilterGain_4,
                                     sbFilterGain_5};
    return filter < 5 ? boxes[filter] : nullptr;
}

QSlider* Transmitter::bandGainSlider(uint band) const
{
    QSlider* const sliders[] = {slParametricEqBand_1, slParametricEqBand_2, slParametricEqBand_3,
                                slParametricEqBand_4, slParametricEqBand_5, slParametricEqBand_6,
                                slParametricEqBand_7, slParametricEqBand_8, slParametricEqBand_9,
                                slParametricEqBand_10};
    // The bound repeats the array's length. Adding a band means changing it here, in the other
    // five band accessors and in the loops that run to 10.
    return band < 10 ? sliders[band] : nullptr;
}

QDial* Transmitter::bandFreqDial(uint band) const
{
    QDial* const dials[] = {slParametricEqFreq_1, slParametricEqFreq_2, slParametricEqFreq_3, slParametricEqFreq_4,
                            slParametricEqFreq_5, slParametricEqFreq_6, slParametricEqFreq_7, slParametricEqFreq_8,
                            slParametricEqFreq_9, slParametricEqFreq_10};
    return band < 10 ? dials[band] : nullptr;
}

QDial* Transmitter::bandQualityDial(uint band) const
{
    // The two null entries keep the index equal to the band in all band accessors. Without the
    // first one, band 1 would return slParametricEqQuality_3 instead of slParametricEqQuality_2.
    QDial* const dials[] = {nullptr,
                            slParametricEqQuality_2,
                            slParametricEqQuality_3,
                            slParametricEqQuality_4,
                            slParametricEqQuality_5,
                            slParametricEqQuality_6,
                            slParametricEqQuality_7,
                            slParametricEqQuality_8,
                            slParametricEqQuality_9,
                            nullptr};
    // Null has two meanings here: an end band without a dial (0 or 9) or an index out of range.
    // Callers either loop from 1 to 8 or test the result.
    return band < 10 ? dials[band] : nullptr;
}

QLabel* Transmitter::bandGainLabel(uint band) const
{
    QLabel* const labels[] = {lbEqualizerBandGain_1, lbEqualizerBandGain_2, lbEqualizerBandGain_3,
                              lbEqualizerBandGain_4, lbEqualizerBandGain_5, lbEqualizerBandGain_6,
                              lbEqualizerBandGain_7, lbEqualizerBandGain_8, lbEqualizerBandGain_9,
                              lbEqualizerBandGain_10};
    return band < 10 ? labels[band] : nullptr;
}

QLabel* Transmitter::bandFreqLabel(uint band) const
{
    QLabel* const labels[] = {lbEqualizerBandFreq_1, lbEqualizerBandFreq_2, lbEqualizerBandFreq_3,
                              lbEqualizerBandFreq_4, lbEqualizerBandFreq_5, lbEqualizerBandFreq_6,
                              lbEqualizerBandFreq_7, lbEqualizerBandFreq_8, lbEqualizerBandFreq_9,
                              lbEqualizerBandFreq_10};
    return band < 10 ? labels[band] : nullptr;
}

QLabel* Transmitter::bandQualityLabel(uint band) const
{
    // Has the same gaps as bandQualityDial(), so a band has either both a quality dial and a label
    // or neither of them.
    QLabel* const labels[] = {nullptr,
                              lbEqualizerBandQuality_2,
                              lbEqualizerBandQuality_3,
                              lbEqualizerBandQuality_4,
                              lbEqualizerBandQuality_5,
                              lbEqualizerBandQuality_6,
                              lbEqualizerBandQuality_7,
                              lbEqualizerBandQuality_8,
                              lbEqualizerBandQuality_9,
                              nullptr};
    return band < 10 ? labels[band] : nullptr;
}
