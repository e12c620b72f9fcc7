// The transmit path of the engine: one transmit request of the radio in,
// the transmit IQ of its reply out, inline on the stream thread.
#include "DspKalyx2.h"

#include "AudioServerAbstract.h"
#include "Heterodyne.h"
#include "IqServerAbstract.h"
#include "MicrophoneKalyx2.h"
#include "PanSpectrumKalyx2.h"
#include "SignalAnalyzerAbstract.h"
#include "ZqAudioServerAbstract.h"
#include "tarvReceiverKalyx2.h"
#include "tarvResamplerThread.h"
#include "tarvTone.h"
#include "tarvTransmitter.h"
#include "voiceRecorder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Mode = DeviceFunctionsAbstract::Mode;

constexpr double radioMicGain = 3.3884415613920256; // 10^0.53 for the radio's microphone
constexpr double vacGain = 5.623413251903491;       // 10^0.75 for the virtual cable
constexpr double cwInSsbLevel = 0.145;              // the CW tone inside SSB
// The fade only approaches 1, its distance shrinking by 0.98 per sample. From 0 it passes this
// limit after 456 samples, and from then on samples go through unscaled, a step of less than
// 0.0001.
constexpr double fadeEnd = 0.9999;                  // the fade-in stops here
constexpr unsigned seriesStep = 40;                 // samples per analyzer peak
constexpr double recordLevel = 0.9;                 // the monitor towards the voice recorder

void scale(std::vector<COMPLEX>& block, double gain)
{
    for (auto& s : block)
        s = COMPLEX{s.re * gain, s.im * gain};
}

void zero(std::vector<COMPLEX>& block)
{
    std::fill(block.begin(), block.end(), COMPLEX{0.0, 0.0});
}

} // namespace

// Picks the source by precedence: the microphone-only mask, the audio server, the cable, a playing
// voice message, then the microphone. The caller asks once per block and passes the answer on, so
// extraction, modulation and the displayed offset agree.
DspKalyx2::TxAudioInput DspKalyx2::txAudioSource() const
{
    const unsigned int t = static_cast<unsigned int>(m_activeTransmitter.load());
    const TxAudioInput mic = m_micId == 2 ? TxPcMic : TxRadioMic;
    // The mask has one bit per transmitter. The test of t comes first because shifting a 32-bit
    // value by 32 or more is undefined.
    if (t < 32 && (m_txOnlyMic & (1u << t)))
        return mic;
    bool viaTci = false;
    bool cableAllowed = true;
    // While tciTrx() holds, an open cable is taken even without m_vacPtt, unless the client asked
    // for the microphone. A default request reaches that rule only when the audio server is not
    // enabled for this transmitter.
    if (m_iqServer && m_iqServer->tciTrx()) {
        const IqServerAbstract::TxInput input = m_iqServer->txInput();
        if (input == IqServerAbstract::TxInputDefault && m_audioServer && m_audioServer->enable(t))
            return TxAudioServer;
        // A client that named the microphone gets it, never the cable.
        if (input == IqServerAbstract::TxInputMic)
            cableAllowed = false;
        else
            viaTci = true;
    }
    if (cableAllowed && t < m_receivers.size() && m_receivers[t].get()->isVacOpen() && (m_vacPtt || viaTci))
        return TxVac;
    if (t < m_voices.size() && m_voices[t] && m_voices[t]->isOpen() && m_voices[t]->isPlay())
        return TxVoice;
    return mic;
}

bool DspKalyx2::processTx(std::vector<COMPLEX>& in, std::vector<COMPLEX>& out)
{
    const unsigned n = packetLength;
    // A short block is padded with silence and a long one is cut. The later stages copy between in
    // and out without checking, so both must have the same length.
    if (in.size() != n)
        in.resize(n, COMPLEX{0.0, 0.0});
    out.resize(n);
    // A switch to transmit is taken here, on the thread that owns these
    // values: the block takes them once and stores them when it ends, so a
    // switch made while it runs would otherwise be overwritten.
    if (m_txResetPending.exchange(false)) {
        m_rxToTxDelayCount = 0;
        m_txFadeGain = 0.0;
        m_txGain = 1.0;
    }
    m_txBlock = TxBlockState{m_rxToTxDelayCount.load(), m_txFadeGain.load(), m_txGain.load()};
    dspTxProcess(in, out);
    m_rxToTxDelayCount = m_txBlock.delayCount;
    m_txFadeGain = m_txBlock.fadeGain;
    m_txGain = m_txBlock.gain;
    return true;
}

// Leaves the IQ for the radio in out, while in carries the audio that ends up in the monitor. The
// order matters: the spectrum is taken before delay, fade and output gain, so the picture shows
// the signal even while the radio still gets silence.
void DspKalyx2::dspTxProcess(std::vector<COMPLEX>& in, std::vector<COMPLEX>& out)
{
    const unsigned n = static_cast<unsigned>(in.size());
    const unsigned int t = static_cast<unsigned int>(m_activeTransmitter.load());
    if (m_audioServer)
        m_audioServer->chronoClock(t, 5.0f);

    // Read once, so a change during the block cannot mix the tune path with the steps for normal
    // transmission further down.
    const bool tune = m_txToneMode;
    Mode mode = DeviceFunctionsAbstract::LSB;
    bool cwInSsb = false;
    if (tune) {
        {
            // The lock covers the meter as well as the mode, and is released before the heterodyne
            // and the spectrum work.
            std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(m_transmitter);
            mode = m_transmitter.get()->mode();
            dspTuneProcess(in);
            m_transmitter.get()->processMicMeter(in);
        }
        std::copy(in.begin(), in.end(), out.begin());
        m_tuneHeterodyne->apply(in.data(), static_cast<int>(n));
        // The spectrum shows the carrier; the radio gets the offset tone.
        m_txSpectrumBlock.assign(out.begin(), out.end());
        std::copy(in.begin(), in.end(), out.begin());
    } else {
        const TxAudioInput source = txAudioSource();
        bool cwInSsbFlag = false;
        {
            std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(m_transmitter);
            mode = m_transmitter.get()->mode();
            cwInSsbFlag = m_transmitter.get()->txCwInSsb();
        }
        // Must come before the CW-in-SSB scaling and shift, which work in place on what this
        // leaves in the block.
        extractTxAudio(source, in, mode);
        if ((mode == DeviceFunctionsAbstract::LSB || mode == DeviceFunctionsAbstract::USB) && cwInSsbFlag) {
            scale(in, cwInSsbLevel);
            (mode == DeviceFunctionsAbstract::LSB ? m_cwLsbHeterodyne : m_cwUsbHeterodyne)
                ->apply(in.data(), static_cast<int>(n));
            cwInSsb = true;
        }
        dspTxModulationProcess(in, out, source, mode);
        m_txSpectrumBlock.assign(out.begin(), out.end());
        if (source == TxVac || source == TxAudioServer) {
            // Only the displayed spectrum moves by the digital offset.
            if (mode == DeviceFunctionsAbstract::DIGU)
                m_diguHeterodyne->apply(m_txSpectrumBlock.data(), static_cast<int>(n));
            else if (mode == DeviceFunctionsAbstract::DIGL)
                m_diglHeterodyne->apply(m_txSpectrumBlock.data(), static_cast<int>(n));
        }
    }

    // A transmitter without a spectrum of its own is shown on the first one.
    const unsigned int spectrum = t < m_txSpectra.size() ? t : 0;
    if (!m_txSpectra.empty()
        && m_txSpectra[spectrum]->addBuffer(m_txSpectrumBlock.data(), static_cast<int>(m_txSpectrumBlock.size())))
        postTxSpectrum(m_txSpectra[spectrum]);

    // The early return leaves the delay count, fade and gain where they were, and nothing goes to
    // the recorder, the line out or the monitor. Tuning in CW mode carries on, because its carrier
    // is generated here.
    if (mode == DeviceFunctionsAbstract::CW && !tune) {
        // The radio keys CW itself.
        zero(in);
        zero(out);
        return;
    }
    if (cwInSsb)
        zero(in); // no monitor of the CW tone
    dspTxDelayProcess(out);
    // Skipped while tuning, since the CW-in-SSB flag would otherwise silence the tune carrier.
    if (!tune)
        dspTxPostProcess(out);

    // Output gain, moving towards its target with a 1 ms time constant.
    double gain = m_txBlock.gain;
    const double target = m_txGainTarget;
    for (auto& s : out) {
        // Each sample closes a fixed share of the distance to the target. With a coefficient of
        // 0.98, a gain of 1 and a target of 0.5, the next gain is 0.98 + 0.02 * 0.5 = 0.99.
        gain = gain * m_txGainCoef + (1.0 - m_txGainCoef) * target;
        s = COMPLEX{s.re * gain, s.im * gain};
    }
    m_txBlock.gain = gain;

    // Comes last because it rescales the block in place for its own outputs.
    dspTxMonProcess(in);
}

void DspKalyx2::dspTuneProcess(std::vector<COMPLEX>& block)
{
    // A constant 1 + 0i is a carrier at zero frequency; the tune heterodyne then moves it to its
    // offset.
    std::fill(block.begin(), block.end(), COMPLEX{1.0, 0.0});
}

// Replaces the block with the audio of the chosen source, except for the radio's microphone, whose
// samples are already in it. A case that delivers returns; one that cannot breaks out to the
// silence at the end, so the radio's microphone never goes out in place of another source.
void DspKalyx2::extractTxAudio(TxAudioInput source, std::vector<COMPLEX>& in, Mode mode)
{
    if (mode == DeviceFunctionsAbstract::CW)
        return;
    const unsigned n = static_cast<unsigned>(in.size());
    const unsigned int t = static_cast<unsigned int>(m_activeTransmitter.load());
    switch (source) {
    case TxRadioMic:
        scale(in, radioMicGain);
        return;
    case TxPcMic: {
        auto* microphone = MicrophoneKalyx2::instance();
        // Asking for the fill level first means that a shortage gives one whole silent block and
        // takes nothing from the microphone's store.
        if (microphone->readAvalible() >= n && microphone->read(in, n)) {
            for (auto& s : in) {
                // Both channels get the average: 0.4 and 0.2 become 0.3 and 0.3.
                const double v = (s.re + s.im) / 2.0;
                s = COMPLEX{v, v};
            }
            return;
        }
        break;
    }
    case TxVoice:
        if (t < m_voices.size() && m_voices[t]) {
            // The message is normalised to its peak.
            const double gain = 1.0 / std::max(1e-4, static_cast<double>(m_voices[t]->peak()));
            m_voices[t]->process(in.data(), n, false);
            scale(in, gain * m_txVoiceGain);
            return;
        }
        break;
    case TxVac:
        if (t < m_receivers.size()) {
            const auto ring = m_receivers[t].get()->vacTxBuffer();
            if (ring && ring->stored() >= n && ring->read(in.data(), static_cast<int>(n))) {
                scale(in, vacGain);
                return;
            }
        }
        break;
    case TxAudioServer:
        if (m_audioServer && m_audioServer->read(t, in.data(), n))
            return;
        break;
    default:
        break;
    }
    // Reached by every source that had no full block to give.
    zero(in);
}

void DspKalyx2::dspTxModulationProcess(std::vector<COMPLEX>& in, std::vector<COMPLEX>& out, TxAudioInput source,
                                       Mode mode)
{
    const unsigned n = static_cast<unsigned>(in.size());
    bool twoTone = false;
    {
        std::lock_guard<zq::memory::safe_ptr<zq::Kalyx2::tarvTone>> lock(m_tone);
        twoTone = m_tone.get()->enable();
        if (twoTone)
            m_tone.get()->process(in.data(), n);
    }
    // The test tones bypass the transmitter's processing: they go to the meter and straight to the
    // output, and the signal analyzer gets nothing for this block.
    if (twoTone) {
        // The generator's tones lie above the carrier: mirrored for LSB.
        if (mode == DeviceFunctionsAbstract::LSB)
            for (auto& s : in)
                s = COMPLEX{s.im, s.re};
        {
            std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(m_transmitter);
            m_transmitter.get()->processMicMeter(in);
        }
        std::copy(in.begin(), in.end(), out.begin());
        return;
    }

    {
        // One lock spans processing and read-back, so the analyzer signal belongs to the block
        // just modulated.
        std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(m_transmitter);
        tarvTransmitter* transmitter = m_transmitter.get();
        transmitter->process(in, out, static_cast<kalyx2::TxAudioInput>(source));
        if (m_analyzer.source() != SignalAnalyzerAbstract::BeforeModulator)
            transmitter->readSignalAfterModulator(m_txAnalyzeSignal);
        else
            transmitter->readSignalBeforeModulator(m_txAnalyzeSignal);
    }
    // The analyzers get the real part in both channels.
    for (auto& s : m_txAnalyzeSignal)
        s.im = s.re;
    extractTimeSeries(m_txAnalyzeSignal, m_txAnalyzeSeries);
    m_analyzer.writeTxSignal(m_txAnalyzeSeries);
    m_txAnalyzeSpectrum->addBuffer(m_txAnalyzeSignal.data(), static_cast<int>(m_txAnalyzeSignal.size()));
    postTxSpectrum(m_txAnalyzeSpectrum);
}

void DspKalyx2::extractTimeSeries(std::vector<COMPLEX>& src, std::vector<COMPLEX>& dst)
{
    // Samples beyond the last full step are left out: 100 samples give 2 peaks and the last 20 do
    // not count.
    const size_t count = src.size() / seriesStep;
    dst.resize(count);
    for (size_t k = 0; k < count; ++k) {
        double high = 0.0, low = 0.0;
        for (size_t i = k * seriesStep; i < (k + 1) * seriesStep; ++i) {
            high = std::max(high, src[i].re);
            low = std::min(low, src[i].re);
        }
        // The extreme keeps its sign: a low of -0.7 and a high of 0.5 give -0.7. On equal size the
        // positive one is kept.
        dst[k] = COMPLEX{std::abs(low) > std::abs(high) ? low : high, 0.0};
    }
}

void DspKalyx2::dspTxDelayProcess(std::vector<COMPLEX>& block)
{
    // With no delay set the fade-in is skipped as well.
    const int64_t delay = m_rxToTxDelaySamples.load();
    if (delay <= 0)
        return;
    uint64_t counted = m_txBlock.delayCount;
    double fade = m_txBlock.fadeGain;
    for (auto& s : block) {
        // The count runs on across blocks. With a delay of 300 and blocks of 200, the first block
        // is silent, and the second has 100 silent samples before the fade begins.
        if (counted < static_cast<uint64_t>(delay)) {
            s = COMPLEX{0.0, 0.0};
            ++counted;
        } else if (fade < fadeEnd) {
            s = COMPLEX{s.re * fade, s.im * fade};
            fade = 0.98 * fade + 0.02;
        }
    }
    m_txBlock.delayCount = counted;
    m_txBlock.fadeGain = fade;
}

void DspKalyx2::dspTxPostProcess(std::vector<COMPLEX>& block)
{
    bool cwInSsb = false;
    {
        std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(m_transmitter);
        cwInSsb = m_transmitter.get()->txCwInSsb();
    }
    // In CW inside SSB the shifted tone reaches only the transmit spectrum.
    if (cwInSsb)
        zero(block);
}

void DspKalyx2::dspTxMonProcess(std::vector<COMPLEX>& v)
{
    const unsigned n = static_cast<unsigned>(v.size());
    const unsigned int t = static_cast<unsigned int>(m_activeTransmitter.load());
    if (t < m_voices.size() && m_voices[t] && m_voices[t]->isRec()) {
        scale(v, 1.0 / recordLevel);
        m_voices[t]->process(v.data(), n, false);
        scale(v, recordLevel);
    }
    // Written before the monitor volume is applied, so neither that setting nor a disabled monitor
    // changes the line out.
    if (t < m_receivers.size()) {
        const auto lineout = m_receivers[t].get()->lineoutTxResampler();
        if (lineout && lineout->isOpen())
            lineout->write(v.data(), static_cast<int>(n));
    }
    // The volume acts as a square: a setting of 50 gives 0.25, and 0.125 after the final halving.
    const double level = m_monitorValue * 0.01;
    scale(v, level * level);
    if (!m_monitorEnable && !m_monitorVoiceEnable)
        zero(v); // the silent block is still passed on
    scale(v, 0.5);
    if (m_soundCardResampler->isOpen())
        m_soundCardResampler->write(v.data(), static_cast<int>(n));
    if (m_audioServerResampler->isOpen())
        m_audioServerResampler->write(v.data(), static_cast<int>(n));
}

void DspKalyx2::postTxSpectrum(const zq::memory::safe_ptr<PanSpectrumKalyx2>& spectrum)
{
    // A full pool only costs this block's picture.
    try {
        postSpectrum(spectrum);
    } catch (const std::exception&) {
        ++m_droppedSpectra;
    }
}
