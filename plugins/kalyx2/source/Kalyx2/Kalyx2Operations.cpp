// The device operations of the root object: each one routes the host's
// request to the part of the object graph that owns the matter.

#include "Kalyx2/Kalyx2.h"

#include "BridgeAbstract.h"
#include "Control/Control/ControlKalyx2.h"
#include "Control/MonControl/MonControl.h"
#include "Control/TrxControl.h"
#include "Control/TrxEnableControl.h"
#include "DeviceManagerAbstract.h"
#include "DeviceMessage.h"
#include "Dsp/DspKalyx2.h"
#include "Dsp/MicrophoneKalyx2.h"
#include "Dsp/voiceRecorder.h"
#include "FunctionsKalyx2.h"
#include "IQFile.h"
#include "Kalyx2Rates.h"
#include "Options/Options.h"
#include "RadioNotchFilterControlAbstract.h"
#include "SensorsAbstract.h"
#include "StendAbstract.h"
#include "dialogs/Kalyx2Searcher.h"
#include "dialogs/SearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QSpinBox>

#include <spdlog/spdlog.h>

#include <QTimer>

#include <chrono>
#include <cmath>
#include <mutex>

namespace {

using Mode = DeviceFunctionsAbstract::Mode;

// Band-scope zone 1 above this receiver frequency, Hz.
constexpr double bandScopeZoneEdge = 8e7;
// A stream lost again this soon after a power-on that followed a loss is
// not powered on once more.
constexpr int lossRetrySpacingMs = 30000;
// How long after a loss a stream that has not answered since the power-on
// is waited for, and how often it is powered on again meanwhile.
constexpr int lossReturnBoundMs = 10000;
constexpr int lossReturnPollMs = 1000;
// A stream that answered this long after a power-on has come back.
constexpr int streamReturnedMs = 1000;
// A power-on after a loss that the radio does not answer (a link still
// down) is tried again this often, for this long after the loss.
constexpr int lossPowerOnRetryMs = 3000;
constexpr int lossPowerOnBoundMs = 60000;

qint64 steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int magnitude(double value)
{
    return static_cast<int>(std::fabs(value));
}

} // namespace

// --- lifecycle ---------------------------------------------------------

bool Kalyx2::open()
{
    m_control->Open(true);
    if (m_control->isOpened())
        return true;
    DeviceMessage::warning(messageParent(), tr("Failed to open Kalyx2!"));
    return false;
}

void Kalyx2::close()
{
    m_lossRetryPending = false;
    MicrophoneKalyx2::instance()->setStart(false);
    if (m_control->isStarted())
        stop();
    m_control->Open(false);
}

bool Kalyx2::start()
{
    if (!m_control || !m_control->isOpened())
        return false;
    m_trxEnableControl->emitStates();
    m_control->Start(true);
    // A start that failed has closed the device and told the host.
    if (!m_control->isStarted())
        return false;
    m_dsp->Start(true);
    m_dsp->setTxToneMode(false);
    m_dsp->setRxTxMode(false, false);
    emit moxEnable(0, false);
    emit moxEnable(1, false);
    emit fanEnable(m_chbTermostat && m_chbTermostat->isChecked());
    announceTxFilter();

    RadioNotchFilterControlAbstract& notches = m_bridge->radioNotchFilter();
    for (size_t band = 0; band < notches.bands(); ++band) {
        for (size_t filter = 0; filter < notches.filters(); ++filter) {
            const auto param = notches.param(band, filter);
            m_dsp->onRnfParam(band, filter, std::get<0>(param), std::get<1>(param), std::get<2>(param));
        }
    }
    for (size_t band = 0; band < notches.bands(); ++band)
        m_dsp->onRnfEnabled(band, notches.enableFilters(band));

    MicrophoneKalyx2::instance()->setStart(true);
    m_trxControl->setStart(true);
    return m_control->isStarted();
}

void Kalyx2::stop()
{
    m_lossRetryPending = false;
    // What is on the air ends first, told to the radio while its link is
    // open and reported to the host as every return is.
    if (m_trxControl)
        m_trxControl->releaseAll();
    m_dsp->Start(false);
    for (const auto& voice : m_voices)
        voice->Stop();
    MicrophoneKalyx2::instance()->setStart(false);
    m_control->Start(false);
    m_trxControl->setStart(false);
}

void Kalyx2::closedByControl()
{
    // A controller that is still started (a protective stop) sends its stop
    // here; one whose link is gone only drops its flags.
    const bool retry = m_lossRetryPending;
    stop();
    m_control->Open(false);
    // A power-on after a loss that failed: that attempt decides what
    // follows (the host's power stays on while it is tried again).
    if (m_lossAttempt) {
        m_lossRetryPending = retry;
        m_lostSilenceMs = -1;
        return;
    }
    const int silentMs = m_lostSilenceMs;
    const bool cameBack = m_lostRanMs >= streamReturnedMs;
    m_lostSilenceMs = -1;
    if (silentMs >= 0) {
        // A lost stream (a link that dropped out, a loaded machine) is
        // powered on once more, unless the last such attempt was recent:
        // the host's power stays on meanwhile. The radio may still be
        // silent at that power-on (a longer stall, a radio that restarts):
        // a stream that did not come back (a stray packet is no return) is
        // no failed attempt until the bound since the first loss has
        // passed; meanwhile it is powered on again a second apart.
        const qint64 now = steadyNowMs();
        if (!cameBack && m_lossFirstMs >= 0 && now - m_lossFirstMs < lossReturnBoundMs) {
            qWarning("Kalyx2: the stream is still silent after the power-on that followed its loss: powering on "
                     "again in %d ms",
                     lossReturnPollMs);
            m_lossRetryPending = true;
            QTimer::singleShot(lossReturnPollMs, this, [this, silentMs] { powerOnAfterLoss(silentMs, true); });
            return;
        }
        if (m_lastLossRetryMs < 0 || now - m_lastLossRetryMs > lossRetrySpacingMs) {
            m_lastLossRetryMs = now;
            m_lossFirstMs = now;
            m_lossRetryPending = true;
            m_lossAttemptsTold = false;
            QTimer::singleShot(0, this, [this, silentMs] { powerOnAfterLoss(silentMs, false); });
            return;
        }
        m_lossFirstMs = -1;
        qWarning("Kalyx2: the stream was lost again within %d s of the last power-on after a loss: not powered "
                 "on again",
                 lossRetrySpacingMs / 1000);
        emit devClosed();
        // The radio may still transmit: it is told until it answers.
        if (m_control->closedWhileKeyed())
            m_control->holdTransmitOffWhileOff();
        DeviceMessage::warning(messageParent(),
                               tr("The Kalyx2 stream stopped for %1 ms, and the radio was switched off.\n"
                                  "It was lost the same way shortly before, so it was not powered on again.")
                                   .arg(silentMs));
        return;
    }
    emit devClosed();
}

void Kalyx2::powerOnAfterLoss(int silentMs, bool again)
{
    // The host switched the device off meanwhile: nothing to do.
    if (!m_lossRetryPending)
        return;
    qWarning("Kalyx2: powering on again after the stream was silent for %d ms", silentMs);
    bool started = false;
    // The attempt keeps the host's power on when it fails; a power-off
    // meanwhile (stop() or close()) clears m_lossRetryPending and ends it.
    // Nothing keys the radio now (the loss released every source); the
    // start tells a radio that kept transmitting through the loss first.
    m_lossAttempt = true;
    m_control->setQuietStart(true);
    const bool opened = open();
    if (opened)
        started = start();
    m_control->setQuietStart(false);
    m_lossAttempt = false;
    // The transmit permission as the radio's frequencies give it: a start
    // leaves MOX disabled until the next tuning, and none may come.
    if (started) {
        m_lossRetryPending = false;
        m_trxEnableControl->emitStates();
    }
    qWarning("Kalyx2: the power-on after the lost stream %s", started ? "succeeded" : "failed");
    if (!started && !m_lossRetryPending) {
        qWarning("Kalyx2: the power was switched off while the radio was powered on again after a loss");
        return;
    }
    // A radio that does not answer yet (its link still down) is tried again
    // a few seconds apart for a bounded time; the user is told once, and
    // the power button ends it.
    const qint64 sinceLoss = m_lossFirstMs >= 0 ? steadyNowMs() - m_lossFirstMs : lossPowerOnBoundMs;
    if (!started && opened && sinceLoss < lossPowerOnBoundMs) {
        // Until the next attempt the command link stays open with "transmit
        // off" on it, sent until the radio answers: a radio that kept
        // transmitting through the loss hears it as soon as its link is
        // back, not at the next attempt.
        m_control->Open(true);
        m_control->sendTransmitOff();
        qWarning("Kalyx2: the radio does not answer %lld ms after the loss: powering on again in %d ms",
                 qlonglong(sinceLoss), lossPowerOnRetryMs);
        QTimer::singleShot(lossPowerOnRetryMs, this, [this, silentMs] { powerOnAfterLoss(silentMs, true); });
        if (!m_lossAttemptsTold) {
            m_lossAttemptsTold = true;
            DeviceMessage::warning(messageParent(),
                                   tr("The Kalyx2 stream stopped for %1 ms, and the radio does not answer.\n"
                                      "It is powered on again every %2 s for %3 s; switching the power off "
                                      "ends that.")
                                       .arg(silentMs)
                                       .arg(lossPowerOnRetryMs / 1000)
                                       .arg(lossPowerOnBoundMs / 1000));
        }
        return;
    }
    m_lossRetryPending = false;
    if (!started) {
        emit devClosed();
        if (m_control->closedWhileKeyed())
            m_control->holdTransmitOffWhileOff();
    }
    // A further attempt while the stream has not answered is told only if it
    // fails.
    if (again && started)
        return;
    DeviceMessage::warning(messageParent(),
                           started ? tr("The Kalyx2 stream stopped for %1 ms, and the radio was switched off.\n"
                                        "It was powered on again.")
                                         .arg(silentMs)
                                   : tr("The Kalyx2 stream stopped for %1 ms, and the radio was switched off.\n"
                                        "Powering it on again failed.")
                                         .arg(silentMs));
}

bool Kalyx2::isOpen()
{
    return m_control && m_control->isOpened();
}

bool Kalyx2::isStart()
{
    return m_control && m_control->isStarted();
}

void Kalyx2::emitAllSignals()
{
    emit changedSampleRate(m_functions->getCurrentSampleRateRX());
    if (m_sbDiglOffset && m_sbDiguOffset)
        changedDigOffset(0);
    if (m_trxEnableControl)
        m_trxEnableControl->emitStates();
}

DeviceFunctionsAbstract* Kalyx2::getAvalibleFunctions()
{
    return m_functions.get();
}

SDR::CwParam Kalyx2::cwParam() const
{
    return m_cwParam;
}

void Kalyx2::setCwParam(const SDR::CwParam& param)
{
    if (param == m_cwParam)
        return;
    m_cwParam = param;
    if (m_dsp) {
        m_dsp->setCwPitch(0, m_cwParam.pitch);
        m_dsp->setCwPitch(1, m_cwParam.pitch);
    }
    if (m_trxControl)
        m_trxControl->setCw(m_cwParam);
}

CircularBuffer<Kestrova::complex<double>>* Kalyx2::getIqRingBuffer(uint receiver)
{
    return m_dsp ? m_dsp->getIqRingBuffer(receiver) : nullptr;
}

bool Kalyx2::isDeviceAvalible()
{
    return m_control && m_control->transceiverAvalible();
}

void Kalyx2::setIqServer(IqServerAbstract* server)
{
    m_dsp->setIqServer(server);
}

void Kalyx2::setAudioServer(AudioServerAbstract* server)
{
    m_dsp->setAudioServer(server);
}

void Kalyx2::setIqRecorder(IqRecorder* recorder)
{
    m_iqRecorder = recorder;
}

// --- spectra -----------------------------------------------------------

DeviceAbstract::SpectrumFrame Kalyx2::receiverSpectrum(size_t receiver)
{
    if (!m_dsp || !m_dsp->readSpectrum(static_cast<unsigned>(receiver), m_rxSpectrum1, m_rxSpectrum2))
        return SpectrumFrame(nullptr, nullptr, 0);
    return SpectrumFrame(m_rxSpectrum1.data(), m_rxSpectrum2.data(), m_rxSpectrum2.size());
}

DeviceAbstract::SpectrumFrame Kalyx2::transmitterSpectrum(size_t transmitter)
{
    if (!m_dsp || !m_dsp->readTxSpectrum(static_cast<unsigned>(transmitter), m_txSpectrum1, m_txSpectrum2))
        return SpectrumFrame(nullptr, nullptr, 0);
    return SpectrumFrame(m_txSpectrum1.data(), m_txSpectrum2.data(), m_txSpectrum2.size());
}

DeviceAbstract::SpectrumFrame Kalyx2::bandscopeSpectrum()
{
    if (!m_dsp)
        return SpectrumFrame(nullptr, nullptr, 0);
    m_dsp->readBandScopeSpectrum(m_bsSpectrum1, m_bsSpectrum2);
    return SpectrumFrame(m_bsSpectrum1.data(), m_bsSpectrum2.data(), m_bsSpectrum2.size());
}

void Kalyx2::setReceiveSpectraShown(bool shown)
{
    if (m_dsp)
        m_dsp->setReceiveSpectraShown(shown);
}

// --- receivers ---------------------------------------------------------

bool Kalyx2::setRxFreq(int receiver, double freq)
{
    if (receiver < 0 || receiver > 1)
        return false;
    // A receiver never moves while any transceiver transmits or sends a tone.
    if (m_trxControl->isMox() || m_trxControl->isTone())
        return true;
    const unsigned trx = static_cast<unsigned>(receiver);
    m_trxEnableControl->setDdsFreq(trx, 0, freq);
    m_trxEnableControl->setDdsFreq(trx, 1, freq);
    m_control->setRxDdsFreq(trx, freq);
    m_dsp->setDds(trx, freq);
    {
        const IQWriter& writer = m_iqFiles.at(trx);
        std::lock_guard<std::recursive_mutex> lock(writer.mutex());
        writer.get()->setFrequency(freq);
    }
    if (trx == 0 && m_dsp->setZone(freq > bandScopeZoneEdge ? 1 : 0))
        m_control->updateBandScopeParam();
    refreshLpf();
    return true;
}

bool Kalyx2::setTxFreq(int transmitter, quint64 freq)
{
    Q_UNUSED(freq)
    return transmitter >= 0 && transmitter < 2;
}

bool Kalyx2::setPreamp(uint step)
{
    m_control->setPreamp(step);
    return true;
}

void Kalyx2::setDownConverter(uint receiver, uint channel, double offset)
{
    m_trxEnableControl->setIfFreq(receiver, channel, offset);
    m_dsp->setDownConvert(receiver, channel, offset);
    m_control->setDownConverter(receiver, channel, offset);
}

void Kalyx2::setBandFilterIf(uint receiver, uint channel, double low, double high)
{
    m_dsp->setBandFilter(receiver, channel, low, high);
    followDigitalFilter(receiver, low, high);
}

void Kalyx2::setDspMode(uint receiver, uint channel, uint mode)
{
    const auto value = static_cast<Mode>(mode);
    m_trxControl->setModulation(receiver, value);
    m_dsp->setMode(receiver, channel, value, false);
    announceTxFilter();
}

void Kalyx2::setFftSize(uint size)
{
    m_dsp->setSpectrumSize(size);
}

void Kalyx2::setFftAveragingType(uint type)
{
    m_dsp->setSpectrumAveragingType(type);
}

void Kalyx2::setFftAveragingNum(uint count)
{
    m_dsp->setSpectrumAveraging(count);
}

void Kalyx2::setFftUpdateTime(uint period)
{
    m_dsp->setSpectrumUpdateTime(period);
}

void Kalyx2::setMainVolume(int volume)
{
    m_dsp->setMainVolume(volume);
}

void Kalyx2::setVolume(uint transceiver, uint channel, int volume)
{
    m_dsp->setVolume(transceiver, channel, volume);
}

void Kalyx2::setBalance(uint transceiver, uint channel, int balance)
{
    m_dsp->setBalance(transceiver, channel, balance);
}

void Kalyx2::setMute(uint transceiver, int channel, bool on)
{
    m_dsp->setMute(transceiver, channel, on);
}

void Kalyx2::setAgcGain(uint receiver, uint channel, int gain)
{
    m_dsp->setAgcGain(receiver, channel, gain);
}

void Kalyx2::setAgcMode(uint receiver, uint channel, uint speed)
{
    m_dsp->setAgcMode(receiver, channel, speed);
}

void Kalyx2::setBin(uint receiver, bool on)
{
    m_dsp->setBin(receiver, on);
}

void Kalyx2::setNb1(uint receiver, bool on)
{
    m_dsp->setNb1(receiver, on);
}

void Kalyx2::setNb2(uint receiver, bool on)
{
    m_dsp->setNb2(receiver, on);
}

void Kalyx2::setNr(uint receiver, bool on)
{
    m_dsp->setNr(receiver, on);
}

void Kalyx2::setAnf(uint receiver, bool on)
{
    m_dsp->setAnf(receiver, on);
}

void Kalyx2::setEnableCTCSS(int receiver, bool on)
{
    m_dsp->setEnableRxCTCSS(receiver, on);
}

void Kalyx2::setToneCTCSS(int receiver, int tone)
{
    m_dsp->setToneRxCTCSS(receiver, tone);
}

void Kalyx2::setEnableTxCTCSS(int transmitter, bool on)
{
    m_dsp->setEnableTxCTCSS(transmitter, on);
}

void Kalyx2::setToneTxCTCSS(int transmitter, int tone)
{
    m_dsp->setToneTxCTCSS(transmitter, tone);
}

void Kalyx2::setCtcssLevel(int level)
{
    m_dsp->setLevelCTCSS(level);
}

void Kalyx2::setSqlEnable(uint receiver, uint channel, bool on)
{
    m_dsp->setSqlEnable(receiver, channel, on);
}

void Kalyx2::setSqlValue(uint receiver, uint channel, int level)
{
    m_dsp->setSqlValue(receiver, channel, level);
}

void Kalyx2::setEqualizerEnable(uint receiver, bool on)
{
    m_dsp->setEqualizerEnable(receiver, on);
}

void Kalyx2::setEqualizerGains(uint receiver, QList<int> gains)
{
    const std::vector<int> values(gains.begin(), gains.end());
    m_dsp->setEqualizerGains(receiver, values);
}

void Kalyx2::setWfmStereo(uint receiver, bool on)
{
    m_dsp->setWfmStereo(receiver, on);
}

void Kalyx2::receiverChannelEnable(uint receiver, uint channel, bool on)
{
    if (channel == 1)
        m_dsp->setVfoBEnable(receiver, on);
}

void Kalyx2::receiverEnabled(uint receiver, bool on)
{
    m_control->receiverEnabled(receiver, on);
    if (receiver == 1) {
        m_dsp->setMultiRx(on);
        m_trxControl->setReceivers(on ? 2 : 1);
    }
    refreshLpf();
}

void Kalyx2::setRxChannelNum(int n)
{
    m_dsp->setMultiRx(n > 1);
    m_trxControl->setReceivers(static_cast<unsigned>(n));
}

void Kalyx2::setRit(uint transceiver, uint channel, double offset)
{
    m_dsp->setRit(transceiver, channel, offset);
}

void Kalyx2::setBandScope(bool on, quint64 centre, uint decimation)
{
    m_dsp->setBandscopeEnable(on);
    m_control->setBandScope(on, centre, decimation);
    refreshLpf();
}

// --- transmitter -------------------------------------------------------

std::vector<uint> Kalyx2::otherTransceivers(uint trx)
{
    if (trx == 0)
        return {1};
    if (trx == 1)
        return {0};
    return {0, 1};
}

bool Kalyx2::setMicId(uint transmitter, uint index)
{
    for (uint other : otherTransceivers(transmitter))
        emit txMicId(other, index);
    m_dsp->setMicID(index);
    m_control->setMicId(index);
    MicrophoneKalyx2* mic = MicrophoneKalyx2::instance();
    mic->setMicrophone(static_cast<int>(index));
    if (index == MicrophoneKalyx2::MicPC)
        mic->setVoxThreshold(static_cast<int>(m_options->voxThreasholdPc()));
    else if (index > MicrophoneKalyx2::MicPC)
        mic->setVoxThreshold(static_cast<int>(m_dsp->audioServerVoxThreshold()));
    return true;
}

bool Kalyx2::setMicGain(uint transmitter, int gain)
{
    for (uint other : otherTransceivers(transmitter))
        emit txMicValue(other, gain);
    m_dsp->setMicAgcGain(gain);
    return true;
}

bool Kalyx2::setDrive(uint transmitter, uint value)
{
    Q_UNUSED(transmitter)
    m_control->setDrive(static_cast<int>(value));
    return true;
}

bool Kalyx2::setToneDrive(uint transmitter, uint value)
{
    for (uint other : otherTransceivers(transmitter))
        emit txToneDrive(other, value);
    m_control->setToneDrive(static_cast<int>(value));
    return true;
}

void Kalyx2::setPA(uint transmitter, bool on)
{
    Q_UNUSED(transmitter)
    m_control->setPA(on);
}

void Kalyx2::setGenTX(bool on)
{
    m_trxEnableControl->setGenTX(on);
}

void Kalyx2::setSplit(uint transceiver, bool on)
{
    m_trxEnableControl->setTxSplit(transceiver, on);
}

void Kalyx2::setXit(uint transceiver, uint channel, double offset)
{
    Q_UNUSED(channel)
    m_trxEnableControl->setXit(transceiver, offset);
}

bool Kalyx2::setMonEnable(bool on)
{
    spdlog::debug("Kalyx2::setMonEnable({})", on);
    m_monControl->setMonEnable(on);
    return true;
}

bool Kalyx2::setMonValue(int value)
{
    spdlog::debug("Kalyx2::setMonValue({})", value);
    m_dsp->setMonitorValue(static_cast<double>(value));
    m_control->setMonValue(value);
    return true;
}

void Kalyx2::setMonEnableInSsbForVac(bool on)
{
    m_monControl->setAlwaysEnabledMonSsbVac(on);
}

void Kalyx2::setMonEnableInSsbForVoiceRecorder(bool on)
{
    m_monControl->setAlwaysEnabledMonVoiceRecorder(on);
}

void Kalyx2::setVoxEnable(uint transmitter, bool on)
{
    Q_UNUSED(transmitter)
    m_options->setVoxEnable(on);
}

void Kalyx2::setBurstToneEnable(uint transmitter, bool on)
{
    m_dsp->setBurstToneEnable(transmitter, on);
}

void Kalyx2::setBurstToneParam(uint transmitter, double freq, double deviation)
{
    Q_UNUSED(deviation)
    m_dsp->setBurstToneFreq(transmitter, freq);
}

// PTT, tone and keyer requests may come from the host's key distributor on
// its own thread. The transmit controller runs timers and reaches widgets,
// so such a request is handed to the GUI thread (queued, in order) and
// applied there exactly as a request of the GUI thread.

void Kalyx2::setTrxMode(uint transceiver, uint source, bool on)
{
    if (onGuiThread()) {
        trxModeOnGui(transceiver, source, on);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, transceiver, source, on]() { trxModeOnGui(transceiver, source, on); }, Qt::QueuedConnection);
}

void Kalyx2::trxModeOnGui(uint transceiver, uint source, bool on)
{
    if (!m_trxControl)
        return;
    if (on && !m_trxEnableControl->isTxEnabled(transceiver))
        return;
    switch (source) {
    case 0: m_trxControl->setPtt_GUI(transceiver, on); break;
    case 1: m_trxControl->setPtt_Pultex(transceiver, on); break;
    case 2: m_trxControl->setPtt_COM(transceiver, on); break;
    case 3: m_trxControl->setPtt_COM2(transceiver, on); break;
    case 4: m_trxControl->setPtt_FootSw(transceiver, on); break;
    case 5: m_trxControl->setPtt_ANY(transceiver, on); break;
    case 6: m_dsp->setTxOnliMic(transceiver, on); break;
    default: break;
    }
}

void Kalyx2::setTonMode(uint transceiver, uint source, bool on)
{
    if (source != 0)
        return;
    if (onGuiThread()) {
        if (m_trxControl)
            m_trxControl->setTone_GUI(transceiver, on);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, transceiver, on]() {
            if (m_trxControl)
                m_trxControl->setTone_GUI(transceiver, on);
        },
        Qt::QueuedConnection);
}

// A key change off the GUI thread (the TCI macro keyer's tick, a panel's
// link) keys the radio here at once, by the transmit state the GUI thread
// publishes, so its timing does not depend on how busy the GUI thread is;
// what the input records and reports follows there.
void Kalyx2::setKeyer(uint transceiver, uint source, bool closed)
{
    if (onGuiThread()) {
        keyerOnGui(transceiver, source, closed);
        return;
    }
    if (source == 1 || source == 2) {
        if (const std::shared_ptr<TrxControl> trx = std::atomic_load(&m_trxControl))
            trx->keyRadioNow(transceiver, closed);
    }
    QMetaObject::invokeMethod(
        this, [this, transceiver, source, closed]() { keyerReportOnGui(transceiver, source, closed); },
        Qt::QueuedConnection);
}

void Kalyx2::setKeyer(uint transceiver, uint source, bool dash, bool dot)
{
    if (onGuiThread()) {
        keyerOnGui(transceiver, source, dash, dot);
        return;
    }
    if (source == 1 || source == 2) {
        if (const std::shared_ptr<TrxControl> trx = std::atomic_load(&m_trxControl))
            trx->keyRadioNow(transceiver, dash, dot);
    }
    QMetaObject::invokeMethod(
        this, [this, transceiver, source, dash, dot]() { keyerReportOnGui(transceiver, source, dash, dot); },
        Qt::QueuedConnection);
}

void Kalyx2::keyerOnGui(uint transceiver, uint source, bool closed)
{
    if (!m_trxControl)
        return;
    if (source == 2)
        m_trxControl->setKeyer_CAT(transceiver, closed);
    else if (source == 1)
        m_trxControl->setKeyer_Pultex(transceiver, closed);
}

void Kalyx2::keyerOnGui(uint transceiver, uint source, bool dash, bool dot)
{
    if (!m_trxControl)
        return;
    if (source == 2)
        m_trxControl->setKeyer_CAT(transceiver, dash, dot);
    else if (source == 1)
        m_trxControl->setKeyer_Pultex(transceiver, dash, dot);
}

void Kalyx2::keyerReportOnGui(uint transceiver, uint source, bool closed)
{
    if (!m_trxControl)
        return;
    if (source == 2)
        m_trxControl->reportKeyer_CAT(transceiver, closed);
    else if (source == 1)
        m_trxControl->reportKeyer_Pultex(transceiver, closed);
}

void Kalyx2::keyerReportOnGui(uint transceiver, uint source, bool dash, bool dot)
{
    if (!m_trxControl)
        return;
    if (source == 2)
        m_trxControl->reportKeyer_CAT(transceiver, dash, dot);
    else if (source == 1)
        m_trxControl->reportKeyer_Pultex(transceiver, dash, dot);
}

// --- voice messages ----------------------------------------------------

void Kalyx2::setVoicePlay(uint transceiver, bool on)
{
    if (transceiver >= m_voices.size())
        return;
    voiceRecorder* voice = m_voices[transceiver].get();
    if (voice->isRec()) {
        if (on)
            emit sVoicePlay(transceiver, false);
        return;
    }
    voice->onPlay(on);
}

void Kalyx2::setVoicePlayPanel(uint transceiver, bool on)
{
    setVoicePlay(transceiver, on);
}

void Kalyx2::setVoiceRec(uint transceiver, bool on)
{
    if (transceiver >= m_voices.size())
        return;
    voiceRecorder* voice = m_voices[transceiver].get();
    if (voice->isPlay()) {
        if (on)
            emit sVoiceRec(transceiver, false);
        return;
    }
    voice->onRec(on);
}

// --- settings and profiles ---------------------------------------------

void Kalyx2::writeSettings(QSettings* settings)
{
    m_options->writeSettings(settings);
    m_control->writeSettings(settings);
}

void Kalyx2::readSettings(QSettings* settings)
{
    m_options->readSettings(settings);
    // The settings' rate ("sample_rate", the first one when none is stored)
    // would undo the seam's.
    applySeamSampleRate();
    m_control->readSettings(settings);
    m_trxControl->setDigLOffset(m_sbDiglOffset->value());
    m_trxControl->setDigUOffset(m_sbDiguOffset->value());
}

void Kalyx2::writeProfile(QSettings* settings)
{
    m_options->writeProfile(settings);
}

void Kalyx2::readProfile(QSettings* settings)
{
    m_options->readProfile(settings);
}

// --- slots driven from inside the plug-in ------------------------------

void Kalyx2::changedVoxEnable(bool on)
{
    m_trxControl->setVoxAvalible(on);
    emit txVoxEnable(0, m_trxControl->voxAvalible(0));
    emit txVoxEnable(1, m_trxControl->voxAvalible(1));
}

void Kalyx2::sensorPower(double value)
{
    if (m_manager)
        m_manager->setPowerMeter(0, 0, value);
    emit powerMeter(0, 0, value);
}

void Kalyx2::sensorSWR(double value)
{
    if (m_manager)
        m_manager->setSwrMeter(0, 0, value);
    emit swrMeter(0, 0, value);
}

void Kalyx2::sensorTemperature(double value)
{
    emit temperatureMeter(value);
}

void Kalyx2::sensorUpit(double value)
{
    if (m_manager)
        m_manager->stand()->setUpit(value);
    emit UpitMeter(value);
}

void Kalyx2::sensorIpit(double value)
{
    if (m_manager)
        m_manager->stand()->setIpit(value);
    emit IpitMeter(value);
}

void Kalyx2::meterMic(double value)
{
    emit micMeter(0, 0, value);
}

void Kalyx2::changedDigOffset(int value)
{
    Q_UNUSED(value)
    const int digl = -m_sbDiglOffset->value();
    const int digu = m_sbDiguOffset->value();
    m_dsp->changedDiglOffset(digl);
    m_dsp->changedDiguOffset(digu);
    emit sDigOffset(digl, digu);
}

void Kalyx2::preampModeChanged(bool on)
{
    Q_UNUSED(on)
    refreshLpf();
}

void Kalyx2::refreshLpf()
{
    const bool lpf = m_options->chbAuto->isChecked() ? m_control->isUseLpf() : m_options->chbLpf->isChecked();
    m_functions->setUseLpf(lpf);
    emit updatePreamp();
}

void Kalyx2::announceTxFilter()
{
    const Options& page = *m_options;
    for (uint trx = 0; trx < 2; ++trx) {
        int low = -10;
        int high = 10;
        switch (m_dsp->mode(trx)) {
        case DeviceFunctionsAbstract::AM:
        case DeviceFunctionsAbstract::SAM:
        case DeviceFunctionsAbstract::DSB:
            low = -page.sbDspTxAmDsbFreqBand->value();
            high = page.sbDspTxAmDsbFreqBand->value();
            break;
        case DeviceFunctionsAbstract::LSB:
            low = -page.sbDspTxSsbFreqHigh->value();
            high = -page.sbDspTxSsbFreqLow->value();
            break;
        case DeviceFunctionsAbstract::USB:
            low = page.sbDspTxSsbFreqLow->value();
            high = page.sbDspTxSsbFreqHigh->value();
            break;
        case DeviceFunctionsAbstract::NFM:
            low = -3000;
            high = 3000;
            break;
        case DeviceFunctionsAbstract::DIGL:
            low = -page.sbDspTxDiglFreqHigh->value();
            high = -page.sbDspTxDiglFreqLow->value();
            break;
        case DeviceFunctionsAbstract::DIGU:
            low = page.sbDspTxDiguFreqLow->value();
            high = page.sbDspTxDiguFreqHigh->value();
            break;
        default:
            break;
        }
        emit sTxBandFilter(trx, low, high);
    }
}

void Kalyx2::followDigitalFilter(uint trx, double low, double high)
{
    const Mode mode = m_dsp->mode(trx);
    if (m_options->chbSynchDigl->isChecked() && mode == DeviceFunctionsAbstract::DIGL) {
        m_options->sbDspTxDiglFreqLow->setValue(magnitude(high));
        m_options->sbDspTxDiglFreqHigh->setValue(magnitude(low));
        return;
    }
    if (m_options->chbSynchDigu->isChecked() && mode == DeviceFunctionsAbstract::DIGU) {
        m_options->sbDspTxDiguFreqLow->setValue(magnitude(low));
        m_options->sbDspTxDiguFreqHigh->setValue(magnitude(high));
    }
}

void Kalyx2::setEnableSynchDigl(bool on)
{
    if (!on)
        return;
    for (uint trx = 0; trx < 2; ++trx) {
        if (m_dsp->mode(trx) != DeviceFunctionsAbstract::DIGL)
            continue;
        const DspKalyx2::FilterBand band = m_dsp->getBandFilter(trx, 0);
        m_options->sbDspTxDiglFreqLow->setValue(magnitude(band.high));
        m_options->sbDspTxDiglFreqHigh->setValue(magnitude(band.low));
    }
}

void Kalyx2::setEnableSynchDigU(bool on)
{
    if (!on)
        return;
    for (uint trx = 0; trx < 2; ++trx) {
        if (m_dsp->mode(trx) != DeviceFunctionsAbstract::DIGU)
            continue;
        const DspKalyx2::FilterBand band = m_dsp->getBandFilter(trx, 0);
        m_options->sbDspTxDiguFreqLow->setValue(magnitude(band.low));
        m_options->sbDspTxDiguFreqHigh->setValue(magnitude(band.high));
    }
}

void Kalyx2::changedSdrSearch()
{
    const auto found = Kalyx2Searcher::instance()->search(static_cast<quint16>(m_options->sbPort->value()));
    if (m_searchDialog)
        m_searchDialog->setList(found);
}

void Kalyx2::useNewTransceiver(TransceiverKalyx2 transceiver)
{
    m_options->setCurrent(transceiver);
    const QHostAddress address(m_options->leDevAddr->text());
    if (address != transceiver.address || m_options->sbPort->value() != transceiver.port)
        emit devClosed();
}

void Kalyx2::changeSampleRate(int index)
{
    if (index < 0 || index >= kalyx2::sampleRateCount)
        return;
    const double rate = kalyx2::sampleRateList.at(index);
    m_functions->setCurrentSampleRateRX(rate);
    m_functions->setCurrentSampleRateTX(rate);
    if (m_hideSpectrumSlopes) {
        m_functions->setCurrentPanSampleRateRX(kalyx2::sampleRateSpList.at(index));
        m_functions->setCurrentPanSampleRateTX(kalyx2::sampleRateSpList.at(0));
    } else {
        m_functions->setCurrentPanSampleRateRX(rate);
        m_functions->setCurrentPanSampleRateTX(kalyx2::sampleRateList.at(0));
    }
    for (const IQWriter& writer : m_iqFiles) {
        std::lock_guard<std::recursive_mutex> lock(writer.mutex());
        writer.get()->setSampleRate(rate);
    }
    emit changedSampleRate(m_functions->getCurrentPanSampleRateRX());
    if (m_manager)
        m_manager->setSampleRateIndex(static_cast<uint>(index));
}

void Kalyx2::onHideSpectrumSlopes(bool on)
{
    if (on == m_hideSpectrumSlopes)
        return;
    m_hideSpectrumSlopes = on;
    if (m_dsp)
        m_dsp->setHideSpectrumSlopes(on);
    if (m_cbSampleRate)
        changeSampleRate(m_cbSampleRate->currentIndex());
}

void Kalyx2::on4k(bool on)
{
    m_options->set4k(on);
}

void Kalyx2::setRxAntSw(int position)
{
    if (m_manager)
        m_manager->setRxAntSw(static_cast<uint>(position));
}

void Kalyx2::setTxAntSw(int position)
{
    if (m_manager)
        m_manager->setTxAntSw(static_cast<uint>(position));
}
