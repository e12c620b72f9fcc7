// The plug-in's subscriptions to the host's state model: the options page's
// hardware switches into the model, the model's display, CTCSS, microphone
// and transmit-chain changes into the engine and the root object, the device
// menu to the host and the serial keyer's poll onto the host's 1 ms timer.

#include "Kalyx2/Kalyx2.h"

#include "CheckedConnect.h"
#include "Control/Control/ControlKalyx2.h"
#include "CwKeyer/CwKeyer.h"
#include "Dsp/DspKalyx2.h"
#include "Options/Options.h"

#include "DeviceManagerAbstract.h"
#include "HighResTimer.h"
#include "SensorsAbstract.h"

#include <QCheckBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
// The host hands over its device menu slot only after its own windows are
// built; the menu follows after this delay.
constexpr int deviceMenuDelayMs = 500;
} // namespace

// Hands the plug-in over to one state model. The order matters: the pointer is stored first
// because the helpers read m_manager, then current values are copied across, and signals are
// subscribed for what changes later. m_control, m_dsp and m_options must exist by then, and the
// model must already have its sensor store.
void Kalyx2::setManager(DeviceManagerAbstract* manager)
{
    // Q_ASSERT_X is compiled out of builds without assertions, so these two checks only stop a
    // debug build; the test below covers both kinds. The second condition lets a null manager
    // through so that it does not dereference it itself.
    Q_ASSERT_X(manager != nullptr, "Kalyx2::setManager", "manager != nullptr");
    Q_ASSERT_X(manager == nullptr || manager->sensors() != nullptr, "Kalyx2::setManager",
               "manager->sensors() != nullptr");
    // Without assertions a missing model or sensor store, or a call before
    // init, must not crash the host: nothing is subscribed then.
    if (manager == nullptr || manager->sensors() == nullptr || !m_control || !m_dsp || !m_options) {
        // m_manager is still unchanged on this path, so a later call with the same manager, made
        // once the members exist, is not taken for a repeat and does the full set-up.
        qWarning("Kalyx2::setManager(): no state model, no sensor store or not initialised");
        return;
    }
    // A repeated call with the current model ends here. Going on would subscribe to the same
    // signals again, and each change could then be handled twice.
    if (manager == m_manager)
        return;

    // Must come before the helpers below: pushSwitchesToManager, subscribeManager,
    // copyTxChainToEngine, subscribeTxChain and applyManagerHideSlopes all use m_manager without a
    // null test of their own.
    m_manager = manager;
    m_control->setManager(manager);
    pushSwitchesToManager();
    m_dsp->setSensors(manager->sensors());
    manager->sensors()->setEnableTemperature(true);
    subscribeManager();
    // Signals report changes only, so the engine needs the model's present transmit settings
    // copied once; the subscription on the next line keeps them current from then on.
    copyTxChainToEngine();
    subscribeTxChain();

    // The model may be destroyed or replaced before the delay ends. QPointer turns null in the
    // first case, and the comparison with m_manager catches the second: with model A set at 0 ms
    // and B at 200 ms, the timer at 500 ms does nothing for A and the one at 700 ms gives B the
    // menu. Passing this as the context drops the timer if the root object goes first.
    QPointer<DeviceManagerAbstract> model(manager);
    QTimer::singleShot(deviceMenuDelayMs, this, [this, model] {
        if (model && model == m_manager && m_options)
            model->setDeviceMenu(m_options->deviceMenu());
    });

    // The signal covers later changes and the call after it brings in the value the model holds
    // now.
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::hideSpectrumSlopesChanged, this, &Kalyx2::onHideSpectrumSlopes);
    applyManagerHideSlopes();

    // A model may come without a timer. The keyer then gets no tick from here, while all the
    // subscriptions made above stay in force.
    if (HighResTimer* timer = manager->highResTimer()) {
        // The serial keys are polled only while one of their ports is open.
        if (m_cwKeyerUpdate)
            timer->attachOnDemand(m_cwKeyerUpdate);
        if (m_cwKeyer)
            m_cwKeyer->setTickTimer(timer);
    }
}

// Makes the options page the source of the five hardware switches at start. QCheckBox::toggled
// fires only when a box changes, so a box left alone would never reach the model through the
// connections in subscribeManager. A switch added here needs its connection there as well, and the
// other way round.
void Kalyx2::pushSwitchesToManager()
{
    Options* options = m_options.get();
    m_manager->setExtCtrlEnable(options->chbExtCtrlEnable->isChecked());
    m_manager->setWideFilter(options->chbLpf->isChecked());
    m_manager->setWideFilterAuto(options->chbAuto->isChecked());
    m_manager->setVhfLna(options->cbVhfLna->isChecked());
    m_manager->setExternalReference(options->chbPll->isChecked());
}

// Connects in three directions: page switches to the model, model changes to the root object or
// the engine, and one engine report back to the model. No value is transferred at the time of
// connecting.
void Kalyx2::subscribeManager()
{
    // Plain pointers are enough for connecting: ownership stays with the members, and Qt drops a
    // connection when the object at either end is destroyed.
    Options* options = m_options.get();
    DeviceManagerAbstract* manager = m_manager;
    DspKalyx2* dsp = m_dsp.get();
    using M = DeviceManagerAbstract;

    CHECKED_CONNECT(options->chbExtCtrlEnable, &QCheckBox::toggled, manager, &M::setExtCtrlEnable);
    // The toggles of chbLpf and chbAuto are also connected to preampModeChanged in
    // connectPageWidgets, so one click updates the model and the root object separately.
    CHECKED_CONNECT(options->chbLpf, &QCheckBox::toggled, manager, &M::setWideFilter);
    CHECKED_CONNECT(options->chbAuto, &QCheckBox::toggled, manager, &M::setWideFilterAuto);
    CHECKED_CONNECT(options->cbVhfLna, &QCheckBox::toggled, manager, &M::setVhfLna);
    CHECKED_CONNECT(options->chbPll, &QCheckBox::toggled, manager, &M::setExternalReference);
    CHECKED_CONNECT(manager, &M::ctcssLevelChanged, this, &Kalyx2::setCtcssLevel);
    CHECKED_CONNECT(manager, &M::sDeviceAvalible, this, &Kalyx2::isDeviceAvalible);
    CHECKED_CONNECT(manager, &M::waterfallFilterChanged, dsp, &DspKalyx2::setWaterfallFilter);
    CHECKED_CONNECT(manager, &M::apfChanged, dsp, &DspKalyx2::setApf);
    CHECKED_CONNECT(manager, &M::dseChanged, dsp, &DspKalyx2::setDse);
    CHECKED_CONNECT(manager, &M::display4kModeChanged, this, &Kalyx2::on4k);
    // This one runs the other way: the engine is the sender and the model the receiver.
    CHECKED_CONNECT(dsp, &DspKalyx2::wfmStereo, manager, &M::onWfmStereo);
    CHECKED_CONNECT(manager, &M::micIdChanged, this, &Kalyx2::setMicId);
}

// Copies the transmit chain's present state from the model's fields into the engine, using the
// same engine functions that subscribeTxChain connects as slots. A start value and a later change
// therefore take the same path. A new parameter belongs in both methods; if it is missing here,
// the engine does not learn its value until it next changes.
void Kalyx2::copyTxChainToEngine()
{
    const DeviceManagerAbstract& m = *m_manager;
    DspKalyx2& dsp = *m_dsp;

    dsp.setTxDcBlockEnable(m.m_txDcBlockEnable);
    dsp.setTxDcBlockTau(m.m_txDcBlockTau);

    dsp.setTxNoiseGateEnable(m.m_txNoiseGateEnable);
    dsp.setTxNoiseGateRatio(m.m_txNoiseGateRatio);
    dsp.setTxNoiseGateThreshold(m.m_txNoiseGateThreshold);
    dsp.setTxNoiseGateAttack(m.m_txNoiseGateAttack);
    dsp.setTxNoiseGateRelease(m.m_txNoiseGateRelease);

    // The model says Compressor where the engine says Comp; the fields and setters pair up by the
    // rest of the name.
    dsp.setTxCompEnable(m.m_txCompressorEnable);
    dsp.setTxCompRatio(m.m_txCompressorRatio);
    dsp.setTxCompThreshold(m.m_txCompressorThreshold);
    dsp.setTxCompAttack(m.m_txCompressorAttack);
    dsp.setTxCompRelease(m.m_txCompressorRelease);
    dsp.setTxCompType(m.m_txCompressorType);
    dsp.setTxCompKnee(m.m_txCompressorKnee);

    // The AGC switch uses setTxAgcEnable2, unlike its neighbours without a suffix.
    // subscribeTxChain connects the same function, and the two have to stay alike.
    dsp.setTxAgcEnable2(m.m_txAgcEnable);
    dsp.setTxAgcAttack(m.m_txAgcAttack);
    dsp.setTxAgcRelease(m.m_txAgcRelease);
    dsp.setTxAgcHangTime(m.m_txAgcHangTime);
    dsp.setTxAgcMaxAmplitude(m.m_txAgcMaxAmplitude);

    dsp.setTxLimiterEnable(m.m_txLimiterEnable);
    dsp.setTxLimiterAttack(m.m_txLimiterAttack);
    dsp.setTxLimiterRelease(m.m_txLimiterRelease);
    dsp.setTxLimiterHangTime(m.m_txLimiterHangTime);
    dsp.setTxLimiterInputBoost(m.m_txLimiterInputBoost);
    dsp.setTxLimiterMaxAmplitude(m.m_txLimiterMaxAmplitude);

    dsp.setTxClipperEnable(m.m_txClipperEnable);
    dsp.setTxClipperType(m.m_txClipperType);
    dsp.setTxClipperKnee(m.m_txClipperKnee);
    dsp.setTxClipperThreshold(m.m_txClipperThreshold);
    dsp.setTxClipperOutGain(m.m_txClipperOutGain);

    // These functions serve as slots elsewhere, but here they are ordinary calls that run at once
    // in the caller's thread.
    dsp.onTxReverbEnable(m.m_txReverbEnable);
    dsp.onTxReverbMix(m.m_txReverbMix);
    dsp.onTxReverbPreDelay(m.m_txReverbPreDelay);
    dsp.onTxReverbEarlyMix(m.m_txReverbEarlyMix);
    dsp.onTxReverbRoomSize(m.m_txReverbRoomSize);
    dsp.onTxReverbDensity(m.m_txReverbDensity);
    dsp.onTxReverbFreqBand(m.m_txReverbFreqBand);
    dsp.onTxReverbFreqDump(m.m_txReverbFreqDump);
    dsp.onTxReverbDecay(m.m_txReverbDecay);
    dsp.onTxReverbGain(m.m_txReverbGain);

    dsp.onTxRotatorEnable(m.m_txRotatorEnable);
    dsp.onTxRotatorFreq(m.m_txRotatorFreq);
    dsp.onTxRotatorTaps(m.m_txRotatorTaps);

    dsp.setTxPreProcEnable(m.m_txPreProcEnable);
    dsp.setTxPreProcBoost(m.m_txPreProcBoost);
    dsp.setTxPreProcAttack(m.m_txPreProcAttack);
    dsp.setTxPreProcRelease(m.m_txPreProcRelease);
    dsp.setTxPreProcMode(m.m_txPreProcMode);

    // The number of filters is fixed, so each of the model's filter arrays must hold at least five
    // entries. The index 0 to 4 goes to the engine as the first argument.
    for (quint32 i = 0; i < 5; ++i) {
        dsp.onTxFilterEnable(i, m.m_txFilterEnable[i]);
        dsp.onTxFilterType(i, m.m_txFilterType[i]);
        dsp.onTxFilterFreq(i, m.m_txFilterFreq[i]);
        dsp.onTxFilterQuality(i, m.m_txFilterQuality[i]);
        dsp.onTxFilterGain(i, m.m_txFilterGain[i]);
    }

    dsp.onTxEqualizerEnable(m.m_txEqualizerEnable);
    dsp.onTxEqualizerGain(m.m_txEqualizerGain);
    // The three band lists may differ in length, and the shortest one, capped at 10, sets the
    // count so that no index runs past an end. Sizes of 10, 10 and 8 copy bands 0 to 7; 12 in each
    // copies 0 to 9; one empty list copies no band at all. This form of std::min needs a single
    // type, so the sizes must be int like the literal.
    const int bands = std::min({m.m_txEqualizerBandGain.size(), m.m_txEqualizerBandFreq.size(),
                                m.m_txEqualizerBandQuality.size(), 10});
    for (int j = 0; j < bands; ++j) {
        const quint32 band = static_cast<quint32>(j);
        dsp.onTxEqualizerBandGain(band, m.m_txEqualizerBandGain[j]);
        dsp.onTxEqualizerBandFreq(band, m.m_txEqualizerBandFreq[j]);
        dsp.onTxEqualizerBandQuality(band, m.m_txEqualizerBandQuality[j]);
    }
}

// Connects the model's transmit signals straight to the engine, with no handler of the root object
// in between. It relies on copyTxChainToEngine having set the start values, and on the repeat test
// in setManager to run only once in a row for the same model.
void Kalyx2::subscribeTxChain()
{
    DeviceManagerAbstract* m = m_manager;
    DspKalyx2* d = m_dsp.get();
    using M = DeviceManagerAbstract;
    using D = DspKalyx2;

    CHECKED_CONNECT(m, &M::txReverbEnableChanged, d, &D::onTxReverbEnable);
    CHECKED_CONNECT(m, &M::txReverbMixChanged, d, &D::onTxReverbMix);
    CHECKED_CONNECT(m, &M::txReverbPreDelayChanged, d, &D::onTxReverbPreDelay);
    CHECKED_CONNECT(m, &M::txReverbEarlyMixChanged, d, &D::onTxReverbEarlyMix);
    CHECKED_CONNECT(m, &M::txReverbRoomSizeChanged, d, &D::onTxReverbRoomSize);
    CHECKED_CONNECT(m, &M::txReverbDensityChanged, d, &D::onTxReverbDensity);
    CHECKED_CONNECT(m, &M::txReverbFreqBandChanged, d, &D::onTxReverbFreqBand);
    CHECKED_CONNECT(m, &M::txReverbFreqDumpChanged, d, &D::onTxReverbFreqDump);
    CHECKED_CONNECT(m, &M::txReverbDecayChanged, d, &D::onTxReverbDecay);
    CHECKED_CONNECT(m, &M::txReverbGainChanged, d, &D::onTxReverbGain);

    CHECKED_CONNECT(m, &M::txRotatorEnableChanged, d, &D::onTxRotatorEnable);
    CHECKED_CONNECT(m, &M::txRotatorTapsChanged, d, &D::onTxRotatorTaps);
    CHECKED_CONNECT(m, &M::txRotatorFreqChanged, d, &D::onTxRotatorFreq);

    CHECKED_CONNECT(m, &M::txDcBlockEnableChanged, d, &D::setTxDcBlockEnable);
    CHECKED_CONNECT(m, &M::txDcBlockTauChanged, d, &D::setTxDcBlockTau);

    CHECKED_CONNECT(m, &M::txNoiseGateEnableChanged, d, &D::setTxNoiseGateEnable);
    CHECKED_CONNECT(m, &M::txNoiseGateRatioChanged, d, &D::setTxNoiseGateRatio);
    CHECKED_CONNECT(m, &M::txNoiseGateThresholdChanged, d, &D::setTxNoiseGateThreshold);
    CHECKED_CONNECT(m, &M::txNoiseGateAttackChanged, d, &D::setTxNoiseGateAttack);
    CHECKED_CONNECT(m, &M::txNoiseGateReleaseChanged, d, &D::setTxNoiseGateRelease);

    CHECKED_CONNECT(m, &M::txCompressorEnableChanged, d, &D::setTxCompEnable);
    CHECKED_CONNECT(m, &M::txCompressorRatioChanged, d, &D::setTxCompRatio);
    CHECKED_CONNECT(m, &M::txCompressorThresholdChanged, d, &D::setTxCompThreshold);
    CHECKED_CONNECT(m, &M::txCompressorAttackChanged, d, &D::setTxCompAttack);
    CHECKED_CONNECT(m, &M::txCompressorReleaseChanged, d, &D::setTxCompRelease);
    CHECKED_CONNECT(m, &M::txCompressorTypeChanged, d, &D::setTxCompType);
    CHECKED_CONNECT(m, &M::txCompressorKneeChanged, d, &D::setTxCompKnee);

    CHECKED_CONNECT(m, &M::txAgcEnableChanged, d, &D::setTxAgcEnable2);
    CHECKED_CONNECT(m, &M::txAgcAttackChanged, d, &D::setTxAgcAttack);
    CHECKED_CONNECT(m, &M::txAgcReleaseChanged, d, &D::setTxAgcRelease);
    CHECKED_CONNECT(m, &M::txAgcHangTimeChanged, d, &D::setTxAgcHangTime);
    CHECKED_CONNECT(m, &M::txAgcMaxAmplitudeChanged, d, &D::setTxAgcMaxAmplitude);

    CHECKED_CONNECT(m, &M::txLimiterEnableChanged, d, &D::setTxLimiterEnable);
    CHECKED_CONNECT(m, &M::txLimiterAttackChanged, d, &D::setTxLimiterAttack);
    CHECKED_CONNECT(m, &M::txLimiterReleaseChanged, d, &D::setTxLimiterRelease);
    CHECKED_CONNECT(m, &M::txLimiterHangTimeChanged, d, &D::setTxLimiterHangTime);
    CHECKED_CONNECT(m, &M::txLimiterInputBoostChanged, d, &D::setTxLimiterInputBoost);
    CHECKED_CONNECT(m, &M::txLimiterMaxAmplitudeChanged, d, &D::setTxLimiterMaxAmplitude);

    CHECKED_CONNECT(m, &M::txClipperEnableChanged, d, &D::setTxClipperEnable);
    CHECKED_CONNECT(m, &M::txClipperTypeChanged, d, &D::setTxClipperType);
    CHECKED_CONNECT(m, &M::txClipperKneeChanged, d, &D::setTxClipperKnee);
    CHECKED_CONNECT(m, &M::txClipperThresholdChanged, d, &D::setTxClipperThreshold);
    CHECKED_CONNECT(m, &M::txClipperOutGainChanged, d, &D::setTxClipperOutGain);

    // The filter slots take a filter index and a value, so these signals have to carry both, in
    // the order used by the loop in copyTxChainToEngine.
    CHECKED_CONNECT(m, &M::txFilterEnableChanged, d, &D::onTxFilterEnable);
    CHECKED_CONNECT(m, &M::txFilterTypeChanged, d, &D::onTxFilterType);
    CHECKED_CONNECT(m, &M::txFilterFreqChanged, d, &D::onTxFilterFreq);
    CHECKED_CONNECT(m, &M::txFilterQualityChanged, d, &D::onTxFilterQuality);
    CHECKED_CONNECT(m, &M::txFilterGainChanged, d, &D::onTxFilterGain);

    CHECKED_CONNECT(m, &M::txEqualizerEnableChanged, d, &D::onTxEqualizerEnable);
    CHECKED_CONNECT(m, &M::txEqualizerGainChanged, d, &D::onTxEqualizerGain);
    // As with the filters, the band slots expect the band number ahead of the value, whereas the
    // equalizer's enable and gain above apply to the whole equalizer and have no index.
    CHECKED_CONNECT(m, &M::txEqualizerBandGainChanged, d, &D::onTxEqualizerBandGain);
    CHECKED_CONNECT(m, &M::txEqualizerBandFreqChanged, d, &D::onTxEqualizerBandFreq);
    CHECKED_CONNECT(m, &M::txEqualizerBandQualityChanged, d, &D::onTxEqualizerBandQuality);

    CHECKED_CONNECT(m, &M::txPreProcEnableChanged, d, &D::setTxPreProcEnable);
    CHECKED_CONNECT(m, &M::txPreProcAttackChanged, d, &D::setTxPreProcAttack);
    CHECKED_CONNECT(m, &M::txPreProcReleaseChanged, d, &D::setTxPreProcRelease);
    CHECKED_CONNECT(m, &M::txPreProcBoostChanged, d, &D::setTxPreProcBoost);
    CHECKED_CONNECT(m, &M::txPreProcModeChanged, d, &D::setTxPreProcMode);
}

void Kalyx2::applyManagerHideSlopes()
{
    // Runs the slopes handling at least once, so the panorama rate the host
    // gets always matches the model's state.
    const bool state = m_manager->hideSpectrumSlopes();
    // When both sides already agree, the handler first gets the opposite value, so the final call
    // is a change and not a repeat. With both false it sees true, then false; with the member
    // false and the model true it sees only true.
    if (m_hideSpectrumSlopes == state)
        onHideSpectrumSlopes(!state);
    // Has to be the last call, since it leaves the handler with the model's real state.
    onHideSpectrumSlopes(state);
}
