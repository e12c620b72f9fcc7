#include "DspKalyx2.h"

#include "AudioServerAbstract.h"
#include "IqServerAbstract.h"
#include "MicrophoneKalyx2.h"
#include "PanSpectrumKalyx2.h"
#include "ZqAudioServerAbstract.h"
#include "tarvReceiverKalyx2.h"
#include "tarvTone.h"
#include "tarvTransmitter.h"
#include "voiceRecorder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Mode = DeviceFunctionsAbstract::Mode;

constexpr double radioMicGain = 3.3884415613920256; // +10.6 dB for the radio's microphone

} // namespace

DspKalyx2::TxAudioInput DspKalyx2::txAudioSource() const
{
    const unsigned int t = static_cast<unsigned int>(m_activeTransmitter.load());
    const TxAudioInput mic = m_micId == 2 ? TxPcMic : TxRadioMic;
    if (t < 32 && (m_txOnlyMic & (1u << t)))
        return mic;
    bool viaTci = false;
    if (m_iqServer && m_iqServer->tciTrx()) {
        viaTci = true;
        if (m_iqServer->txInput() == IqServerAbstract::TxInputDefault && m_audioServer && m_audioServer->enable(t))
            return TxAudioServer;
    }
    if (t < m_receivers.size() && m_receivers[t].get()->isVacOpen() && (m_vacPtt || viaTci))
        return TxVac;
    if (t < m_voices.size() && m_voices[t] && m_voices[t]->isOpen() && m_voices[t]->isPlay())
        return TxVoice;
    return mic;
}

bool DspKalyx2::processTx(std::vector<COMPLEX>& in, std::vector<COMPLEX>& out)
{
    const unsigned n = packetLength;
    if (in.size() != n)
        in.resize(n, COMPLEX{0.0, 0.0});
    out.resize(n);
    const unsigned int t = static_cast<unsigned int>(m_activeTransmitter.load());
    if (m_audioServer)
        m_audioServer->chronoClock(t, 5.0f);

    Mode mode = DeviceFunctionsAbstract::LSB;
    if (m_txToneMode) {
        // The tune carrier, offset from the carrier frequency.
        std::fill(out.begin(), out.end(), COMPLEX{1.0, 0.0});
        m_tuneHeterodyne->apply(out.data(), static_cast<int>(n));
        std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(m_transmitter);
        mode = m_transmitter.get()->mode();
        std::fill(in.begin(), in.end(), COMPLEX{1.0, 1.0});
        m_transmitter.get()->processMicMeter(in);
    } else {
        const TxAudioInput source = txAudioSource();
        {
            std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(m_transmitter);
            mode = m_transmitter.get()->mode();
        }
        extractTxAudio(source, in, mode);
        {
            std::lock_guard<zq::memory::safe_ptr<zq::Kalyx2::tarvTone>> lock(m_tone);
            m_tone.get()->process(in.data(), n);
        }
        std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(m_transmitter);
        m_transmitter.get()->process(in, out, static_cast<kalyx2::TxAudioInput>(source));
    }

    const unsigned int spectrum = t < m_txSpectra.size() ? t : 0;
    if (!m_txSpectra.empty() && m_txSpectra[spectrum]->addBuffer(out.data(), static_cast<int>(n))) {
        try {
            postSpectrum(m_txSpectra[spectrum]);
        } catch (const std::exception&) {
            ++m_droppedSpectra;
        }
    }

    if (mode == DeviceFunctionsAbstract::CW && !m_txToneMode) {
        // The radio keys CW itself.
        std::fill(in.begin(), in.begin() + n, COMPLEX{0.0, 0.0});
        std::fill(out.begin(), out.end(), COMPLEX{0.0, 0.0});
        return true;
    }

    // Receive-to-transmit delay: silence until it has passed.
    const uint64_t delay = static_cast<uint64_t>(std::max<int64_t>(m_rxToTxDelaySamples.load(), 0));
    uint64_t counted = m_rxToTxDelayCount.load();
    for (unsigned i = 0; i < n && counted < delay; ++i, ++counted)
        out[i] = COMPLEX{0.0, 0.0};
    m_rxToTxDelayCount = counted;

    // Output gain, smoothed with a 1 ms time constant.
    double gain = m_txGain;
    const double target = m_txGainTarget;
    for (unsigned i = 0; i < n; ++i) {
        gain = gain * m_txGainCoef + (1.0 - m_txGainCoef) * target;
        out[i] = COMPLEX{out[i].re * gain, out[i].im * gain};
    }
    m_txGain = gain;
    return true;
}

void DspKalyx2::extractTxAudio(TxAudioInput source, std::vector<COMPLEX>& in, Mode mode)
{
    if (mode == DeviceFunctionsAbstract::CW)
        return;
    const unsigned n = static_cast<unsigned>(in.size());
    const unsigned int t = static_cast<unsigned int>(m_activeTransmitter.load());
    switch (source) {
    case TxRadioMic:
        for (auto& s : in)
            s = COMPLEX{s.re * radioMicGain, s.im * radioMicGain};
        return;
    case TxPcMic: {
        auto* microphone = MicrophoneKalyx2::instance();
        if (microphone->readAvalible() >= n && microphone->read(in, n)) {
            for (auto& s : in) {
                const double v = (s.re + s.im) / 2.0;
                s = COMPLEX{v, v};
            }
            return;
        }
        break;
    }
    case TxVoice:
        if (t < m_voices.size() && m_voices[t]) {
            m_voices[t]->process(in.data(), n, false);
            const double gain = m_txVoiceGain;
            for (auto& s : in)
                s = COMPLEX{s.re * gain, s.im * gain};
            return;
        }
        break;
    case TxAudioServer:
        if (m_audioServer && m_audioServer->read(t, in.data(), n))
            return;
        break;
    case TxVac:
        if (t < m_receivers.size()) {
            const auto ring = m_receivers[t].get()->vacTxBuffer();
            if (ring && ring->stored() >= n && ring->read(in.data(), static_cast<int>(n)))
                return;
        }
        break;
    default:
        break;
    }
    std::fill(in.begin(), in.end(), COMPLEX{0.0, 0.0});
}
