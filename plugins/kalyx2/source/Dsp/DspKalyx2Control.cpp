// The engine's setting operations: receiver, transmit, monitor, spectrum
// and radio-notch settings, all on the GUI thread.
#include "DspKalyx2.h"

#include "AudioServerAbstract.h"
#include "AudioServerNotifyer.h"
#include "BridgeAbstract.h"
#include "FunctionsKalyx2.h"
#include "Heterodyne.h"
#include "IQNotchFilter.h"
#include "IqServerAbstract.h"
#include "Kalyx2Rates.h"
#include "MicrophoneKalyx2.h"
#include "NoiseBlanker.h"
#include "Options/Options.h"
#include "PanSpectrumKalyx2.h"
#include "QRingBuffer64fc.h"
#include "RadioNotchFilterControlAbstract.h"
#include "SensorsAbstract.h"
#include "SignalAnalyzerAbstract.h"
#include "ThreadPoolImpl.h"
#include "ZqAudioServerAbstract.h"
#include "tarvMixerKalyx2.h"
#include "tarvResamplerThread.h"
#include "tarvTone.h"
#include "tarvTransmitter.h"
#include "voiceRecorder.h"

#include <spdlog/spdlog.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Mode = DeviceFunctionsAbstract::Mode;

// Gain target that setTxMute sets for microphone audio. As an amplitude factor 1e-8 is -160 dB, so
// it is silence in practice while still being above zero.
constexpr double txMuteGain = 1e-8;

// A power of two has a single bit set, so clearing the lowest set bit with size & (size - 1)
// leaves zero: 4096 & 4095 is 0, while 3000 & 2999 is 2992 and fails. The lower bound also keeps
// out zero, which would pass the bit test. 8 and 32768 are powers of two but lie outside the
// range.
bool isPowerOfTwoSize(unsigned size)
{
    return size >= 16 && size <= 16384 && (size & (size - 1)) == 0;
}

bool isSsb(Mode m) { return m == DeviceFunctionsAbstract::LSB || m == DeviceFunctionsAbstract::USB; }
bool isDigl(Mode m) { return m == DeviceFunctionsAbstract::DIGL; }
bool isDigu(Mode m) { return m == DeviceFunctionsAbstract::DIGU; }
// Picks the receivers whose transmit band is shown symmetrically around the carrier when
// emitTxFilterBand runs for the AM bandwidth. NFM is not among them, and changedFilterTxNfm emits
// no band.
bool isAmBand(Mode m)
{
    return m == DeviceFunctionsAbstract::AM || m == DeviceFunctionsAbstract::SAM || m == DeviceFunctionsAbstract::DSB;
}

// Receivers whose mode a receive-taps widget reaches when it changes.
bool tapsReachSsb(Mode m) { return isSsb(m); }
bool tapsReachCw(Mode m) { return m == DeviceFunctionsAbstract::CW; }
bool tapsReachDig(Mode m) { return m == DeviceFunctionsAbstract::DIGL || m == DeviceFunctionsAbstract::DIGU; }
bool tapsReachAm(Mode m)
{
    return isAmBand(m) || m == DeviceFunctionsAbstract::NFM || m == DeviceFunctionsAbstract::WFM ||
           m == DeviceFunctionsAbstract::DRM;
}

// Qt's fuzzy comparison of doubles.
bool sameRate(double a, double b)
{
    // The tolerance is relative, one part in 10^12 of the smaller magnitude: two rates near
    // 1000000 match when they differ by no more than about 0.000001. Zero matches nothing but
    // zero.
    return std::fabs(a - b) * 1000000000000.0 <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace

// --- clearing and switching ------------------------------------------------------

void DspKalyx2::clearRx()
{
    // The rings and noise blankers are indexed by receiver number, so they must be at least as
    // many as the receivers. No engine lock is taken here: setRxTxMode and changedSampleRate call
    // this with m_mutex held, and std::mutex must not be locked twice by one thread.
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        m_receivers[i]->clear();
        m_audioRings[i]->clear();
        m_iqRings[i]->clear();
        m_soundCardResampler->clear();
        m_audioServerResampler->clear();
        m_noiseBlankers[i]->clear();
    }
    m_bandScopeSpectrum->clear();
    m_deviceAudioRing->clear();
}

// Like clearRx, this runs inside callers that already hold m_mutex, so it must not lock it.
void DspKalyx2::clearTx()
{
    m_transmitter->clear();
}

// Clears one bank and leaves the other alone: true takes the transmit spectra, false the receive
// ones. setRxTxMode and setTxToneMode call it under m_mutex.
void DspKalyx2::clearSpectrum(bool tx)
{
    for (auto& spectrum : tx ? m_txSpectra : m_rxSpectra)
        spectrum->clear();
}

// Switches the engine between receiving and transmitting. A repeated call with the current state
// does nothing unless forced, in which case all the resets below run again. The state changes
// under m_mutex, and the signals go out after the lock is released, so that a directly connected
// slot may call a setter that takes the same mutex without a deadlock.
void DspKalyx2::setRxTxMode(bool transmit, bool forced)
{
    if (transmit == m_txMode && !forced)
        return;
    spdlog::info("{} {} ({}, {})", "void DspKalyx2::setRxTxMode(bool, bool)", 1868, transmit, forced);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_txMode = transmit;
        if (transmit) {
            if (m_audioServer)
                m_audioServer->chronoClockReset();
            clearSpectrum(true);
            // Undoes the mute that setTxMute may have left from the transmission before. Target
            // and current gain are set together, so there is no ramp from the old value.
            m_txGainTarget = 1.0;
            m_txGain = 1.0;
            clearTx();
            // Counter and fade gain start from zero with each transmission. Without this, the
            // second transmission would go on from where the first one ended.
            m_rxToTxDelayCount = 0;
            m_txFadeGain = 0.0;
            // What the virtual cables' transmit resamplers made while
            // receiving waited unread, the oldest kept once their rings were
            // full: the transmission starts from the cable's audio as of now,
            // not from seconds ago.
            for (auto& receiver : m_receivers)
                if (const auto ring = receiver->vacTxBuffer())
                    ring->clear();
            // The stream thread takes the same reset at its next block.
            m_txResetPending = true;
            // The transmitter takes over the mode the active receiver has now. The locks go
            // m_mutex, then transmitter, then receiver, the same order as in setActiveTransmitter;
            // taking them in another order could deadlock. Both objects are reached through get()
            // because their locks are already held.
            const unsigned int active = static_cast<unsigned int>(m_activeTransmitter.load());
            if (validReceiver(active)) {
                std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> txLock(m_transmitter);
                std::lock_guard<zq::memory::safe_ptr<tarvReceiverKalyx2>> rxLock(m_receivers[active]);
                m_transmitter.get()->setMode(m_receivers[active].get()->Mode());
            }
        } else {
            // Going back to receive drops what the receivers, rings and resamplers still hold from
            // before the transmission, so that old audio is not played first.
            clearRx();
        }
    }
    // From here on m_mutex is free. The microphone is told to clear only when the PC microphone is
    // the chosen one. Each return to receive reports that no voice is playing, whether or not one
    // was.
    if (transmit) {
        if (m_micId == MicrophoneKalyx2::MicPC)
            emit clearMic();
    } else {
        emit sTxVoicePlaying(false);
    }
}

// Makes a receiver's number the one that transmits and gives the transmitter its mode. A call with
// active false is ignored, so the choice is never cleared here but only replaced by a later call
// with true.
void DspKalyx2::setActiveTransmitter(unsigned int trx, bool active)
{
    if (!active || !validReceiver(trx))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activeTransmitter = trx;
    std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> txLock(m_transmitter);
    std::lock_guard<zq::memory::safe_ptr<tarvReceiverKalyx2>> rxLock(m_receivers[trx]);
    m_transmitter.get()->setMode(m_receivers[trx].get()->Mode());
}

// Lowers the gain target only when the transmit audio comes from the radio's or the PC's
// microphone; other sources keep their level. The next start of a transmission in setRxTxMode puts
// the target back to 1.0.
void DspKalyx2::setTxMute()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const TxAudioInput source = txAudioSource();
    if (source == TxRadioMic || source == TxPcMic)
        m_txGainTarget = txMuteGain;
}

// The flag is kept here as well as in the transmitter because getTxFreqOffset reports an offset
// only while it is set.
void DspKalyx2::setVacPtt(bool on)
{
    m_vacPtt = on;
    m_transmitter->setComPtt(on);
}

void DspKalyx2::setTxCwInSsb(bool on)
{
    m_transmitter->setTxCwInSsb(on);
}

bool DspKalyx2::txCwInSsb() const
{
    return m_transmitter->txCwInSsb();
}

DeviceFunctionsAbstract::Mode DspKalyx2::transmitterMode() const
{
    return m_transmitter->mode();
}

// Offset of the transmit frequency for digital modes. It is zero unless the engine is
// transmitting, the flag from setVacPtt is set and the active receiver is in DIGL or DIGU. With a
// DIGU offset of 1500 the result is 1500 in DIGU and 0 in USB. The sign is the one the user set,
// while the heterodynes in changedDiglOffset and changedDiguOffset get the negated value.
int DspKalyx2::getTxFreqOffset() const
{
    if (!m_txMode || !m_vacPtt)
        return 0;
    const unsigned int active = static_cast<unsigned int>(m_activeTransmitter.load());
    if (!validReceiver(active))
        return 0;
    if (m_modes[active] == DeviceFunctionsAbstract::DIGL)
        return static_cast<int>(m_diglOffset);
    if (m_modes[active] == DeviceFunctionsAbstract::DIGU)
        return static_cast<int>(m_diguOffset);
    return 0;
}

// --- receiver settings ----------------------------------------------------------

DeviceFunctionsAbstract::Mode DspKalyx2::mode(unsigned int trx) const
{
    // An invalid receiver number reads as LSB, so a caller cannot tell it apart from a receiver
    // that is really in LSB.
    return validReceiver(trx) ? m_modes[trx] : DeviceFunctionsAbstract::LSB;
}

// Answers for receivers 0 and 1; a higher or invalid number gives an empty band of 0 to 0. The
// channel plays no part, since one band is kept per receiver.
DspKalyx2::FilterBand DspKalyx2::getBandFilter(unsigned int trx, unsigned int) const
{
    if (trx > 1 || !validReceiver(trx))
        return FilterBand{0.0, 0.0};
    return m_bandFilters[trx];
}

void DspKalyx2::setBandFilter(unsigned int trx, unsigned int ch, double low, double high)
{
    if (!validReceiver(trx))
        return;
    if (m_bandFilters[trx].low == low && m_bandFilters[trx].high == high)
        return;
    m_bandFilters[trx] = FilterBand{low, high};
    m_receivers[trx]->setBandFilter(ch, low, high);
}

// Maps a mode to the spin box that holds its receive filter length. A mode without one gives
// nullptr, and setMode then leaves the receiver's filter length as it was.
QSpinBox* DspKalyx2::tapsWidgetForMode(Mode mode) const
{
    switch (mode) {
    case DeviceFunctionsAbstract::LSB:
    case DeviceFunctionsAbstract::USB:
        return sbDsp39kHzFilterTapsSSB;
    case DeviceFunctionsAbstract::CW:
        return sbDsp39kHzFilterTapsCW;
    case DeviceFunctionsAbstract::DIGL:
    case DeviceFunctionsAbstract::DIGU:
    case DeviceFunctionsAbstract::DRM:
        return sbDsp39kHzFilterTapsDIG;
    case DeviceFunctionsAbstract::AM:
    case DeviceFunctionsAbstract::SAM:
    case DeviceFunctionsAbstract::DSB:
    case DeviceFunctionsAbstract::NFM:
    case DeviceFunctionsAbstract::WFM:
        return sbDsp39kHzFilterTapsAM;
    default:
        return nullptr;
    }
}

// The transmit spectrum is sent in every mode but CW, and in CW only while the monitor is on. It
// depends on both m_modes and m_monitorEnable, so it has to be called after either one changes, as
// setMode and setMonitorEnable do.
void DspKalyx2::updateTxSpectrumSend(unsigned int trx)
{
    if (trx >= m_txSpectra.size())
        return;
    m_txSpectra[trx]->setSendSpectrum(m_monitorEnable || m_modes[trx] != DeviceFunctionsAbstract::CW);
}

// Records the mode and passes it to the receiver, then to the transmitter if this receiver is the
// one that transmits. Must not lock m_mutex: changedSampleRate calls it with the mutex held. With
// force, an unchanged mode is applied again.
void DspKalyx2::setMode(unsigned int trx, unsigned int, Mode mode, bool force)
{
    if (!validReceiver(trx) || (mode == m_modes[trx] && !force))
        return;
    m_modes[trx] = mode;
    m_receivers[trx]->setMode(mode);
    if (trx == m_activeTransmitter)
        m_transmitter->setMode(mode);
    // Reads m_modes, so it has to come after the new mode is stored above.
    updateTxSpectrumSend(trx);
    // The filter length belongs to the mode, so each mode change loads it from that mode's spin
    // box.
    if (QSpinBox* taps = tapsWidgetForMode(mode))
        m_receivers[trx]->setBandFilterTaps(static_cast<unsigned>(taps->value()));
}

// Moves the whole engine to another device rate. The index is a position in sampleRateList; a
// combo box reports -1 when nothing is selected, which is turned down here. Everything happens
// under m_mutex, so code that takes the mutex never sees some parts at the old rate and others at
// the new one.
void DspKalyx2::changedSampleRate(int index)
{
    if (index < 0 || index >= kalyx2::sampleRateList.size())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const double rate = kalyx2::sampleRateList.at(index);
    if (sameRate(rate, m_sampleRate))
        return;
    m_sampleRate = rate;
    // An atomic copy of the rate for readers that do not take m_mutex. Relaxed order gives them
    // the number itself but no promise about the other settings changed here.
    m_deviceRate.store(rate, std::memory_order_relaxed);
    for (auto& bank : m_iqNotchFilters)
        bank->setSampleRate(rate);
    for (unsigned int r = 0; r < m_modes.size(); ++r) {
        m_receivers[r]->setSampleRate(rate);
        // Forced because the mode has not changed, and setMode would otherwise return at once. It
        // applies the mode and the filter length from the spin box again after the new rate is
        // set. The loop runs over m_modes, so there must be a receiver for each entry.
        setMode(r, 0, m_modes[r], true);
    }
    const auto threshold = static_cast<unsigned long>(DspKalyx2::resamplerThreshold(m_sampleRate));
    m_soundCardResampler->setThreshold(threshold);
    m_audioServerResampler->setThreshold(threshold);
    // What is still buffered was sampled at the old rate and would play wrongly at the new one, so
    // both paths start empty.
    clearRx();
    clearTx();
}

void DspKalyx2::onDisconnect()
{
    QObject::disconnect(m_sampleRateConnection);
}

// Keeps the connection handle so that onDisconnect can cut just this link. Only later changes of
// the combo box arrive through it; the index already selected is not applied here.
void DspKalyx2::onConnect()
{
    m_sampleRateConnection = connect(cbSampleRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                                     &DspKalyx2::changedSampleRate, Qt::UniqueConnection);
}

// Reads the three time settings of one AGC speed. Speeds 1 to 5 index the widget table directly,
// so it needs at least six entries; any other speed falls back to entry 1. The result is always
// marked enabled, so switching the AGC off is left to the caller.
DspKalyx2::AGC_MODE::Param DspKalyx2::agcWidgetValues(quint32 speed) const
{
    const AgcWidgets& w = m_agcWidgets[speed >= 1 && speed <= 5 ? speed : 1];
    return AGC_MODE::Param{w.attack->value(), w.decay->value(), w.hang->value(), true};
}

// Selects a receiver's AGC speed; only channel 0 is accepted. Modes 1 to 5 take fresh values from
// the widgets. Any other mode switches the AGC off but keeps the last times: going from 3 to 0
// sends the times of speed 3 with enabled false.
void DspKalyx2::setAgcMode(unsigned int trx, unsigned int ch, unsigned int mode)
{
    if (!validReceiver(trx) || ch != 0)
        return;
    AGC_MODE& agc = m_agcModes[trx];
    if (agc.mode == mode)
        return;
    AGC_MODE::Param param = agc.param;
    if (mode >= 1 && mode <= 5) {
        param = agcWidgetValues(mode);
    } else {
        param.enabled = false;
    }
    agc.mode = mode;
    agc.param = param;
    m_receivers[trx]->setAgcParam(param.attack, param.decay, param.hang, param.enabled);
}

DspKalyx2::AGC_MODE DspKalyx2::agcMode(unsigned int trx) const
{
    return validReceiver(trx) ? m_agcModes[trx] : AGC_MODE{};
}

// Applies an edit of one speed's widgets to the receivers now using that speed. The others need
// nothing, because setAgcMode reads the widgets again when the speed is selected. All three values
// are read anew, so the number carried by the signal is not used.
void DspKalyx2::changedAgc(quint32 speed)
{
    const AGC_MODE::Param param = agcWidgetValues(speed);
    for (size_t r = 0; r < m_agcModes.size(); ++r) {
        if (m_agcModes[r].mode != speed)
            continue;
        m_agcModes[r].param = param;
        m_receivers[r]->setAgcParam(param.attack, param.decay, param.hang, true);
    }
}

// The number in each slot is both the index into m_agcWidgets and the mode value that setAgcMode
// stores, so these must change together.
void DspKalyx2::changedAgcLong(REAL) { changedAgc(1); }
void DspKalyx2::changedAgcSlow(REAL) { changedAgc(2); }
void DspKalyx2::changedAgcMed(REAL) { changedAgc(3); }
void DspKalyx2::changedAgcFast(REAL) { changedAgc(4); }
void DspKalyx2::changedAgcUser(REAL) { changedAgc(5); }

// One slot serves four spin boxes and tells them apart by sender(), so it works only when a signal
// calls it; from a plain call it finds no widget and does nothing. The new length goes to those of
// the first two receivers whose current mode belongs to that spin box.
void DspKalyx2::changedFilterTaps39kHz(int value)
{
    bool (*reaches)(Mode) = nullptr;
    const QObject* widget = sender();
    if (widget == sbDsp39kHzFilterTapsSSB)
        reaches = tapsReachSsb;
    else if (widget == sbDsp39kHzFilterTapsAM)
        reaches = tapsReachAm;
    else if (widget == sbDsp39kHzFilterTapsDIG)
        reaches = tapsReachDig;
    else if (widget == sbDsp39kHzFilterTapsCW)
        reaches = tapsReachCw;
    if (reaches == nullptr || value < 0)
        return;
    for (size_t r = 0; r < m_receivers.size() && r < 2; ++r) {
        if (reaches(m_receivers[r]->Mode()))
            m_receivers[r]->setBandFilterTaps(static_cast<unsigned>(value));
    }
}

// The frequency has to be stored before followBand runs, since currentBand works from
// m_ddsFrequencies.
void DspKalyx2::setDds(unsigned int trx, double freq)
{
    if (!validReceiver(trx))
        return;
    m_ddsFrequencies[trx] = freq;
    m_iqNotchFilters[trx]->setDds(freq);
    followBand(trx);
}

double DspKalyx2::dds(unsigned int trx) const
{
    return validReceiver(trx) ? m_ddsFrequencies[trx] : 0.0;
}

// Finds the band of the frequency the receiver is tuned to, which is the DDS centre plus the
// offset of channel 0: 14100000 with an offset of 25000 is looked up as 14125000. With no device
// functions, or outside all bands, the result is the largest size_t, which stands for no band.
size_t DspKalyx2::currentBand(size_t receiver) const
{
    if (receiver >= m_receivers.size() || !m_functions)
        return static_cast<size_t>(-1);
    const double offset = m_receivers[receiver]->downConverter(0);
    const int band = m_functions->getBandFromFreq(m_ddsFrequencies[receiver] + offset);
    return band < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(band);
}

void DspKalyx2::followBand(unsigned int trx)
{
    // A receiver that moves into another band takes that band's notch list
    // and band switch at once.
    const size_t band = currentBand(trx);
    // Notches are reloaded only when the band changes, not at each tuning step. Leaving all bands
    // is recorded too, so coming back into the same band loads its list again.
    if (band == m_bands[trx])
        return;
    m_bands[trx] = band;
    replayBand(trx);
}

// Loads the notch list of the recorded band from the bridge into the receiver's filter bank.
void DspKalyx2::replayBand(unsigned int trx)
{
    const size_t band = m_bands[trx];
    const RadioNotchFilterControlAbstract& notches = m_bridge.radioNotchFilter();
    // Also catches the "no band" value, as the largest size_t is never below the band count. The
    // bank then keeps the notches it had.
    if (band >= notches.bands())
        return;
    auto& bank = m_iqNotchFilters[trx];
    // The bridge and the bank may hold different numbers of notches; the smaller one keeps both
    // indexes in range.
    const size_t count = std::min(notches.filters(), notchCount);
    for (size_t id = 0; id < count; ++id) {
        const auto param = notches.param(band, id);
        bank->setEnable(id, std::get<0>(param));
        bank->setFrequency(id, std::get<1>(param));
        bank->setWidth(id, std::get<2>(param));
    }
    // The band switch comes last, so a bank that was off starts with the new notches already in
    // place.
    bank->setActive(notches.enableFilters(band));
}

// Sets a channel's offset from the DDS centre. Channel 1 is the second VFO and may lie outside the
// received span; channel 0 moves the tuned frequency and with it possibly the band.
void DspKalyx2::setDownConvert(unsigned int trx, unsigned int ch, double freq)
{
    if (!validReceiver(trx))
        return;
    if (ch == 1) {
        // The span is half the sample rate to either side, ends excluded: at a rate of 200000, an
        // offset of 99999 is in range and 100000 is not. Out of range, the channel is switched off
        // but its offset is still passed on below.
        const bool inRange = freq < 0.5 * m_sampleRate && freq > -0.5 * m_sampleRate;
        m_vfoBInRange[trx] = inRange;
        m_receivers[trx]->setEnableChannelB(m_vfoBEnable[trx] && m_vfoBInRange[trx]);
    }
    m_receivers[trx]->setDownConvert(ch, freq);
    // Must follow setDownConvert, because currentBand reads the offset back from the receiver.
    if (ch == 0)
        followBand(trx);
}

// Keeps the user's wish apart from whether the channel can be heard. Switched on while out of
// range, channel B stays off until setDownConvert brings it back into the span.
void DspKalyx2::setVfoBEnable(unsigned int trx, bool on)
{
    if (!validReceiver(trx) || on == m_vfoBEnable[trx])
        return;
    m_vfoBEnable[trx] = on;
    m_receivers[trx]->setEnableChannelB(m_vfoBEnable[trx] && m_vfoBInRange[trx]);
}

bool DspKalyx2::vfoBInRange(unsigned int trx) const
{
    return validReceiver(trx) && m_vfoBInRange[trx];
}

// Turns decibels into an amplitude factor: 0 gives 1.0 and -20 gives 0.1. Below -59 the factor is
// exactly zero, so the bottom of the scale is true silence rather than a very low level.
void DspKalyx2::setMainVolume(int dB)
{
    m_mixer->setVolume(dB >= -59 ? std::pow(10.0, dB / 20.0) : 0.0);
}

void DspKalyx2::setVolume(unsigned int trx, unsigned int ch, int dB)
{
    if (validReceiver(trx))
        m_receivers[trx]->setVolume(ch, dB);
}

void DspKalyx2::setBalance(unsigned int trx, unsigned int ch, int balance)
{
    if (validReceiver(trx))
        m_receivers[trx]->setBalance(ch, balance);
}

// A negative channel mutes the mixer, and so the whole output, instead of one channel. The
// receiver number must be valid even then.
void DspKalyx2::setMute(unsigned int trx, int ch, bool on)
{
    if (!validReceiver(trx))
        return;
    if (ch < 0)
        m_mixer->setMute(on);
    else
        m_receivers[trx]->setMute(static_cast<unsigned>(ch), on);
}

void DspKalyx2::setAgcGain(unsigned int trx, unsigned int ch, int gain)
{
    if (validReceiver(trx))
        m_receivers[trx]->setAgcGain(ch, gain);
}

// A negative receiver number turns into a huge unsigned one, which no receiver has, so the one
// check covers both ends.
void DspKalyx2::setEnableRxCTCSS(int trx, bool on)
{
    if (validReceiver(static_cast<unsigned>(trx)))
        m_receivers[static_cast<unsigned>(trx)]->setEnableCTCSS(on);
}

void DspKalyx2::setToneRxCTCSS(int trx, int tone)
{
    if (validReceiver(static_cast<unsigned>(trx)))
        m_receivers[static_cast<unsigned>(trx)]->setToneCTCSS(tone);
}

void DspKalyx2::setSqlEnable(unsigned int trx, unsigned int, bool on)
{
    if (!validReceiver(trx) || m_sqlEnable[trx] == on)
        return;
    m_sqlEnable[trx] = on;
    m_receivers[trx]->setSqlEnable(0, on);
}

// One squelch level is kept per receiver. The channel argument is ignored and the value goes to
// channel 0, as in setSqlEnable.
void DspKalyx2::setSqlValue(unsigned int trx, unsigned int, int level)
{
    if (!validReceiver(trx) || static_cast<double>(level) == m_sqlLevels[trx])
        return;
    m_sqlLevels[trx] = level;
    m_receivers[trx]->setSqlValue(0, level);
}

bool DspKalyx2::sqlEnable(unsigned int trx) const
{
    return validReceiver(trx) && m_sqlEnable[trx];
}

double DspKalyx2::sqlLevel(unsigned int trx) const
{
    return validReceiver(trx) ? m_sqlLevels[trx] : 0.0;
}

void DspKalyx2::setEqualizerEnable(unsigned int trx, bool on)
{
    if (!validReceiver(trx) || m_eqEnable[trx] == on)
        return;
    m_eqEnable[trx] = on;
    m_receivers[trx]->setEqualizerEnable(on);
}

// An empty list is ignored and leaves the former gains in force. The gains are stored and passed
// on even while the equalizer is off.
void DspKalyx2::setEqualizerGains(unsigned int trx, const std::vector<int>& gains)
{
    if (!validReceiver(trx) || trx >= m_eqGains.size() || gains.empty() || gains == m_eqGains[trx])
        return;
    m_eqGains[trx] = gains;
    m_receivers[trx]->setEqualizerGains(gains);
}

void DspKalyx2::setWfmStereo(unsigned int trx, bool on)
{
    if (validReceiver(trx))
        m_receivers[trx]->setWfmStereo(on);
}

void DspKalyx2::setMultiRx(bool on)
{
    for (auto& receiver : m_receivers)
        receiver->setMultiRX(on);
}

void DspKalyx2::setCwPitch(unsigned int receiver, double hz)
{
    if (validReceiver(receiver))
        m_receivers[receiver]->setCwPitch(hz);
}

void DspKalyx2::setRit(uint receiver, uint channel, REAL value)
{
    if (validReceiver(receiver))
        m_receivers[receiver]->setRit(channel, value);
}

// The engine keeps its own copy of this switch and of those for NR and ANF, and reaches the
// receiver only when the state changes.
void DspKalyx2::setBin(uint receiver, bool state)
{
    if (!validReceiver(receiver) || m_binEnable[receiver] == state)
        return;
    m_binEnable[receiver] = state;
    m_receivers[receiver]->setEnableBIN(state);
}

void DspKalyx2::setNr(uint receiver, bool state)
{
    if (!validReceiver(receiver) || m_nrEnable[receiver] == state)
        return;
    m_nrEnable[receiver] = state;
    m_receivers[receiver]->setEnableNr(state);
}

void DspKalyx2::setAnf(uint receiver, bool state)
{
    if (!validReceiver(receiver) || m_anfEnable[receiver] == state)
        return;
    m_anfEnable[receiver] = state;
    m_receivers[receiver]->setEnableAnf(state);
}

void DspKalyx2::setApf(uint receiver, bool state)
{
    if (validReceiver(receiver))
        m_receivers[receiver]->setEnableApf(state);
}

void DspKalyx2::setDse(uint receiver, bool state)
{
    if (validReceiver(receiver))
        m_receivers[receiver]->setEnableDse(state);
}

// Read back from the receiver's own settings, since setApf and setDse keep no copy in the engine.
bool DspKalyx2::apf(unsigned int trx) const
{
    return validReceiver(trx) && m_receivers[trx]->settings().apfEnable;
}

bool DspKalyx2::dse(unsigned int trx) const
{
    return validReceiver(trx) && m_receivers[trx]->settings().dseEnable;
}

// The noise blankers are separate objects, one for each receiver number, so this setting goes to
// them and not to the receiver.
void DspKalyx2::setNb1(uint receiver, bool state)
{
    if (validReceiver(receiver))
        m_noiseBlankers[receiver]->onNb1(state);
}

void DspKalyx2::setNb2(uint receiver, bool state)
{
    if (validReceiver(receiver))
        m_noiseBlankers[receiver]->onNb2(state);
}

DspKalyx2::Lms DspKalyx2::nrParams(unsigned int trx) const
{
    return validReceiver(trx) ? m_nrParams[trx] : Lms{};
}

DspKalyx2::Lms DspKalyx2::anfParams(unsigned int trx) const
{
    return validReceiver(trx) ? m_anfParams[trx] : Lms{};
}

void DspKalyx2::setIqServer(IqServerAbstract* server)
{
    m_iqServer = server;
}

// A null server is allowed: it is stored and handed to the receivers, and setRxTxMode checks for
// it before use. A real server learns the engine's internal rate before any receiver is given the
// pointer. Nothing here deletes the former server.
void DspKalyx2::setAudioServer(AudioServerAbstract* server)
{
    m_audioServer = server;
    if (server)
        server->setSrcSampleRate(internalRate);
    for (auto& receiver : m_receivers)
        receiver->setAudioServer(server);
}

void DspKalyx2::setSensors(SensorsAbstract* sensors)
{
    m_sensors = sensors;
    for (auto& receiver : m_receivers)
        receiver->setSensors(sensors);
}

float DspKalyx2::audioServerVoxThreshold() const
{
    return m_audioServerNotifyer->voxThreshold();
}

// --- radio notch filters ----------------------------------------------------------

void DspKalyx2::onRnfEnabled(size_t band, bool state)
{
    // The band is worked out from the present tuning. Receivers in another band are skipped, as
    // replayBand reads this switch from the bridge when they enter the band. The first two
    // receivers are served.
    for (unsigned int r = 0; r < m_iqNotchFilters.size() && r < 2; ++r) {
        if (band == currentBand(r))
            m_iqNotchFilters[r]->setActive(state);
    }
}

// Passes one changed notch to the receivers tuned to its band. Ids at or above notchCount have no
// filter in the bank and are dropped.
void DspKalyx2::onRnfParam(size_t band, size_t id, bool enable, double freq, double width)
{
    if (id >= notchCount)
        return;
    for (unsigned int r = 0; r < m_iqNotchFilters.size() && r < 2; ++r) {
        if (band != currentBand(r))
            continue;
        // One lock per step, so the receive path may run a block between them.
        m_iqNotchFilters[r]->setEnable(id, enable);
        m_iqNotchFilters[r]->setFrequency(id, freq);
        m_iqNotchFilters[r]->setWidth(id, width);
    }
}

// --- transmit settings ------------------------------------------------------------

void DspKalyx2::emitTxFilterBand(bool (*inModes)(Mode))
{
    for (unsigned int r = 0; r < m_receivers.size() && r < 2; ++r) {
        const Mode m = m_receivers[r]->Mode();
        if (!inModes(m))
            continue;
        switch (m) {
        case DeviceFunctionsAbstract::LSB:
            // The lower sideband lies below the carrier, so the edges change sign and swap places
            // to keep the smaller first: 100 and 2900 become -2900 and -100. DIGL does the same.
            emit sTxFilterBand(r, static_cast<int>(-m_txSsbHigh), static_cast<int>(-m_txSsbLow));
            break;
        case DeviceFunctionsAbstract::USB:
            emit sTxFilterBand(r, static_cast<int>(m_txSsbLow), static_cast<int>(m_txSsbHigh));
            break;
        case DeviceFunctionsAbstract::DIGL:
            emit sTxFilterBand(r, static_cast<int>(-m_txDiglHigh), static_cast<int>(-m_txDiglLow));
            break;
        case DeviceFunctionsAbstract::DIGU:
            emit sTxFilterBand(r, static_cast<int>(m_txDiguLow), static_cast<int>(m_txDiguHigh));
            break;
        default:
            // Reached for AM, SAM and DSB with the tests passed in here. The bandwidth counts to
            // each side of the carrier, so 3000 gives -3000 to 3000.
            emit sTxFilterBand(r, static_cast<int>(-m_txAmBandwidth), static_cast<int>(m_txAmBandwidth));
            break;
        }
    }
}

// Ignores the value in the signal and reads both edges, so the one slot can serve either spin box.
// If neither edge differs from the stored pair, the filter is not set again.
void DspKalyx2::changedFilterTxSsb(int)
{
    const double low = sbDspTxSsbFreqLow->value();
    const double high = sbDspTxSsbFreqHigh->value();
    if (low == m_txSsbLow && high == m_txSsbHigh)
        return;
    m_txSsbLow = low;
    m_txSsbHigh = high;
    m_transmitter->setBandwidthSSB(m_txSsbLow, m_txSsbHigh);
    emitTxFilterBand(isSsb);
}

void DspKalyx2::changedFilterTxDigl(int)
{
    m_txDiglLow = sbDspTxDiglFreqLow->value();
    m_txDiglHigh = sbDspTxDiglFreqHigh->value();
    m_transmitter->setBandwidthDIGL(m_txDiglLow, m_txDiglHigh);
    emitTxFilterBand(isDigl);
}

void DspKalyx2::changedFilterTxDigu(int)
{
    m_txDiguLow = sbDspTxDiguFreqLow->value();
    m_txDiguHigh = sbDspTxDiguFreqHigh->value();
    m_transmitter->setBandwidthDIGU(m_txDiguLow, m_txDiguHigh);
    emitTxFilterBand(isDigu);
}

// The bandwidth is stored before the signal goes out, because emitTxFilterBand reads
// m_txAmBandwidth.
void DspKalyx2::changedFilterTxAm(int)
{
    const double band = sbDspTxAmDsbFreqBand->value();
    if (band == m_txAmBandwidth)
        return;
    m_txAmBandwidth = band;
    m_transmitter->setBandwidthAM(m_txAmBandwidth);
    emitTxFilterBand(isAmBand);
}

void DspKalyx2::changedFilterTxNfm(int)
{
    m_txNfmBandwidth = sbDspTxNfmFreqBand->value();
    m_transmitter->setBandwidthNFM(m_txNfmBandwidth);
}

void DspKalyx2::changedNfmTxDiviation(int)
{
    m_nfmDeviation = sbDspTxNfmFreqDiviation->value();
    m_transmitter->setDiviationNFM(m_nfmDeviation);
}

// Relies on sender() like changedFilterTaps39kHz, so a call not made by one of these three spin
// boxes has no effect.
void DspKalyx2::changedTxFilterTaps(int value)
{
    const QObject* widget = sender();
    if (widget == sbDspTxFilterTapsSSB)
        m_transmitter->setFilterTapsSSB(value);
    else if (widget == sbDspTxFilterTapsAM)
        m_transmitter->setFilterTapsAM(value);
    else if (widget == sbDspTxFilterTapsDIG)
        m_transmitter->setFilterTapsDIG(value);
}

// Decibels to amplitude factor: 0 gives 1.0 and -20 gives 0.1. Unlike setMainVolume there is no
// point at which it becomes zero.
void DspKalyx2::changedTxVoiceVolume(int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_txVoiceGain = std::pow(10.0, value / 20.0);
}

// Speech-chain forwarders: the engine keeps the value and hands it to the
// transmitter under its lock.
#define KALYX2_TX_SETTING(slot, type, field, call, cast)                                            \
    void DspKalyx2::slot(type value)                                                                \
    {                                                                                               \
        m_txChain.field = value;                                                                    \
        m_transmitter->call(static_cast<cast>(value));                                              \
    }
// The form for settings with several bands or filters. The count must not exceed the length of the
// field's array in m_txChain; an index at or above it is not stored.
#define KALYX2_TX_INDEXED(slot, type, field, count, call, cast)                                     \
    void DspKalyx2::slot(uint index, type value)                                                    \
    {                                                                                               \
        if (index < count)                                                                          \
            m_txChain.field[index] = value;                                                         \
        m_transmitter->call(index, static_cast<cast>(value));                                       \
    }

// Each line expands to a whole method, so none ends in a semicolon. The second argument is the
// type the slot takes, the last the type the transmitter is given: setTxCompAttack takes a uint,
// stores it in compAttack and passes it on as a double.
KALYX2_TX_SETTING(setTxDcBlockEnable, bool, dcBlockEnable, setDcBlockEnable, bool)
KALYX2_TX_SETTING(setTxDcBlockTau, uint, dcBlockTau, setDcBlockTau, double)
KALYX2_TX_SETTING(setTxNoiseGateEnable, bool, noiseGateEnable, setNoiseGateEnable, bool)
KALYX2_TX_SETTING(setTxNoiseGateRatio, double, noiseGateRatio, setNoiseGateRatio, double)
KALYX2_TX_SETTING(setTxNoiseGateThreshold, int, noiseGateThreshold, setNoiseGateThreshold, double)
KALYX2_TX_SETTING(setTxNoiseGateAttack, uint, noiseGateAttack, setNoiseGateAttack, double)
KALYX2_TX_SETTING(setTxNoiseGateRelease, uint, noiseGateRelease, setNoiseGateRelease, double)
KALYX2_TX_SETTING(setTxCompEnable, bool, compEnable, setCompEnable, bool)
KALYX2_TX_SETTING(setTxCompRatio, double, compRatio, setCompRatio, double)
KALYX2_TX_SETTING(setTxCompThreshold, int, compThreshold, setCompThreshold, double)
KALYX2_TX_SETTING(setTxCompAttack, uint, compAttack, setCompAttack, double)
KALYX2_TX_SETTING(setTxCompRelease, uint, compRelease, setCompRelease, double)
KALYX2_TX_SETTING(setTxCompType, uint, compType, setCompType, unsigned)
KALYX2_TX_SETTING(setTxCompKnee, uint, compKnee, setCompKnee, double)
KALYX2_TX_SETTING(setTxAgcEnable2, bool, agcEnable, setAgcEnable2, bool)
KALYX2_TX_SETTING(setTxAgcAttack, double, agcAttack, setAgcAttack, double)
KALYX2_TX_SETTING(setTxAgcRelease, uint, agcRelease, setAgcRelease, double)
KALYX2_TX_SETTING(setTxAgcHangTime, uint, agcHangTime, setAgcHangTime, double)
KALYX2_TX_SETTING(setTxAgcMaxAmplitude, int, agcMaxAmplitude, setAgcMaxAmplitude, double)
KALYX2_TX_SETTING(setTxLimiterEnable, bool, limiterEnable, setLimiterEnable, bool)
KALYX2_TX_SETTING(setTxLimiterAttack, double, limiterAttack, setLimiterAttack, double)
KALYX2_TX_SETTING(setTxLimiterRelease, uint, limiterRelease, setLimiterRelease, double)
KALYX2_TX_SETTING(setTxLimiterHangTime, uint, limiterHangTime, setLimiterHangTime, double)
KALYX2_TX_SETTING(setTxLimiterInputBoost, int, limiterInputBoost, setLimiterInputBoost, double)
KALYX2_TX_SETTING(setTxLimiterMaxAmplitude, int, limiterMaxAmplitude, setLimiterMaxAmplitude, double)
KALYX2_TX_SETTING(setTxClipperEnable, bool, clipperEnable, setClipperEnable, bool)
KALYX2_TX_SETTING(setTxClipperType, uint, clipperType, setClipperType, unsigned)
KALYX2_TX_SETTING(setTxClipperKnee, double, clipperKnee, setClipperKnee, double)
KALYX2_TX_SETTING(setTxClipperThreshold, int, clipperThreshold, setClipperThreshold, double)
KALYX2_TX_SETTING(setTxClipperOutGain, double, clipperOutGain, setClipperOutGain, double)
KALYX2_TX_INDEXED(onTxFilterEnable, bool, filterEnable, 5u, setFilterEnable, bool)
KALYX2_TX_INDEXED(onTxFilterType, uint, filterType, 5u, setFilterType, unsigned)
KALYX2_TX_INDEXED(onTxFilterFreq, double, filterFreq, 5u, setFilterFreq, double)
KALYX2_TX_INDEXED(onTxFilterQuality, double, filterQuality, 5u, setFilterQuality, double)
KALYX2_TX_INDEXED(onTxFilterGain, double, filterGain, 5u, setFilterGain, double)
KALYX2_TX_SETTING(onTxEqualizerEnable, bool, equalizerEnable, onEqualizerEnable, bool)
KALYX2_TX_SETTING(onTxEqualizerGain, double, equalizerGain, onEqualizerGain, double)
KALYX2_TX_INDEXED(onTxEqualizerBandGain, double, equalizerBandGain, 10u, onEqualizerBandGain, double)
KALYX2_TX_INDEXED(onTxEqualizerBandFreq, double, equalizerBandFreq, 10u, onEqualizerBandFreq, double)
KALYX2_TX_INDEXED(onTxEqualizerBandQuality, double, equalizerBandQuality, 10u, onEqualizerBandQuality, double)
KALYX2_TX_SETTING(onTxRotatorEnable, bool, rotatorEnable, onRotatorEnable, bool)
KALYX2_TX_SETTING(onTxRotatorTaps, int, rotatorTaps, onRotatorTaps, int)
KALYX2_TX_SETTING(onTxRotatorFreq, int, rotatorFreq, onRotatorFreq, int)
KALYX2_TX_SETTING(setTxPreProcEnable, bool, preProcEnable, setPreProcEnable, bool)
KALYX2_TX_SETTING(setTxPreProcAttack, int, preProcAttack, setPreProcAttack, int)
KALYX2_TX_SETTING(setTxPreProcRelease, int, preProcRelease, setPreProcRelease, int)
KALYX2_TX_SETTING(setTxPreProcBoost, int, preProcBoost, setPreProcBoost, int)
KALYX2_TX_SETTING(setTxPreProcMode, int, preProcMode, setPreProcMode, int)
KALYX2_TX_SETTING(onTxReverbEnable, bool, reverbEnable, onReverbEnable, bool)
KALYX2_TX_SETTING(onTxReverbMix, double, reverbMix, onReverbMix, double)
KALYX2_TX_SETTING(onTxReverbPreDelay, double, reverbPreDelay, onReverbPreDelay, double)
KALYX2_TX_SETTING(onTxReverbEarlyMix, double, reverbEarlyMix, onReverbEarlyMix, double)
KALYX2_TX_SETTING(onTxReverbRoomSize, double, reverbRoomSize, onReverbRoomSize, double)
KALYX2_TX_SETTING(onTxReverbDensity, double, reverbDensity, onReverbDensity, double)
KALYX2_TX_SETTING(onTxReverbFreqBand, double, reverbFreqBand, onReverbFreqBand, double)
KALYX2_TX_SETTING(onTxReverbFreqDump, double, reverbFreqDump, onReverbFreqDump, double)
KALYX2_TX_SETTING(onTxReverbDecay, double, reverbDecay, onReverbDecay, double)
KALYX2_TX_SETTING(onTxReverbGain, double, reverbGain, onReverbGain, double)

#undef KALYX2_TX_SETTING
#undef KALYX2_TX_INDEXED

DspKalyx2::TxChainSettings DspKalyx2::txChainSettings() const
{
    // Returns a copy, so the caller holds a snapshot that later setting changes do not touch.
    return m_txChain;
}

void DspKalyx2::setMicAgcGain(int gain)
{
    m_txChain.agcGain = gain;
    m_transmitter->setAgcGain(static_cast<double>(gain));
}

// There is one transmitter, so the receiver number is ignored and the setting holds for whichever
// receiver transmits.
void DspKalyx2::setBurstToneEnable(unsigned int, bool on)
{
    m_txChain.burstToneEnable = on;
    m_transmitter->setBurstToneEnable(on);
}

void DspKalyx2::setBurstToneFreq(unsigned int, double hz)
{
    m_txChain.burstToneFreq = hz;
    m_transmitter->setBurstToneFreq(hz);
}

// The receiver number is only checked, not stored. The tone switch belongs to the single
// transmitter, so the last call wins whichever receiver it names.
void DspKalyx2::setEnableTxCTCSS(int trx, bool on)
{
    if (!validReceiver(static_cast<unsigned>(trx)))
        return;
    m_txChain.ctcssEnable = on;
    m_transmitter->setEnableCTCSS(on);
}

void DspKalyx2::setToneTxCTCSS(int trx, int tone)
{
    if (!validReceiver(static_cast<unsigned>(trx)))
        return;
    m_txChain.ctcssTone = tone;
    m_transmitter->setToneCTCSS(tone);
}

// The level is kept within 10 to 100, so 5 becomes 10 and 150 becomes 100; the stored value is the
// limited one.
void DspKalyx2::setLevelCTCSS(int level)
{
    m_ctcssLevel = std::clamp(level, 10, 100);
    m_transmitter->setLevelCTCSS(m_ctcssLevel);
}

void DspKalyx2::setToneEnable(bool state)
{
    m_tone->setEnable(state);
}

void DspKalyx2::setTone2Enable(bool state)
{
    m_tone->setEnableTone2(state);
}

void DspKalyx2::setTone1Freq(int value)
{
    m_tone->setFreq1(static_cast<double>(value));
}

void DspKalyx2::setTone2Freq(int value)
{
    m_tone->setFreq2(static_cast<double>(value));
}

// Selects the microphone, limited to 0 to 2, so an index of 7 selects 2. Choosing 2 also resets
// the PC microphone object, while m_mutex is still held.
void DspKalyx2::setMicID(uint index)
{
    if (index == m_micId)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int id = std::clamp(static_cast<int>(index), 0, 2);
    m_micId = static_cast<uint32_t>(id);
    if (id == 2)
        MicrophoneKalyx2::instance()->reset();
}

uint DspKalyx2::micID() const
{
    return m_micId;
}

// Keeps one bit per receiver, so receiver 2 is the bit with value 4. Numbers from 32 up are turned
// down, because shifting a 32-bit value that far is undefined.
void DspKalyx2::setTxOnliMic(unsigned int trx, bool on)
{
    if (!validReceiver(trx) || trx >= 32)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (on)
        m_txOnlyMic |= 1u << trx;
    else
        m_txOnlyMic &= ~(1u << trx);
}

// The transmit spectra are cleared with the change, so that traces of the former signal do not
// linger beside the new one. clearSpectrum takes no engine lock and can run under this one.
void DspKalyx2::setTxToneMode(bool state)
{
    if (state == m_txToneMode)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_txToneMode = state;
    clearSpectrum(true);
}

void DspKalyx2::setRxToTxDelay(int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative delay is no delay: taken unsigned it would silence every
    // transmission.
    value = std::max(value, 0);
    m_rxToTxDelayMs = static_cast<uint64_t>(value);
    // Milliseconds times samples per second over 1000, rounded to the nearest sample. At a rate of
    // 48000, for example, 20 ms would be 960 samples.
    m_rxToTxDelaySamples = qRound64(value * internalRate / 1000.0);
}

// Receivers, transmitter and heterodyne must agree on the offset, so they all change under one
// hold of m_mutex. The heterodyne shifts the opposite way: an offset of 1500 gives it -1500.
void DspKalyx2::changedDiglOffset(int hz)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& receiver : m_receivers)
        receiver->setDiglOffset(hz);
    m_transmitter->changedDiglOffset(hz);
    m_diglOffset = hz;
    m_diglHeterodyne->setShift(-static_cast<double>(hz), internalRate);
}

void DspKalyx2::changedDiguOffset(int hz)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& receiver : m_receivers)
        receiver->setDiguOffset(hz);
    m_transmitter->changedDiguOffset(hz);
    m_diguOffset = hz;
    m_diguHeterodyne->setShift(-static_cast<double>(hz), internalRate);
}

// Gives read access to the step of one heterodyne by number; an unknown number gives 0.0.
double DspKalyx2::heterodyneStep(int which) const
{
    switch (which) {
    case 0: return m_tuneHeterodyne->step;
    case 1: return m_diglHeterodyne->step;
    case 2: return m_diguHeterodyne->step;
    case 3: return m_cwLsbHeterodyne->step;
    case 4: return m_cwUsbHeterodyne->step;
    default: return 0.0;
    }
}

// The vector of shared pointers is copied, so the engine keeps the recorders alive until another
// list replaces it.
void DspKalyx2::setVoices(const std::vector<std::shared_ptr<voiceRecorder>>& voices)
{
    m_voices = voices;
}

// Returns true only when the zone really changed, so the caller can skip further work on a
// repeated value.
bool DspKalyx2::setZone(int value)
{
    if (value == m_zone)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_zone = value;
    return true;
}

// The monitor decides whether CW transmit spectra are sent, so each one is looked at again after
// the flag changes. updateTxSpectrumSend does not lock, which lets it run under m_mutex.
void DspKalyx2::setMonitorEnable(bool state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitorEnable = state;
    for (unsigned int i = 0; i < m_txSpectra.size(); ++i)
        updateTxSpectrumSend(i);
}

void DspKalyx2::setMonitorVoiceEnable(bool state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitorVoiceEnable = state;
}

void DspKalyx2::setMonitorValue(REAL value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitorValue = value;
}

// --- spectrum settings --------------------------------------------------------------

void DspKalyx2::setSpectrumSize(unsigned int size)
{
    // A size that is not a power of two from 16 to 16384 is ignored and the present one stays. The
    // band scope is not set up again here, so its size does not follow this setting.
    if (static_cast<int>(size) == m_fftSize || !isPowerOfTwoSize(size))
        return;
    m_fftSize = static_cast<int>(size);
    for (auto& spectrum : m_rxSpectra)
        spectrum->init(m_fftSize, Window::BLACKMAN_NUTTALL);
    for (auto& spectrum : m_txSpectra)
        spectrum->init(m_fftSize, Window::BLACKMAN_NUTTALL);
}

void DspKalyx2::setSpectrumAveragingType(unsigned int type)
{
    if (static_cast<int>(type) == m_averSpectrType)
        return;
    m_averSpectrType = static_cast<int>(type);
    for (auto& spectrum : m_rxSpectra)
        spectrum->setAverSpectrType(m_averSpectrType);
    for (auto& spectrum : m_txSpectra)
        spectrum->setAverSpectrType(m_averSpectrType);
}

void DspKalyx2::setSpectrumAveraging(unsigned int count)
{
    if (static_cast<int>(count) == m_averSpectrNum)
        return;
    m_averSpectrNum = static_cast<int>(count);
    for (auto& spectrum : m_rxSpectra)
        spectrum->setAverSpectrNum(m_averSpectrNum);
    for (auto& spectrum : m_txSpectra)
        spectrum->setAverSpectrNum(m_averSpectrNum);
}

// The band scope follows this interval too, unlike the size and averaging settings, which reach
// only the receive and transmit spectra.
void DspKalyx2::setSpectrumUpdateTime(unsigned int ms)
{
    if (static_cast<int>(ms) == m_spectrumUpdateTime)
        return;
    m_spectrumUpdateTime = static_cast<int>(ms);
    for (auto& spectrum : m_rxSpectra)
        spectrum->setUpdateInterval(m_spectrumUpdateTime);
    for (auto& spectrum : m_txSpectra)
        spectrum->setUpdateInterval(m_spectrumUpdateTime);
    m_bandScopeSpectrum->setUpdateInterval(m_spectrumUpdateTime);
}

// Written straight into the spectra's field without a check for change; the band scope is left
// out.
void DspKalyx2::setHideSpectrumSlopes(bool on)
{
    m_hideSlopes = on;
    for (auto& spectrum : m_rxSpectra)
        spectrum->hideSlopes = on;
    for (auto& spectrum : m_txSpectra)
        spectrum->hideSlopes = on;
}

// Reaches the receive and transmit spectra and the band scope alike, so all waterfalls are
// filtered the same way.
void DspKalyx2::setWaterfallFilter(bool state)
{
    m_waterfallFilter = state;
    for (auto& spectrum : m_rxSpectra)
        spectrum->setEnableKeyClickFilter(state);
    for (auto& spectrum : m_txSpectra)
        spectrum->setEnableKeyClickFilter(state);
    m_bandScopeSpectrum->setEnableKeyClickFilter(state);
}

// Controls only whether the band scope's result is sent; its interval and filter settings are kept
// while it is off.
void DspKalyx2::setBandscopeEnable(bool on)
{
    m_bandscopeEnable = on;
    m_bandScopeSpectrum->setSendSpectrum(on);
}
