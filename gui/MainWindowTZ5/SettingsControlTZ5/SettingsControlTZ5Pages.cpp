// What the controls of the TZ5 settings pages do: mixer, microphones and CW,
// receive equalizer, front end, noise blankers, compressor, tuner and NFM.
#include "SettingsControlTZ5.h"

#include "CwSync.h"
#include "DeviceManagerAbstract.h"
#include "MicSync.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace {

// The NFM settings of the page are those of this receiver channel.
constexpr int NfmChannel = 0;

// Units of the page-7 value labels, by focus index.
const char* const kMicCwUnits[] = {" dB", " dB", " dB", " dB", " ms", " Hz", " ms", "%", "%", "%"};

// Clamps before narrowing, because a bare cast to quint16 would wrap: -5 would become 65531, while
// bounded(-5, 200, 1500) gives 200. low must not exceed high, and both must fit in 16 bits.
quint16 bounded(int value, int low, int high)
{
    return static_cast<quint16>(std::min(std::max(value, low), high));
}

// Selects a button by its id. An id the group does not have gives a null button and leaves the
// selection as it was, so a caller need not test for the button.
void check(QButtonGroup* group, int id)
{
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

} // namespace

// --- Mixer -----------------------------------------------------------------

void SettingsControlTZ5::mixerValueChanged(int value)
{
    const FocusList& mixer = m_focus[PageMixer];
    // The slider that fired is found through sender(), so this works only as a slot called by a
    // signal. A direct call finds no slider, gets index -1 and leaves at the next test.
    const int index = mixer.sliders.indexOf(qobject_cast<QSlider*>(sender()));
    if (index < 0)
        return;
    // The value is shown on the button that shares the slider's index, so both lists must keep the
    // same order and length.
    mixer.buttons.at(index)->setText(QString::number(value) + QStringLiteral(" dB"));
}

// Sends a mixer volume to the state model for the receiver chosen at that moment. Sliders 0 and 2
// are the volumes of channels 0 and 1; any other sender is ignored.
void SettingsControlTZ5::changedVolume(int value)
{
    const FocusList& mixer = m_focus[PageMixer];
    const QObject* from = sender();
    const int rx = m_mixerRx->checkedId();
    // With no receiver checked the id is -1, which the cast to quint32 would turn into 4294967295.
    if (rx < 0)
        return;
    if (from == mixer.sliders.at(0))
        m_manager->setVolume(static_cast<quint32>(rx), 0, value);
    else if (from == mixer.sliders.at(2))
        m_manager->setVolume(static_cast<quint32>(rx), 1, value);
}

// The counterpart of changedVolume for the other two sliders of the mixer: 1 is the balance of
// channel 0, and 3 that of channel 1.
void SettingsControlTZ5::changedBalance(int value)
{
    const FocusList& mixer = m_focus[PageMixer];
    const QObject* from = sender();
    const int rx = m_mixerRx->checkedId();
    if (rx < 0)
        return;
    if (from == mixer.sliders.at(1))
        m_manager->setBalance(static_cast<quint32>(rx), 0, value);
    else if (from == mixer.sliders.at(3))
        m_manager->setBalance(static_cast<quint32>(rx), 1, value);
}

void SettingsControlTZ5::setVolumeChanged(quint32 tranceiver, quint32 channel, double value)
{
    // The negative id is tested first, since its cast could otherwise match a tranceiver of
    // 4294967295. News of a receiver that is not on show is dropped, as the four sliders display
    // one receiver at a time.
    if (m_mixerRx->checkedId() < 0 || tranceiver != static_cast<quint32>(m_mixerRx->checkedId()) || channel > 1)
        return;
    // The fraction is cut towards zero, so -12.7 is shown as -12. QSlider signals only a real
    // change, so repeating the present value starts no new round.
    m_focus[PageMixer].sliders.at(channel == 0 ? 0 : 2)->setValue(static_cast<int>(value));
}

void SettingsControlTZ5::setBalanceChanged(quint32 tranceiver, quint32 channel, double value)
{
    if (m_mixerRx->checkedId() < 0 || tranceiver != static_cast<quint32>(m_mixerRx->checkedId()) || channel > 1)
        return;
    // Balance sliders sit one place after the volume of their channel: channel 0 uses index 1 and
    // channel 1 uses index 3.
    m_focus[PageMixer].sliders.at(channel == 0 ? 1 : 3)->setValue(static_cast<int>(value));
}

// --- Microphones and CW ----------------------------------------------------

int SettingsControlTZ5::currentMic() const
{
    return m_micSelect->checkedId();
}

void SettingsControlTZ5::changedMicGain(quint32 index, int value)
{
    // Page 7 keeps gains and CW values in one slider list. Indexes 0 to 3 are the gains; a 4 let
    // through here would move the break-in delay.
    if (index > 3)
        return;
    m_focus[PageMicCw].sliders.at(static_cast<int>(index))->setValue(value);
}

void SettingsControlTZ5::showMicGain(quint32 microphone, int value)
{
    changedMicGain(microphone, value);
}

void SettingsControlTZ5::changedMicId(int index)
{
    // The synchroniser has a value per microphone it knows; an index beyond
    // them would be a current microphone without a gain.
    if (index < 0 || static_cast<unsigned int>(index) >= MicSync::instance()->count())
        return;
    MicSync::instance()->setCurrent(static_cast<unsigned int>(index));
}

void SettingsControlTZ5::micIdChanged(quint32 tranceiver, quint32 microphone)
{
    Q_UNUSED(tranceiver);
    // Tested while still unsigned, so that a huge number cannot turn negative in the cast below.
    // The choice is shown whichever tranceiver reported it.
    if (microphone >= static_cast<quint32>(m_micSelect->buttons().size()))
        return;
    check(m_micSelect, static_cast<int>(microphone));
}

void SettingsControlTZ5::changedMicCwParam(int value)
{
    const int index = m_focus[PageMicCw].sliders.indexOf(qobject_cast<QSlider*>(sender()));
    if (index < 0)
        return;
    // Covers all ten sliders of the page, so the labels and kMicCwUnits must follow the slider
    // order. Index 5 with value 700 reads "700 Hz", and index 7 with value 300 reads "300%".
    m_micCwLabels.at(index)->setText(QString::number(value) + QLatin1String(kMicCwUnits[index]));
    // Only the gains are stored from here. For index 4 and above this slot just updates the label,
    // and cwValueChanged writes the CW record.
    if (index < 4)
        MicSync::instance()->setValue(static_cast<unsigned int>(index), value);
}

void SettingsControlTZ5::cwFlagToggled(bool state)
{
    // The flags travel as one record, so the change is made on a copy of the current one and the
    // whole is handed back. Starting from an empty record would reset the other CW settings.
    SDR::CwParam param = CwSync::instance()->cwParam();
    const QObject* from = sender();
    if (from == m_cwBreakIn)
        param.breakIn = state;
    else if (from == m_cwIambic)
        param.iambic = state;
    else if (from == m_cwRevPaddle)
        param.reversePaddle = state;
    else if (from == m_cwTypeB)
        param.typeB = state;
    else
        return;
    CwSync::instance()->setCwParam(param);
}

// Writes one CW slider into the shared record in the same read, change and hand back manner as
// cwFlagToggled. The case numbers are focus indexes and must agree with showCwValues, which goes
// the other way.
void SettingsControlTZ5::cwValueChanged(int value)
{
    const int index = m_focus[PageMicCw].sliders.indexOf(qobject_cast<QSlider*>(sender()));
    SDR::CwParam param = CwSync::instance()->cwParam();
    switch (index) {
    case 4:
        param.breakInDelay = bounded(value, 0, 1000);
        break;
    case 5:
        param.pitch = bounded(value, 200, 1500);
        break;
    case 6:
        // The ramp is kept within 1 to 25 and so never becomes 0: a slider at 0 stores 1, and 30
        // would store 25.
        param.ramp = value == 0 ? 1 : bounded(value, 1, 25);
        break;
    case 7:
        param.dash = bounded(value, 200, 500);
        break;
    case 8:
        param.dot = bounded(value, 60, 200);
        break;
    case 9:
        param.pause = bounded(value, 60, 200);
        break;
    default:
        // Gain sliders (0 to 3) and an unknown sender (-1) end here, before anything is written.
        return;
    }
    CwSync::instance()->setCwParam(param);
}

// Puts the record on sliders 4 to 9, the inverse of the switch in cwValueChanged. QSlider limits a
// value to its own range, so what is shown can differ from a record that lies outside it.
void SettingsControlTZ5::showCwValues(const SDR::CwParam& param)
{
    const QVector<QSlider*>& sliders = m_focus[PageMicCw].sliders;
    sliders.at(4)->setValue(param.breakInDelay);
    sliders.at(5)->setValue(param.pitch);
    sliders.at(6)->setValue(param.ramp);
    sliders.at(7)->setValue(param.dash);
    sliders.at(8)->setValue(param.dot);
    sliders.at(9)->setValue(param.pause);
}

void SettingsControlTZ5::showCwParam(const SDR::CwParam& param)
{
    m_cwBreakIn->setChecked(param.breakIn);
    m_cwIambic->setChecked(param.iambic);
    m_cwRevPaddle->setChecked(param.reversePaddle);
    showCwValues(param);
    m_cwTypeB->setChecked(param.typeB);
    // The speed is only displayed in this code. The slots that edit the record carry it along
    // unchanged, because they begin with a copy.
    m_wpm->setText(QStringLiteral("CW: %1 wpm").arg(param.speed));
}

void SettingsControlTZ5::changedBreakInEnable(bool enable)
{
    m_cwBreakIn->setChecked(enable);
}

void SettingsControlTZ5::changedIambicEnable(bool enable)
{
    m_cwIambic->setChecked(enable);
}

void SettingsControlTZ5::changedRevPaddleEnable(bool enable)
{
    m_cwRevPaddle->setChecked(enable);
}

// This slot and the five after it each move one CW slider, using the index that cwValueChanged
// expects for the same parameter. None of them writes the record itself.
void SettingsControlTZ5::changedBreakInInterval(int value)
{
    m_focus[PageMicCw].sliders.at(4)->setValue(value);
}

void SettingsControlTZ5::changedPitch(int value)
{
    m_focus[PageMicCw].sliders.at(5)->setValue(value);
}

void SettingsControlTZ5::changedCwRamp(int value)
{
    m_focus[PageMicCw].sliders.at(6)->setValue(value);
}

void SettingsControlTZ5::changedCwDash(int value)
{
    m_focus[PageMicCw].sliders.at(7)->setValue(value);
}

void SettingsControlTZ5::changedCwDot(int value)
{
    m_focus[PageMicCw].sliders.at(8)->setValue(value);
}

void SettingsControlTZ5::changedCwPause(int value)
{
    m_focus[PageMicCw].sliders.at(9)->setValue(value);
}

// --- Receive equalizer -----------------------------------------------------

void SettingsControlTZ5::onRxEqualizerValue(int value)
{
    const FocusList& eq = m_focus[PageRxEqualizer];
    const int index = eq.sliders.indexOf(qobject_cast<QSlider*>(sender()));
    if (index < 0)
        return;
    // Shown without a unit on the button of the same index, so the equalizer's buttons and sliders
    // must stay in step.
    eq.buttons.at(index)->setText(QString::number(value));
}

// --- Front end -------------------------------------------------------------

void SettingsControlTZ5::postInit()
{
    // Values flow from the state model to the buttons only. A button emits toggled just when its
    // state differs, so switches that already agree stay silent.
    m_rxWf->setChecked(m_manager->wideFilter());
    m_wfAuto->setChecked(m_manager->wideFilterAuto());
    m_vhfLna->setChecked(m_manager->vhfLna());
    m_extRef->setChecked(m_manager->externalReference());
    m_audioOff->setChecked(m_manager->disableAudio());
}

void SettingsControlTZ5::setWideFilter(bool state)
{
    m_rxWf->setChecked(state);
}

void SettingsControlTZ5::setWideFilterAuto(bool state)
{
    m_wfAuto->setChecked(state);
}

void SettingsControlTZ5::setVhfLna(bool state)
{
    m_vhfLna->setChecked(state);
}

void SettingsControlTZ5::setExternalReference(bool state)
{
    m_extRef->setChecked(state);
}

void SettingsControlTZ5::setDisableAudio(bool state)
{
    m_audioOff->setChecked(state);
}

// Answers from the button and not from the state model, so until postInit or setWideFilter has run
// it reflects the button's earlier state. The four getters below work alike.
bool SettingsControlTZ5::wideFilter() const
{
    return m_rxWf->isChecked();
}

bool SettingsControlTZ5::wideFilterAuto() const
{
    return m_wfAuto->isChecked();
}

bool SettingsControlTZ5::vhfLna() const
{
    return m_vhfLna->isChecked();
}

bool SettingsControlTZ5::externalReference() const
{
    return m_extRef->isChecked();
}

bool SettingsControlTZ5::disableAudio() const
{
    return m_audioOff->isChecked();
}

void SettingsControlTZ5::setSampleRateIndex(quint32 index)
{
    // Ids 0 to 3 are accepted; anything higher leaves the present choice checked.
    if (index < 4)
        check(m_sampleRate, static_cast<int>(index));
}

int SettingsControlTZ5::sampleRateIndex() const
{
    return m_sampleRate->checkedId();
}

void SettingsControlTZ5::changedSampleRate(int index)
{
    // A negative id means no usable choice, and as quint32 it would be a very large index.
    if (index >= 0)
        m_manager->setSampleRateIndex(static_cast<quint32>(index));
}

// --- Noise blankers --------------------------------------------------------

void SettingsControlTZ5::onNb1Threshold(int value)
{
    // The slider counts hundredths, so 250 puts 2.50 in the box. The state model is not called
    // here; the overload taking a double does that when the box changes.
    m_nbBoxes.at(0)->setValue(value * 0.01);
}

void SettingsControlTZ5::onNb2Threshold(int value)
{
    m_nbBoxes.at(1)->setValue(value * 0.01);
}

void SettingsControlTZ5::onNb1Threshold(double value)
{
    // Rounding is needed because 0.29 * 100.0 comes out just below 29. Truncation would set the
    // slider to 28, which would then pull the box back to 0.28.
    m_focus[PageDsp].sliders.at(0)->setValue(qRound(value * 100.0));
    m_manager->setNb1Threshold(value);
}

void SettingsControlTZ5::onNb2Threshold(double value)
{
    m_focus[PageDsp].sliders.at(1)->setValue(qRound(value * 100.0));
    m_manager->setNb2Threshold(value);
}

void SettingsControlTZ5::setNb1Threshold(double value)
{
    // Limits what the state model reports to 0.01 to 20, so 0 shows as 0.01 and 25 as 20.
    m_nbBoxes.at(0)->setValue(qBound(0.01, value, 20.0));
}

void SettingsControlTZ5::setNb2Threshold(double value)
{
    m_nbBoxes.at(1)->setValue(qBound(0.01, value, 20.0));
}

// --- Compressor ------------------------------------------------------------

void SettingsControlTZ5::setCompLevel(double value)
{
    // The state model holds ten times the figure in the box: 45 is shown as 4.5, and setCompLevel2
    // turns 4.5 back into 45. Both factors must change together.
    m_compress->setValue(value / 10.0);
}

void SettingsControlTZ5::setCompLevel2(double value)
{
    m_manager->setCompLevel(value * 10.0);
}

// --- Tuner -----------------------------------------------------------------

void SettingsControlTZ5::setTunerMode(int mode)
{
    // The buttons are not touched here. They follow when the state model reports the mode to
    // setTunerModeFromManager.
    m_manager->setTunerMode(mode);
}

int SettingsControlTZ5::tunerMode() const
{
    return m_tuner->checkedId();
}

void SettingsControlTZ5::setTunerTune(bool state)
{
    m_manager->setTunerTune(state);
}

void SettingsControlTZ5::setTunerModeFromManager(int mode)
{
    // Accepts the same range, 0 to 2, as readSettings; another mode leaves the selection alone.
    if (mode >= 0 && mode <= 2)
        check(m_tuner, mode);
}

void SettingsControlTZ5::setTunerTuneFromManager(bool state)
{
    m_tunerTune->setChecked(state);
}

// --- NFM -------------------------------------------------------------------

void SettingsControlTZ5::onBurstTone(int receiver, bool state)
{
    if (receiver == NfmChannel)
        m_burstToneSw->setChecked(state);
}

void SettingsControlTZ5::onRptr(int receiver, bool state)
{
    if (receiver == NfmChannel)
        m_rptrSw->setChecked(state);
}

void SettingsControlTZ5::onCtcss(int receiver, bool state)
{
    if (receiver == NfmChannel)
        m_ctcssSw->setChecked(state);
}

void SettingsControlTZ5::onCtcssMode(int receiver, NfmSync::CtcssTone mode)
{
    // The enumerator's number serves as the button id, so the order of the mode buttons must
    // follow NfmSync::CtcssTone.
    if (receiver == NfmChannel)
        check(m_ctcssMode, static_cast<int>(mode));
}

void SettingsControlTZ5::onBurstToneFreq(int receiver, int value)
{
    if (receiver == NfmChannel)
        m_focus[PageNfm].sliders.at(0)->setValue(value);
}

void SettingsControlTZ5::onRptrShift(int receiver, int value)
{
    if (receiver == NfmChannel)
        m_focus[PageNfm].sliders.at(1)->setValue(value);
}

void SettingsControlTZ5::onCtcssRxId(int receiver, int value)
{
    if (receiver == NfmChannel)
        m_focus[PageNfm].sliders.at(2)->setValue(value);
}

void SettingsControlTZ5::onCtcssTxId(int receiver, int value)
{
    if (receiver == NfmChannel)
        m_focus[PageNfm].sliders.at(3)->setValue(value);
}

void SettingsControlTZ5::onBurstToneTimeout(int receiver, int value)
{
    // The timeout is slider 4, after both tone ids, and not next to the burst frequency at 0. The
    // index follows the page's focus list.
    if (receiver == NfmChannel)
        m_focus[PageNfm].sliders.at(4)->setValue(value);
}

void SettingsControlTZ5::onCtcssLevel(int receiver, int value)
{
    if (receiver == NfmChannel)
        m_focus[PageNfm].sliders.at(5)->setValue(value);
}

void SettingsControlTZ5::onBurstTone(bool state)
{
    NfmSync::instance()->setBurstTone(NfmChannel, state);
}

void SettingsControlTZ5::onRptr(bool state)
{
    NfmSync::instance()->setRptr(NfmChannel, state);
}

void SettingsControlTZ5::onCtcss(bool state)
{
    NfmSync::instance()->setCtcss(NfmChannel, state);
}

void SettingsControlTZ5::onCtcssMode(int mode)
{
    // Checked before the cast so that only numbers between the first and last accepted mode become
    // a CtcssTone. A mode added outside these two bounds would be dropped.
    if (mode >= NfmSync::RxTx && mode <= NfmSync::TxOnly)
        NfmSync::instance()->setCtcssMode(NfmChannel, static_cast<NfmSync::CtcssTone>(mode));
}

void SettingsControlTZ5::onBurstToneFreq(int value)
{
    NfmSync::instance()->setBurstToneFreq(NfmChannel, value);
}

void SettingsControlTZ5::onBurstToneTimeout(int value)
{
    NfmSync::instance()->setBurstToneTimeout(NfmChannel, value);
}

// The slider's number is passed on as it is, without scaling or clamping, like the other NFM
// values here.
void SettingsControlTZ5::onRptrShift(int value)
{
    NfmSync::instance()->setRptrShift(NfmChannel, value);
}

void SettingsControlTZ5::onCtcssRxId(int value)
{
    NfmSync::instance()->setCtcssRxId(NfmChannel, value);
}

void SettingsControlTZ5::onCtcssTxId(int value)
{
    NfmSync::instance()->setCtcssTxId(NfmChannel, value);
}

void SettingsControlTZ5::onCtcssLevel(int value)
{
    NfmSync::instance()->setCtcssLevel(NfmChannel, value);
}
