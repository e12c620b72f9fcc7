// The transmit panel's binding to the state hub: forward slots (control to
// hub), echo slots (hub to control), the Default buttons and the curve
// updates. A forward slot converts and bounds its value and hands it to the
// hub's setter, which announces it only when it differs from the held value;
// the echo puts an announced value back into the control, and the exchange
// ends as soon as a pass changes nothing.

#include "Transmitter.h"

#include "DeviceManagerAbstract.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A hub value as a control position, truncated toward zero; a value that is
// not a number gives 0, one beyond the int range its nearest end.
int truncated(double value)
{
    // The test comes first because clamp compares with < and passes a NaN through unchanged, and
    // converting a NaN to int is undefined.
    if (std::isnan(value))
        return 0;
    // The limits are applied while the value is still a double, since casting a double outside the
    // int range is undefined. For example, -2.7 gives -2 and 1e12 gives 2147483647.
    return int(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// The nearest integer, halves upward, of a value first limited to lo..hi
// (a value that is not a number gives lo).
int roundedWithin(double value, int lo, int hi)
{
    // Both limits are whole numbers, so adding 0.5 after bounding cannot carry the result past hi.
    // 2.5 gives 3 and -2.5 gives -2.
    return int(std::floor(StateHub::bounded(value, lo, hi) + 0.5));
}

// Frequency dials count in thousandths of a decade: position p stands for
// 10^(p / 1000) Hz, rounded to whole hertz.
double dialHz(int position)
{
    // Position 3000 gives 1000 Hz, and 1778 gives 59.98, rounded to 60. At the low end several
    // neighbouring positions round to the same frequency, so the way back from hertz need not
    // return the position that was set.
    return std::floor(std::pow(10.0, position * 0.001) + 0.5);
}

// Writes a band frequency for its label: plain hertz without a unit up to 999, two decimals and K
// below 10000, one decimal from there on. 170 gives "170", 3000 gives "3.00K" and 12000 gives
// "12.0K".
QString bandFreqText(double hz)
{
    // The fraction is dropped before the range is chosen, so 999.9 still reads "999" and not
    // "1.00K".
    const int f = truncated(hz);
    if (f <= 999)
        return QString::number(f);
    return QString::number(f * 0.001, 'f', f < 10000 ? 2 : 1) + QLatin1Char('K');
}

QString gainText(int dB)
{
    return QString::number(dB) + QStringLiteral("dB");
}

} // namespace

// ---------------------------------------------------------------- DC block

void Transmitter::onDcBlockEnable(bool state)
{
    // The modified flag below is raised even when the hub already holds this state. A control
    // moved by an echo slot therefore marks the panel modified just as the user's click does.
    m_manager->setTxDcBlockEnable(state);
    micProfileDirty = true;
}

void Transmitter::onDcBlockTau(int value)
{
    // The cast expects a control range without negative numbers: -1 would arrive as 4294967295.
    m_manager->setTxDcBlockTau(uint(value));
    micProfileDirty = true;
}

void Transmitter::onDcBlockEnable2(bool state)
{
    // Setting a check box to the state it already has emits no toggle, which is what stops the
    // exchange between control and hub here.
    chbDcBlockEnable->setChecked(state);
}

void Transmitter::onDcBlockTau2(uint value)
{
    // Capping at INT_MAX before the cast keeps a large unsigned value from turning negative:
    // 3000000000 becomes 2147483647, and the control then limits that to its own range. The other
    // echo slots that take a uint do the same.
    sbDcBlockTau->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onDcBlockDefault()
{
    // The Default buttons set the controls, not the hub. Each control that really changes sends
    // its value through its forward slot, and one already at its default sends nothing.
    chbDcBlockEnable->setChecked(true);
    sbDcBlockTau->setValue(10);
}

// ---------------------------------------------------------------- rotator
// The hub has no setters of its own for the rotator, pre-processor and
// reverb values; their controls follow the hub's signals directly.

void Transmitter::onRotatorEnable(bool state)
{
    m_manager->setTxRotatorEnable(state);
    micProfileDirty = true;
}

void Transmitter::onRotatorTaps(int value)
{
    // The limits hold whatever range the control has: 0 is sent as 1 and 25 as 20.
    m_manager->setTxRotatorTaps(std::clamp(value, 1, 20));
    micProfileDirty = true;
}

void Transmitter::onRotatorFreq(int Hz)
{
    // As with the taps, the limit is applied before the hub sees the value, so 5 is sent as 30.
    m_manager->setTxRotatorFreq(std::clamp(Hz, 30, 1000));
    micProfileDirty = true;
}

void Transmitter::onRotatorDefault()
{
    // Only frequency and taps are reset; the rotator stays switched on or off as it was.
    sbRotatorFreq->setValue(200);
    sbRotatorTaps->setValue(18);
}

// ---------------------------------------------------------------- pre-processor

void Transmitter::onPreProcEnable(bool state)
{
    m_manager->setTxPreProcEnable(state);
    micProfileDirty = true;
}

void Transmitter::onPreProcAttack(int ms)
{
    // Attack, release and boost are passed on without limits here, unlike the rotator values, so
    // the controls' ranges are the only bounds this class applies.
    m_manager->setTxPreProcAttack(ms);
    micProfileDirty = true;
}

void Transmitter::onPreProcRelease(int ms)
{
    m_manager->setTxPreProcRelease(ms);
    micProfileDirty = true;
}

void Transmitter::onPreProcBoost(int dB)
{
    m_manager->setTxPreProcBoost(dB);
    micProfileDirty = true;
}

void Transmitter::onPreProcMode(int index)
{
    m_manager->setTxPreProcMode(index);
    micProfileDirty = true;
    // The drawing is refreshed last, once the hub has been given the new mode. The attack, release
    // and boost slots do not refresh it themselves.
    updatePreprocGraphics();
}

void Transmitter::onPreprocDefault()
{
    sbPreProcAttack->setValue(10);
    sbPreProcRelease->setValue(10);
    sbPreProcBoost->setValue(0);
    // Index 1 goes through onPreProcMode when it differs from the current one, so the drawing is
    // refreshed along with the hub. The enable box is left alone.
    cbPreProcType->setCurrentIndex(1);
}

// ---------------------------------------------------------------- filters

void Transmitter::filterType(uint filter, int value)
{
    m_manager->setTxFilterType(filter, uint(value));
    // Low-pass, high-pass, band-pass and notch use Q only, the peak filter
    // gain and Q, the shelves gain only.
    const uint type = uint(value);
    // The two boxes depend on the type alone, not on whether the filter is switched on. Type 2
    // leaves only Q editable, type 4 both, and types 5 and 6 only the gain.
    filterGainBox(filter)->setEnabled(type > 3);
    filterQualityBox(filter)->setEnabled(type <= 3 || (type != 5 && type != 6));
}

// Slot names count filters from 1, while the hub and the box lookups count from 0, so
// onFilter3Gain writes filter 2. Of these slots only the enable one raises micProfileDirty itself;
// type changes go through filterType, which also sets which boxes can be edited.
#define TX_FILTER_SLOTS(n)                                                                                             \
    void Transmitter::onFilter##n##Enable(bool state)                                                                  \
    {                                                                                                                  \
        m_manager->setTxFilterEnable(n - 1, state);                                                                    \
        micProfileDirty = true;                                                                                        \
    }                                                                                                                  \
    void Transmitter::onFilter##n##Type(int value) { filterType(n - 1, value); }                                       \
    void Transmitter::onFilter##n##Freq(int value) { m_manager->setTxFilterFreq(n - 1, double(value)); }               \
    void Transmitter::onFilter##n##Quality(double value) { m_manager->setTxFilterQuality(n - 1, value); }              \
    void Transmitter::onFilter##n##Gain(double value) { m_manager->setTxFilterGain(n - 1, value); }

// The five expansions go with the "filter < 5" tests in the echo slots; a further filter needs
// both changed together.
TX_FILTER_SLOTS(1)
TX_FILTER_SLOTS(2)
TX_FILTER_SLOTS(3)
TX_FILTER_SLOTS(4)
TX_FILTER_SLOTS(5)
#undef TX_FILTER_SLOTS

void Transmitter::onFilterEnable(uint filter, bool state)
{
    // The hub announces one signal for all filters with the index as argument. An index of 5 or
    // more is dropped before a box is looked up for it.
    if (filter < 5)
        filterEnableBox(filter)->setChecked(state);
}

void Transmitter::onFilterType(uint filter, uint value)
{
    if (filter < 5)
        filterTypeBox(filter)->setCurrentIndex(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onFilterFreq(uint filter, double value)
{
    // The frequency box takes whole numbers, so a fraction is lost, and a box that moves writes
    // the shortened value back. An announced 1500.9 sets the box to 1500, the hub then receives
    // 1500.0, and the next echo finds the box already there and ends the exchange.
    if (filter < 5)
        filterFreqBox(filter)->setValue(truncated(value));
}

void Transmitter::onFilterQuality(uint filter, double value)
{
    if (filter < 5)
        filterQualityBox(filter)->setValue(value);
}

void Transmitter::onFilterGain(uint filter, double value)
{
    if (filter < 5)
        filterGainBox(filter)->setValue(value);
}

// ---------------------------------------------------------------- noise gate

void Transmitter::onNoiseGateEnable(bool state)
{
    m_manager->setTxNoiseGateEnable(state);
    micProfileDirty = true;
}

void Transmitter::onNoiseGateRatio(double value)
{
    // Ratio and threshold leave micProfileDirty alone here, unlike the enable, attack and release
    // slots of the gate.
    m_manager->setTxNoiseGateRatio(value);
}

void Transmitter::onNoiseGateThreshold(int value)
{
    m_manager->setTxNoiseGateThreshold(value);
}

// Attack and release drive no curve, so they mark the panel modified here:
// a microphone's record takes them without waiting for another change.
void Transmitter::onNoiseGateAttack(int value)
{
    m_manager->setTxNoiseGateAttack(uint(value));
    micProfileDirty = true;
}

void Transmitter::onNoiseGateRelease(int value)
{
    m_manager->setTxNoiseGateRelease(uint(value));
    micProfileDirty = true;
}

void Transmitter::onNoiseGateEnable2(bool state)
{
    chbNoiseGateEnable->setChecked(state);
}

void Transmitter::onNoiseGateRatio2(double value)
{
    // The box is written only when relativeEqual finds a real difference, so a tiny floating-point
    // deviation does not start another pass through the forward slot.
    if (!StateHub::relativeEqual(sbNoiseGateRatio->value(), value))
        sbNoiseGateRatio->setValue(value);
}

void Transmitter::onNoiseGateThreshold2(int value)
{
    sbNoiseGateThreshold->setValue(value);
}

void Transmitter::onNoiseGateAttack2(uint value)
{
    sbNoiseGateAttack->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onNoiseGateRelease2(uint value)
{
    sbNoiseGateRelease->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onNoiseGateDefault()
{
    // The gate's four values are reset but not its enable box. Attack and release raise
    // micProfileDirty only if their controls actually move.
    sbNoiseGateRatio->setValue(3.0);
    sbNoiseGateThreshold->setValue(-43);
    sbNoiseGateAttack->setValue(10);
    sbNoiseGateRelease->setValue(10);
}

// ---------------------------------------------------------------- compressor

void Transmitter::onCompressorEnable(bool state)
{
    // The panel's own signal goes out before the hub is updated, so a directly connected listener
    // that reads the hub still finds the old state and should use the argument. It is sent for
    // every change of the check box, including one caused by the hub's echo.
    emit compressorEnableChanged(state);
    m_manager->setTxCompressorEnable(state);
    micProfileDirty = true;
}

void Transmitter::onCompressorRatio(double value)
{
    // Same order as for the enable state: listeners get the new ratio as an argument before the
    // hub holds it.
    emit compressorRatioChanged(value);
    m_manager->setTxCompressorRatio(value);
}

void Transmitter::onCompressorThreshold(int value)
{
    emit compressorThresholdChanged(value);
    m_manager->setTxCompressorThreshold(value);
}

void Transmitter::onCompressorAttack(int value)
{
    // Attack, release, type and knee have no panel signal of their own, unlike enable, ratio and
    // threshold; they reach other parts only through the hub.
    m_manager->setTxCompressorAttack(uint(value));
}

void Transmitter::onCompressorRelease(int value)
{
    m_manager->setTxCompressorRelease(uint(value));
}

void Transmitter::onCompressorType(int value)
{
    // The list position is itself the type number given to the hub, and onCompressorType2 uses it
    // the same way back. Reordering the list entries would change the meaning of stored types.
    m_manager->setTxCompressorType(uint(value));
}

void Transmitter::onCompressorKnee(int value)
{
    m_manager->setTxCompressorKnee(uint(value));
}

void Transmitter::onCompressorEnable2(bool state)
{
    chbCompressorEnable->setChecked(state);
}

void Transmitter::onCompressorRatio2(double value)
{
    // Guarded like the noise gate ratio, so that a rounding difference does not set the box again.
    if (!StateHub::relativeEqual(sbCompressorRatio->value(), value))
        sbCompressorRatio->setValue(value);
}

void Transmitter::onCompressorThreshold2(int value)
{
    sbCompressorThreshold->setValue(value);
}

void Transmitter::onCompressorAttack2(uint value)
{
    sbCompressorAttack->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onCompressorRelease2(uint value)
{
    sbCompressorRelease->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onCompressorType2(uint value)
{
    cbCompressorType->setCurrentIndex(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onCompressorKnee2(uint value)
{
    sbCompressorKnee->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onCompressorDefault()
{
    // Six values are reset and the enable box is kept. Ratio and threshold also send their panel
    // signals if they change.
    sbCompressorRatio->setValue(3.0);
    sbCompressorThreshold->setValue(-40);
    sbCompressorAttack->setValue(10);
    sbCompressorRelease->setValue(10);
    cbCompressorType->setCurrentIndex(1);
    sbCompressorKnee->setValue(10);
}

// ---------------------------------------------------------------- AGC

void Transmitter::onAgcEnable(bool state)
{
    m_manager->setTxAgcEnable(state);
    micProfileDirty = true;
}

void Transmitter::onAgcAttack(double value)
{
    // Attack is handled as a double, while release and hang time are whole unsigned numbers; the
    // echo slots below mirror these types.
    m_manager->setTxAgcAttack(value);
    micProfileDirty = true;
}

void Transmitter::onAgcRelease(int value)
{
    m_manager->setTxAgcRelease(uint(value));
    micProfileDirty = true;
}

void Transmitter::onAgcHangTime(int value)
{
    m_manager->setTxAgcHangTime(uint(value));
    micProfileDirty = true;
}

void Transmitter::onAgcMaxAmplitude(int value)
{
    m_manager->setTxAgcMaxAmplitude(value);
    micProfileDirty = true;
}

void Transmitter::onAgcEnable2(bool state)
{
    chbAgcEnable->setChecked(state);
}

void Transmitter::onAgcAttack2(double value)
{
    // There is no comparison beforehand as with the ratios; the exchange ends when the control
    // finds that its value has not changed.
    sbAgcAttack->setValue(value);
}

void Transmitter::onAgcRelease2(uint value)
{
    sbAgcRelease->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onAgcHangTime2(uint value)
{
    sbAgcHangTime->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onAgcMaxAmplitude2(int value)
{
    sbAgcMaxAmplitude->setValue(value);
}

void Transmitter::onAgcDefault()
{
    // Unlike the noise gate and compressor defaults, this one also sets the switch, and it does so
    // first. If the AGC was off, it is on in the hub while the remaining values arrive one by one.
    chbAgcEnable->setChecked(true);
    sbAgcAttack->setValue(1.0);
    sbAgcRelease->setValue(400);
    sbAgcHangTime->setValue(400);
    sbAgcMaxAmplitude->setValue(0);
}

// ---------------------------------------------------------------- limiter

void Transmitter::onLimiterEnable(bool state)
{
    m_manager->setTxLimiterEnable(state);
    micProfileDirty = true;
}

void Transmitter::onLimiterAttack(double value)
{
    m_manager->setTxLimiterAttack(value);
    micProfileDirty = true;
}

void Transmitter::onLimiterRelease(int value)
{
    m_manager->setTxLimiterRelease(uint(value));
    micProfileDirty = true;
}

void Transmitter::onLimiterHangTime(int value)
{
    m_manager->setTxLimiterHangTime(uint(value));
    micProfileDirty = true;
}

void Transmitter::onLimiterInputBoost(int value)
{
    m_manager->setTxLimiterInputBoost(value);
    micProfileDirty = true;
}

void Transmitter::onLimiterMaxAmplitude(int value)
{
    m_manager->setTxLimiterMaxAmplitude(value);
    micProfileDirty = true;
}

void Transmitter::onLimiterEnable2(bool state)
{
    chbLimiterEnable->setChecked(state);
}

void Transmitter::onLimiterAttack2(double value)
{
    sbLimiterAttack->setValue(value);
}

void Transmitter::onLimiterRelease2(uint value)
{
    sbLimiterRelease->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onLimiterHangTime2(uint value)
{
    sbLimiterHangTime->setValue(int(std::min<uint>(value, INT_MAX)));
}

void Transmitter::onLimiterInputBoost2(int value)
{
    sbLimiterInputBoost->setValue(value);
}

void Transmitter::onLimiterMaxAmplitude2(int value)
{
    sbLimiterMaxAmplitude->setValue(value);
}

void Transmitter::onLimiterDefault()
{
    // The limiter's default is off, the opposite of the AGC's. Switching it off first means that
    // the values after it change while the limiter is already disabled.
    chbLimiterEnable->setChecked(false);
    sbLimiterAttack->setValue(1.0);
    sbLimiterRelease->setValue(50);
    sbLimiterHangTime->setValue(100);
    sbLimiterInputBoost->setValue(0);
    sbLimiterMaxAmplitude->setValue(0);
}

// ---------------------------------------------------------------- clipper
// Type, knee and output gain are not offered: their slots are bound to
// nothing and never touch the hub.

void Transmitter::onClipperEnable(bool state)
{
    // The switch is sent first and the threshold right after it. A control that has never been
    // moved has sent no value, so without the second call the clipper could run with a threshold
    // other than the one displayed.
    m_manager->setTxClipperEnable(state);
    micProfileDirty = true;
    // The threshold is current whenever the clipper is on.
    if (state)
        m_manager->setTxClipperThreshold(sbClipperThreshold->value());
}

void Transmitter::onClipperThreshold(int value)
{
    // The threshold is also passed on while the clipper is off.
    m_manager->setTxClipperThreshold(value);
}

void Transmitter::onClipperType(int) {}
void Transmitter::onClipperKnee(double) {}
void Transmitter::onClipperOutGain(int) {}
// The clipper's Default slot does nothing either, so the threshold and the switch keep their
// settings.
void Transmitter::onClipperDefault() {}

void Transmitter::onClipperEnable2(bool state)
{
    chbClipperEnable->setChecked(state);
}

void Transmitter::onClipperThreshold2(int value)
{
    sbClipperThreshold->setValue(value);
}

void Transmitter::onClipperType2(uint) {}
void Transmitter::onClipperKnee2(double) {}
void Transmitter::onClipperOutGain2(double) {}

// ---------------------------------------------------------------- equalizer

void Transmitter::onEqualizerEnable(bool state)
{
    m_manager->setTxEqualizerEnable(state);
    micProfileDirty = true;
}

void Transmitter::onEqualizerGain(int value)
{
    // The slider position is the gain in whole dB, and the label is written from that position,
    // not read back from the hub as it is for band frequencies.
    m_manager->setTxEqualizerGain(double(value));
    lbEqualizerGain->setText(gainText(value));
}

void Transmitter::equalizerBandGain(uint band, int value)
{
    // The band counts from 0 here, for the hub as well as for the label lookup.
    m_manager->setTxEqualizerBandGain(band, double(value));
    bandGainLabel(band)->setText(gainText(value));
}

void Transmitter::equalizerBandFreq(uint band, int value)
{
    // Rounding to whole hertz can make the echo move the dial. Position 1498 computes as 31.48 and
    // is stored as 31 Hz; the echo turns 31 Hz into position 1491, which again gives 31 Hz, so the
    // exchange stops there.
    m_manager->setTxEqualizerBandFreq(band, dialHz(value));
    // The label shows what the hub holds now, not what was computed here.
    bandFreqLabel(band)->setText(bandFreqText(m_manager->m_txEqualizerBandFreq.value(int(band))));
}

void Transmitter::equalizerBandQuality(uint band, int value)
{
    // Position 200 stands for Q 2.0. The label shows one decimal only, so position 29 sends 0.29
    // to the hub but does not show the second digit.
    const double q = value * 0.01;
    m_manager->setTxEqualizerBandQuality(band, q);
    bandQualityLabel(band)->setText(QString::number(q, 'f', 1));
    // A quality change is written to the current microphone's record at once, instead of only
    // raising micProfileDirty. A negative currentMic means there is no record to write to.
    if (currentMic >= 0) {
        auto it = micProfiles.find(currentMic);
        if (it == micProfiles.end())
            it = micProfiles.insert(currentMic, TxProcProfileItem());
        // This runs after the hub setter, so the hub has already been given the new Q when
        // current() is called. In a record just inserted, only the equalizer part is filled here;
        // the rest stays as constructed.
        it->setEqualizerParam(current());
    }
}

// Slot names count bands from 1 and the helpers from 0, so onEqualizerFreqBand10 sets band 9.
#define TX_BAND_SLOTS(n)                                                                                               \
    void Transmitter::onEqualizerGainBand##n(int value) { equalizerBandGain(n - 1, value); }                           \
    void Transmitter::onEqualizerFreqBand##n(int value) { equalizerBandFreq(n - 1, value); }

// Gain and frequency have slots for all ten bands. Quality slots exist only for names 2 to 9, that
// is bands 1 to 8 counted from 0; the first and last band have none.
TX_BAND_SLOTS(1)
TX_BAND_SLOTS(2)
TX_BAND_SLOTS(3)
TX_BAND_SLOTS(4)
TX_BAND_SLOTS(5)
TX_BAND_SLOTS(6)
TX_BAND_SLOTS(7)
TX_BAND_SLOTS(8)
TX_BAND_SLOTS(9)
TX_BAND_SLOTS(10)
#undef TX_BAND_SLOTS

#define TX_QUALITY_SLOT(n)                                                                                             \
    void Transmitter::onEqualizerQualityBand##n(int value) { equalizerBandQuality(n - 1, value); }

TX_QUALITY_SLOT(2)
TX_QUALITY_SLOT(3)
TX_QUALITY_SLOT(4)
TX_QUALITY_SLOT(5)
TX_QUALITY_SLOT(6)
TX_QUALITY_SLOT(7)
TX_QUALITY_SLOT(8)
TX_QUALITY_SLOT(9)
#undef TX_QUALITY_SLOT

void Transmitter::onEqualizerEnable2(bool state)
{
    chbEqEnable->setChecked(state);
}

void Transmitter::onEqualizerGain2(double value)
{
    // Sliders take whole dB, so a fraction is cut toward zero: -3.7 becomes -3.
    slParametricEqGain->setValue(truncated(value));
}

void Transmitter::onEqualizerBandGain2(uint band, double value)
{
    if (band < 10)
        bandGainSlider(band)->setValue(truncated(value));
}

void Transmitter::onEqualizerBandFreq2(uint band, double value)
{
    // The band must be checked before the dial is fetched, because the dial's own limits are
    // needed below.
    if (band >= 10)
        return;
    QDial* dial = bandFreqDial(band);
    // A frequency of 0 Hz or less, or not a number, puts the dial at its
    // lowest position.
    const double position = value > 0.0 ? 1000.0 * std::log10(value) : double(dial->minimum());
    // This is the inverse of dialHz: 170 Hz computes as 2230.45 and gives position 2230, which
    // leads back to 170 Hz. Rounding matters because a logarithm that lands just below a whole
    // position would otherwise move the dial one step down.
    dial->setValue(roundedWithin(position, dial->minimum(), dial->maximum()));
}

void Transmitter::onEqualizerBandQuality2(uint band, double value)
{
    QDial* dial = bandQualityDial(band);
    // The missing dial takes the place of the "band < 10" test used for gain and frequency: a band
    // without a quality control is ignored.
    if (!dial)
        return;
    // Rounded, not truncated: every position p gives Q = p * 0.01 and comes
    // back as p (0.29 * 100 computes just below 29).
    dial->setValue(roundedWithin(value * 100.0, dial->minimum(), dial->maximum()));
}

void Transmitter::onEqualizerDefault()
{
    // Every slider and dial that moves runs its forward slot, so the labels and the hub follow
    // without further calls. The equalizer's enable box is not changed.
    slParametricEqGain->setValue(0);
    for (uint b = 0; b < 10; ++b)
        bandGainSlider(b)->setValue(0);
    // Positions in thousandths of a decade, as dialHz reads them: 1778 is 60 Hz, 2230 is 170 Hz,
    // 3000 is 1000 Hz and 4000 is 10000 Hz. Some are not exact: 3602 computes as 3999 Hz, which
    // the label still shows as "4.00K".
    const int positions[10] = {1778, 2230, 2491, 2778, 3000, 3301, 3602, 3778, 3903, 4000};
    for (uint b = 0; b < 10; ++b)
        bandFreqDial(b)->setValue(positions[b]);
    // The loop covers bands 1 to 8 only, the ones with quality slots, because the dial is used
    // here without a null test. Position 200 is Q 2.0, and each dial that moves also updates the
    // current microphone's record.
    for (uint b = 1; b < 9; ++b)
        bandQualityDial(b)->setValue(200);
}

// ---------------------------------------------------------------- reverb

namespace {
double reverbValue(double value)
{
    // One range serves every reverb value, and its lower end is above zero: 0 is sent as 0.01 and
    // 1.5 as 1.0.
    return StateHub::bounded(value, 0.01, 1.0);
}
} // namespace

void Transmitter::onReverbEnable(bool state)
{
    m_manager->setTxReverbEnable(state);
    micProfileDirty = true;
}

// The name is pasted into both the slot and the hub's setter, so the two must be spelled alike:
// Mix joins onReverbMix to setTxReverbMix.
#define TX_REVERB_SLOT(name)                                                                                           \
    void Transmitter::onReverb##name(double value)                                                                     \
    {                                                                                                                  \
        m_manager->setTxReverb##name(reverbValue(value));                                                              \
        micProfileDirty = true;                                                                                        \
    }

TX_REVERB_SLOT(Mix)
TX_REVERB_SLOT(PreDelay)
TX_REVERB_SLOT(EarlyMix)
TX_REVERB_SLOT(RoomSize)
TX_REVERB_SLOT(Density)
TX_REVERB_SLOT(FreqBand)
TX_REVERB_SLOT(FreqDump)
TX_REVERB_SLOT(Decay)
TX_REVERB_SLOT(Gain)
#undef TX_REVERB_SLOT

void Transmitter::onRenderAudioSignal() {}
