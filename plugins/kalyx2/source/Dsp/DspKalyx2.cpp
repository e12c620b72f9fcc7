#include "DspKalyx2.h"

#include "AudioServerAbstract.h"
#include "FunctionsKalyx2.h"
#include "IqServerAbstract.h"
#include "Kalyx2Rates.h"
#include "MathConstants.h"
#include "MicrophoneKalyx2.h"
#include "Options/Options.h"
#include "PanSpectrumKalyx2.h"
#include "SensorsAbstract.h"
#include "SignalAnalyzerAbstract.h"
#include "QRingBuffer64fc.h"
#include "ThreadPoolImpl.h"
#include "tarvFastFir.h"
#include "tarvMixerKalyx2.h"
#include "tarvResampler.h"
#include "voiceRecorder.h"

#include <spdlog/spdlog.h>

#include <QComboBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr unsigned ringSize = 16384;
constexpr unsigned audioRingSize = 4096;
constexpr double radioMicGain = 3.3884415613920256;  // +10.6 dB for the radio's microphone
constexpr double mixLevel = 0.7;                     // mix towards the radio
constexpr double soundCardLevel = 0.8;               // mix towards the PC sound card
constexpr double soundCardRate = 48000.0;            // Hz
constexpr double txMuteGain = 1e-8;
// One-pole coefficient of a 1 ms time constant at 39062.5 Hz.
const double txGainCoef = std::exp(-1000.0 / (1.0 * DspKalyx2::internalRate));

bool isPowerOfTwoSize(unsigned size)
{
    return size >= 16 && size <= 16384 && (size & (size - 1)) == 0;
}

} // namespace

// The transmit chain: the kept settings and the state of the modulator.
// Used under its own lock (m_transmitter).
struct DspKalyx2::TxChain
{
    static constexpr unsigned filterTaps = 1025;

    TxChainSettings settings;
    DeviceFunctionsAbstract::Mode mode = DeviceFunctionsAbstract::LSB;
    bool comPtt = false;
    bool cwInSsb = false;
    double ssbLow = 60.0, ssbHigh = 2700.0;   // Hz
    double diglLow = 60.0, diglHigh = 2700.0; // Hz
    double diguLow = 60.0, diguHigh = 2700.0; // Hz
    double nfmDeviation = 6250.0;             // Hz
    double tunePhase = 0.0;                   // cycles
    double fmPhase = 0.0;                     // cycles
    tarvFastFir sideband;

    TxChain() { design(); }

    void setMode(DeviceFunctionsAbstract::Mode m)
    {
        if (m == mode)
            return;
        mode = m;
        design();
    }

    // The sideband filter of the mode: the upper or the lower band of the audio.
    void design()
    {
        double low = ssbLow, high = ssbHigh;
        if (mode == DeviceFunctionsAbstract::DIGL) {
            low = diglLow;
            high = diglHigh;
        } else if (mode == DeviceFunctionsAbstract::DIGU) {
            low = diguLow;
            high = diguHigh;
        }
        const bool lower = mode == DeviceFunctionsAbstract::LSB || mode == DeviceFunctionsAbstract::DIGL;
        const double f1 = lower ? -high : low;
        const double f2 = lower ? -low : high;
        sideband.init(tarvFastFir::BandPass, f1 / DspKalyx2::internalRate, f2 / DspKalyx2::internalRate,
                      filterTaps);
    }

    void clear()
    {
        sideband.clear();
        fmPhase = 0.0;
    }

    // Audio (re) of `in` to transmit IQ in `out`, n samples.
    void modulate(const COMPLEX* in, COMPLEX* out, unsigned n)
    {
        switch (mode) {
        case DeviceFunctionsAbstract::AM:
        case DeviceFunctionsAbstract::SAM:
            for (unsigned i = 0; i < n; ++i)
                out[i] = COMPLEX{0.5 * (1.0 + std::clamp(in[i].re, -1.0, 1.0)), 0.0};
            return;
        case DeviceFunctionsAbstract::DSB:
            for (unsigned i = 0; i < n; ++i)
                out[i] = COMPLEX{in[i].re, 0.0};
            return;
        case DeviceFunctionsAbstract::NFM:
        case DeviceFunctionsAbstract::WFM:
            for (unsigned i = 0; i < n; ++i) {
                fmPhase += nfmDeviation * std::clamp(in[i].re, -1.0, 1.0) / DspKalyx2::internalRate;
                fmPhase -= std::floor(fmPhase);
                out[i] = COMPLEX{std::cos(sigproc::twoPi * fmPhase), std::sin(sigproc::twoPi * fmPhase)};
            }
            return;
        case DeviceFunctionsAbstract::CW:
            for (unsigned i = 0; i < n; ++i)
                out[i] = COMPLEX{0.0, 0.0};
            return;
        default:
            // A real signal carries half its power in each sideband; the band
            // filter passes with a gain of -1.
            for (unsigned i = 0; i < n; ++i)
                out[i] = COMPLEX{in[i].re, 0.0};
            sideband.process(out, static_cast<int>(n));
            for (unsigned i = 0; i < n; ++i)
                out[i] = COMPLEX{-2.0 * out[i].re, -2.0 * out[i].im};
            return;
        }
    }
};

DspKalyx2::DspKalyx2(unsigned int receivers, tp::ThreadPoolImpl& pool, SignalAnalyzerAbstract* analyzer,
                     BridgeAbstract* bridge, Options* options, std::shared_ptr<FunctionsKalyx2> functions)
    : QObject(nullptr)
    , m_pool(pool)
    , m_analyzer(analyzer)
    , m_bridge(bridge)
    , m_options(options)
    , m_functions(std::move(functions))
{
    m_diglOffset = -2200;
    m_diguOffset = 1500;
    m_audioBlock.assign(ringSize, COMPLEX{0.0, 0.0});
    m_soundCardBlock.reserve(ringSize);
    m_txSpectrumBlock.reserve(ringSize);
    m_deviceAudioRing = std::make_unique<CircularBuffer<COMPLEX>>(ringSize);
    m_soundCardRing = std::make_unique<CircularBuffer<COMPLEX>>(ringSize);
    m_soundCardResampler = std::make_unique<tarvResampler>();
    m_soundCardResampler->init(internalRate, soundCardRate);
    m_soundCardWork.resize(static_cast<size_t>(m_soundCardResampler->outputsFor(static_cast<int>(ringSize))));

    m_ddsFrequencies.assign(receivers, 1900000.0);
    for (unsigned int i = 0; i < receivers; ++i) {
        auto receiver = zq::memory::make_safe_ptr<tarvReceiverKalyx2>(i);
        receiver->setSampleRate(internalRate);
        receiver->setBandFilterTaps(1537);
        receiver->setBandFilter(0, -3000.0, -60.0);
        receiver->setMode(DeviceFunctionsAbstract::LSB);
        receiver->setCwPitch(700.0);
        // Its meters and stereo indicator go to the sensor hub (setSensors).
        m_receivers.push_back(receiver);

        auto rx = zq::memory::make_safe_ptr<PanSpectrumKalyx2>(i, m_pool);
        rx->init(m_fftSize, Window::BLACKMAN_NUTTALL);
        rx->setAverSpectrNum(m_averSpectrNum);
        rx->setAverSpectrType(m_averSpectrType);
        connect(rx.get(), &PanSpectrumKalyx2::spectrum, this, &DspKalyx2::rxSpectrum);
        m_rxSpectra.push_back(rx);

        auto tx = zq::memory::make_safe_ptr<PanSpectrumKalyx2>(i, m_pool);
        tx->init(m_fftSize, Window::BLACKMAN_NUTTALL);
        tx->setAverSpectrNum(m_averSpectrNum);
        tx->setAverSpectrType(m_averSpectrType);
        tx->setTrxMode(true);
        connect(tx.get(), &PanSpectrumKalyx2::spectrum, this, &DspKalyx2::txSpectrum);
        m_txSpectra.push_back(tx);

        m_bandFilters.push_back(FilterBand{-3000.0, -60.0});
        m_modes.push_back(DeviceFunctionsAbstract::LSB);
        m_apf.push_back(false);
        m_dse.push_back(false);

        auto audioRing = std::make_shared<Kestrova::QRingBuffer64fc>();
        audioRing->resize(audioRingSize);
        m_audioRings.push_back(audioRing);
        m_iqRings.push_back(std::make_shared<CircularBuffer<COMPLEX>>(ringSize));
    }

    m_transmitter = zq::memory::make_safe_ptr<TxChain>();
    m_mixer = zq::memory::make_safe_ptr<tarvMixerKalyx2>();
    m_mixer->setVolume(1.0);

    m_bandScopeSpectrum = zq::memory::make_safe_ptr<PanSpectrumKalyx2>(0u, m_pool);
    m_bandScopeSpectrum->init(4096, Window::BLACKMAN);
    m_bandScopeSpectrum->setAverSpectrNum(25);
    m_bandScopeSpectrum->hideSlopes = false;
    connect(m_bandScopeSpectrum.get(), &PanSpectrumKalyx2::spectrum, this, [this](unsigned int) { emit bandscope(); });

    // The device rate follows the page's sample-rate choice.
    if (m_options && m_options->cbSampleRate) {
        connect(m_options->cbSampleRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this](int index) {
                    if (index >= 0 && index < kalyx2::sampleRateList.size())
                        changedSampleRate(kalyx2::sampleRateList.at(index));
                });
    }

    // The microphone level while transmitting, read from the stream side.
    m_micMeterTimer = new QTimer(this);
    m_micMeterTimer->setInterval(100);
    connect(m_micMeterTimer, &QTimer::timeout, this, [this] {
        const double peak = m_micPeak.exchange(0.0);
        emit micMeter(20.0 * std::log10(peak + 1e-10));
    });
}

DspKalyx2::~DspKalyx2()
{
    if (m_started)
        Start(false);
}

// --- run-time paths ---------------------------------------------------------

void DspKalyx2::Start(bool start)
{
    if (m_started == start)
        return;
    m_started = start;
    if (!start) {
        m_bandScopeSpectrum->setSendSpectrum(false);
        for (auto& spectrum : m_rxSpectra)
            spectrum->setSendSpectrum(false);
        for (auto& spectrum : m_txSpectra)
            spectrum->setSendSpectrum(false);
        for (auto& receiver : m_receivers)
            receiver->Stop();
        return;
    }

    if (m_analyzer)
        m_analyzer->setTxSampleRate(internalRate);
    // The device rate the stream runs at.
    if (m_functions)
        m_sampleRate = m_functions->getCurrentSampleRateRX();
    const double rate = m_sampleRate;
    m_muteBlocks = startMuteBlocks;
    clearRx();
    clearTx();
    m_soundCardRing->clear();
    m_soundCardReset = true;
    clearSpectrum(false);
    m_txOnlyMic = 0;
    m_bandScopeSpectrum->setSendSpectrum(m_bandscopeEnable);
    for (auto& spectrum : m_rxSpectra) {
        spectrum->init(m_fftSize, Window::BLACKMAN_NUTTALL);
        spectrum->setAverSpectrNum(m_averSpectrNum);
        spectrum->setAverSpectrType(m_averSpectrType);
        spectrum->setSendSpectrum(true);
    }
    for (size_t i = 0; i < m_txSpectra.size(); ++i) {
        auto& spectrum = m_txSpectra[i];
        spectrum->init(m_fftSize, Window::BLACKMAN_NUTTALL);
        spectrum->setAverSpectrNum(m_averSpectrNum);
        spectrum->setAverSpectrType(m_averSpectrType);
        spectrum->setSendSpectrum(m_modes[i] != DeviceFunctionsAbstract::CW || m_monitorEnable);
    }
    for (auto& receiver : m_receivers) {
        std::lock_guard<zq::memory::safe_ptr<tarvReceiverKalyx2>> lock(receiver);
        receiver.get()->setSampleRate(rate);
        receiver.get()->Start();
    }
    for (auto& ring : m_audioRings)
        ring->clear();
    MicrophoneKalyx2::instance()->reset();
}

void DspKalyx2::changedSampleRate(double rate)
{
    if (!(rate > 0.0) || qFuzzyCompare(rate, m_sampleRate))
        return;
    m_sampleRate = rate;
    // Every receiver starts over at the new rate.
    for (auto& receiver : m_receivers)
        receiver->setSampleRate(rate);
    clearRx();
}

void DspKalyx2::postSpectrum(const zq::memory::safe_ptr<PanSpectrumKalyx2>& spectrum)
{
    // The spectrum serialises its own jobs; the job keeps the object alive.
    auto held = spectrum;
    m_pool.post([held] { held.get()->process(); });
}

bool DspKalyx2::processRx(QVector<COMPLEX>* rx, QVector<COMPLEX>& audio, unsigned int, unsigned int count)
{
    if (rx != nullptr)
        onRxProcess(rx, std::min<unsigned int>(count, receiverCount()));
    const int wanted = audio.size();
    if (wanted < 1 || m_deviceAudioRing->stored() < static_cast<unsigned>(wanted))
        return false;
    return m_deviceAudioRing->read(audio.data(), wanted);
}

void DspKalyx2::onRxProcess(QVector<COMPLEX>* rx, unsigned int count)
{
    if (count == 0)
        return;
    const int n = rx[0].size();
    if (n < static_cast<int>(packetLength) || n > static_cast<int>(ringSize))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        if (rx[i].size() < n)
            return; // a malformed set: every receiver needs a whole packet
    }

    for (unsigned int i = 0; i < count; ++i) {
        COMPLEX* block = rx[i].data();
        if (m_iqServer)
            m_iqServer->writeIQ(i, block, static_cast<uint>(n));
        if (m_iqRings[i]->space() >= static_cast<unsigned>(n))
            m_iqRings[i]->write(block, n);
        if (m_rxSpectra[i]->addBuffer(block, n)) {
            try {
                postSpectrum(m_rxSpectra[i]);
            } catch (const std::exception&) {
                ++m_droppedSpectra; // the next interval posts again
            }
        }
        if (m_receivers[i]->process(block, m_audioBlock.data(), n)) {
            const auto& voice = i < m_voices.size() ? m_voices[i] : nullptr;
            if (voice && voice->isRec())
                voice->process(m_audioBlock.data(), static_cast<unsigned int>(n), false);
            m_audioRings[i]->write(m_audioBlock.data(), static_cast<unsigned>(n));
        }
    }

    unsigned m = static_cast<unsigned>(n);
    for (unsigned int i = 0; i < count; ++i)
        m = std::min(m, m_audioRings[i]->stored());
    if (m == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        m_audioRings[i]->read(rx[i].data(), m);

    m_mixer->process(rx, m_audioBlock.data(), m, count);
    if (m_muteBlocks > 0) {
        std::fill(m_audioBlock.begin(), m_audioBlock.begin() + m, COMPLEX{0.0, 0.0});
        --m_muteBlocks;
    }
    for (unsigned k = 0; k < m; ++k)
        m_audioBlock[k] = COMPLEX{m_audioBlock[k].re * mixLevel, m_audioBlock[k].im * mixLevel};
    if (m_deviceAudioRing->space() >= m)
        m_deviceAudioRing->write(m_audioBlock.data(), static_cast<int>(m));

    if (m_soundCardOpen) {
        if (m_soundCardReset.exchange(false))
            m_soundCardResampler->Clear();
        int produced = 0;
        m_soundCardResampler->process(m_audioBlock.data(), m_soundCardWork.data(), static_cast<int>(m), produced);
        m_soundCardRing->write(m_soundCardWork.data(), produced); // a full ring drops the block
    }
}

DspKalyx2::TxAudioInput DspKalyx2::txAudioSource() const
{
    const unsigned int t = m_activeTransmitter;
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
    if (in.size() < n)
        in.resize(n, COMPLEX{0.0, 0.0});
    out.resize(n);
    const unsigned int t = m_activeTransmitter;
    if (m_audioServer)
        m_audioServer->chronoClock(t, 5.0f);

    DeviceFunctionsAbstract::Mode mode;
    {
        std::lock_guard<zq::memory::safe_ptr<TxChain>> lock(m_transmitter);
        TxChain* chain = m_transmitter.get();
        mode = chain->mode;
        if (m_txToneMode) {
            // The tune carrier, offset from the carrier frequency.
            const double step = -tuneToneHz / internalRate;
            for (unsigned i = 0; i < n; ++i) {
                in[i] = COMPLEX{1.0, 0.0};
                const double arg = sigproc::twoPi * chain->tunePhase;
                out[i] = COMPLEX{std::cos(arg), std::sin(arg)};
                chain->tunePhase += step;
                chain->tunePhase -= std::floor(chain->tunePhase);
            }
        } else {
            const TxAudioInput source = txAudioSource();
            extractTxAudio(source, in, mode);
            double peak = 0.0;
            for (unsigned i = 0; i < n; ++i)
                peak = std::max(peak, std::fabs(in[i].re));
            if (peak > m_micPeak.load(std::memory_order_relaxed))
                m_micPeak.store(peak, std::memory_order_relaxed);
            chain->modulate(in.data(), out.data(), n);
        }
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
    const unsigned long delay = m_rxToTxDelaySamples;
    for (unsigned i = 0; i < n && m_rxToTxDelayCount < delay; ++i, ++m_rxToTxDelayCount)
        out[i] = COMPLEX{0.0, 0.0};

    // Output gain, smoothed with a 1 ms time constant.
    double gain = m_txGain;
    const double target = m_txGainTarget;
    for (unsigned i = 0; i < n; ++i) {
        gain = gain * txGainCoef + (1.0 - txGainCoef) * target;
        out[i] = COMPLEX{out[i].re * gain, out[i].im * gain};
    }
    m_txGain = gain;
    return true;
}

void DspKalyx2::extractTxAudio(TxAudioInput source, std::vector<COMPLEX>& in, DeviceFunctionsAbstract::Mode mode)
{
    if (mode == DeviceFunctionsAbstract::CW)
        return;
    const unsigned n = static_cast<unsigned>(in.size());
    const unsigned int t = m_activeTransmitter;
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
            return;
        }
        break;
    case TxAudioServer:
        if (m_audioServer && m_audioServer->read(t, in.data(), n))
            return;
        break;
    case TxVac: // the cable's transmit audio is not carried in this engine
    default:
        break;
    }
    std::fill(in.begin(), in.end(), COMPLEX{0.0, 0.0});
}

void DspKalyx2::processBs(QVector<COMPLEX>& frame)
{
    if (frame.isEmpty())
        return;
    if (m_zone & 1) {
        for (auto& s : frame)
            s = COMPLEX{s.im, s.re};
    }
    if (m_bandScopeSpectrum->addBuffer(frame.constData(), frame.size()))
        postSpectrum(m_bandScopeSpectrum); // a full queue reaches the caller
}

void DspKalyx2::clearBandScope()
{
    m_bandScopeSpectrum->clear();
}

bool DspKalyx2::readSpectrum(unsigned int receiver, std::vector<float>& first, std::vector<float>& second)
{
    if (receiver >= m_rxSpectra.size())
        return false;
    m_rxSpectra[receiver]->getSpectrum(first, second);
    return true;
}

bool DspKalyx2::readTxSpectrum(unsigned int transceiver, std::vector<float>& first, std::vector<float>& second)
{
    if (transceiver >= m_txSpectra.size())
        return false;
    m_txSpectra[transceiver]->getSpectrum(first, second);
    return true;
}

void DspKalyx2::readBandScopeSpectrum(std::vector<float>& first, std::vector<float>& second)
{
    m_bandScopeSpectrum->getSpectrum(first, second);
}

zq::memory::safe_ptr<tarvReceiverKalyx2> DspKalyx2::receiver(unsigned int index) const
{
    return index < m_receivers.size() ? m_receivers[index] : zq::memory::safe_ptr<tarvReceiverKalyx2>();
}

CircularBuffer<COMPLEX>* DspKalyx2::getIqRingBuffer(unsigned int receiver)
{
    return receiver < m_iqRings.size() ? m_iqRings[receiver].get() : nullptr;
}

bool DspKalyx2::soundCardIO(std::vector<float>& in, std::vector<float>& out, unsigned long inChannels,
                            unsigned long outChannels)
{
    if (!m_started) {
        std::fill(out.begin(), out.end(), 0.0f);
        return true;
    }
    if (inChannels > 0) {
        const size_t frames = in.size() / inChannels;
        if (frames > 0 && frames <= m_soundCardBlock.capacity()) {
            m_soundCardBlock.resize(frames);
            for (size_t j = 0; j < frames; ++j) {
                m_soundCardBlock[j] = inChannels == 1 ? COMPLEX{in[j], 0.0}
                                                      : COMPLEX{in[j * inChannels], in[j * inChannels + 1]};
            }
            auto* microphone = MicrophoneKalyx2::instance();
            if (microphone->microphone() == MicrophoneKalyx2::MicPC)
                microphone->write(m_soundCardBlock);
        }
    }
    if (outChannels == 0)
        return true;
    const size_t frames = out.size() / outChannels;
    if (frames == 0 || frames > m_soundCardBlock.capacity() || m_soundCardRing->stored() < frames) {
        std::fill(out.begin(), out.end(), 0.0f);
        return true;
    }
    m_soundCardBlock.resize(frames);
    m_soundCardRing->read(m_soundCardBlock.data(), static_cast<int>(frames));
    std::fill(out.begin(), out.end(), 0.0f);
    for (size_t j = 0; j < frames; ++j) {
        out[j * outChannels] = static_cast<float>(m_soundCardBlock[j].re * soundCardLevel);
        if (outChannels > 1)
            out[j * outChannels + 1] = static_cast<float>(m_soundCardBlock[j].im * soundCardLevel);
    }
    return true;
}

void DspKalyx2::soundCardOpen()
{
    m_soundCardRing->clear();
    m_soundCardReset = true;
    m_soundCardOpen = true;
}

void DspKalyx2::soundCardClose()
{
    m_soundCardOpen = false;
}

// --- switching ----------------------------------------------------------------

void DspKalyx2::clearRx()
{
    for (auto& receiver : m_receivers)
        receiver->clear();
    for (auto& ring : m_audioRings)
        ring->clear();
    m_deviceAudioRing->clear();
}

void DspKalyx2::clearTx()
{
    m_transmitter->clear();
}

void DspKalyx2::clearSpectrum(bool tx)
{
    for (auto& spectrum : tx ? m_txSpectra : m_rxSpectra)
        spectrum->clear();
}

void DspKalyx2::setRxTxMode(bool transmit, bool forced)
{
    if (transmit == m_txMode && !forced)
        return;
    spdlog::info("{} {} ({}, {})", Q_FUNC_INFO, __LINE__, transmit, forced);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_txMode = transmit;
        if (transmit) {
            if (m_audioServer)
                m_audioServer->chronoClockReset();
            clearSpectrum(false);
            clearSpectrum(true);
            m_txGainTarget = 1.0;
            m_txGain = 1.0;
            clearTx();
            m_rxToTxDelayCount = 0;
            const unsigned int active = m_activeTransmitter;
            if (active < m_receivers.size()) {
                std::lock_guard<zq::memory::safe_ptr<TxChain>> txLock(m_transmitter);
                m_transmitter.get()->setMode(m_receivers[active]->Mode());
            }
        } else {
            clearRx();
        }
    }
    if (transmit) {
        m_micMeterTimer->start();
        if (m_micId == MicrophoneKalyx2::MicPC) {
            MicrophoneKalyx2::instance()->clearBuffer();
            emit clearMic();
        }
    } else {
        m_micMeterTimer->stop();
        emit sTxVoicePlaying(false);
    }
}

void DspKalyx2::setActiveTransmitter(unsigned int trx, bool active)
{
    if (!active || !validReceiver(trx))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activeTransmitter = trx;
    std::lock_guard<zq::memory::safe_ptr<TxChain>> txLock(m_transmitter);
    m_transmitter.get()->setMode(m_receivers[trx]->Mode());
}

void DspKalyx2::setTxMute()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const TxAudioInput source = txAudioSource();
    if (source == TxRadioMic || source == TxPcMic)
        m_txGainTarget = txMuteGain;
}

void DspKalyx2::setVacPtt(bool on)
{
    m_vacPtt = on;
    m_transmitter->comPtt = on;
}

void DspKalyx2::setTxCwInSsb(bool on)
{
    m_transmitter->cwInSsb = on;
}

bool DspKalyx2::txCwInSsb() const
{
    return m_transmitter->cwInSsb;
}

DeviceFunctionsAbstract::Mode DspKalyx2::transmitterMode() const
{
    return m_transmitter->mode;
}

// --- receiver settings ----------------------------------------------------------

DeviceFunctionsAbstract::Mode DspKalyx2::mode(unsigned int trx) const
{
    return validReceiver(trx) ? m_modes[trx] : DeviceFunctionsAbstract::LSB;
}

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

void DspKalyx2::setMode(unsigned int trx, unsigned int, DeviceFunctionsAbstract::Mode mode, bool force)
{
    if (!validReceiver(trx) || (mode == m_modes[trx] && !force))
        return;
    m_modes[trx] = mode;
    m_receivers[trx]->setMode(mode);
    m_txSpectra[trx]->setSendSpectrum(m_started && (mode != DeviceFunctionsAbstract::CW || m_monitorEnable));
}

void DspKalyx2::setDds(unsigned int trx, double freq)
{
    if (validReceiver(trx))
        m_ddsFrequencies[trx] = freq;
}

double DspKalyx2::dds(unsigned int trx) const
{
    return validReceiver(trx) ? m_ddsFrequencies[trx] : 0.0;
}

bool DspKalyx2::setZone(int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (value == m_zone)
        return false;
    m_zone = value;
    return true;
}

void DspKalyx2::setDownConvert(unsigned int trx, unsigned int ch, double freq)
{
    if (validReceiver(trx))
        m_receivers[trx]->setDownConvert(ch, freq);
}

void DspKalyx2::setSpectrumSize(unsigned int size)
{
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

void DspKalyx2::setMute(unsigned int trx, int ch, bool on)
{
    if (trx >= 2)
        return;
    if (ch < 0)
        m_mixer->setMute(on);
    else if (validReceiver(trx))
        m_receivers[trx]->setMute(static_cast<unsigned>(ch), on);
}

void DspKalyx2::setAgcGain(unsigned int trx, unsigned int ch, int gain)
{
    if (validReceiver(trx))
        m_receivers[trx]->setAgcGain(ch, gain);
}

void DspKalyx2::setAgcMode(unsigned int trx, unsigned int ch, unsigned int mode)
{
    if (!validReceiver(trx) || ch != 0)
        return;
    m_receivers[trx]->setAgcParam(0.0, 0.0, 0, mode != 0);
}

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

void DspKalyx2::setEnableTxCTCSS(int trx, bool on)
{
    if (static_cast<unsigned>(trx) < 2)
        m_transmitter->settings.ctcssEnable = on;
}

void DspKalyx2::setToneTxCTCSS(int trx, int tone)
{
    if (static_cast<unsigned>(trx) < 2)
        m_transmitter->settings.ctcssTone = tone;
}

void DspKalyx2::setLevelCTCSS(int level)
{
    m_ctcssLevel = std::clamp(level, 10, 100);
}

void DspKalyx2::setSqlEnable(unsigned int trx, unsigned int, bool on)
{
    if (validReceiver(trx))
        m_receivers[trx]->setSqlEnable(0, on);
}

void DspKalyx2::setSqlValue(unsigned int trx, unsigned int, int level)
{
    if (validReceiver(trx))
        m_receivers[trx]->setSqlValue(0, level);
}

void DspKalyx2::setEqualizerEnable(unsigned int trx, bool on)
{
    if (validReceiver(trx))
        m_receivers[trx]->setEqualizerEnable(on);
}

void DspKalyx2::setEqualizerGains(unsigned int trx, const std::vector<int>& gains)
{
    if (validReceiver(trx) && !gains.empty())
        m_receivers[trx]->setEqualizerGains(gains);
}

void DspKalyx2::setWfmStereo(unsigned int trx, bool on)
{
    if (validReceiver(trx))
        m_receivers[trx]->setWfmStereo(on);
}

void DspKalyx2::setVfoBEnable(unsigned int trx, bool on)
{
    if (validReceiver(trx))
        m_receivers[trx]->setEnableChannelB(on);
}

void DspKalyx2::setMicAgcGain(int gain)
{
    m_transmitter->settings.agcGain = gain;
}

void DspKalyx2::setTxOnliMic(unsigned int trx, bool on)
{
    if (trx >= 2 || !validReceiver(trx))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (on)
        m_txOnlyMic |= 1u << trx;
    else
        m_txOnlyMic &= ~(1u << trx);
}

void DspKalyx2::setMultiRx(bool on)
{
    for (auto& receiver : m_receivers)
        receiver->setMultiRX(on);
}

void DspKalyx2::setBandscopeEnable(bool on)
{
    m_bandscopeEnable = on;
    m_bandScopeSpectrum->setSendSpectrum(on);
}

void DspKalyx2::setBurstToneEnable(unsigned int, bool on)
{
    m_transmitter->settings.burstToneEnable = on;
}

void DspKalyx2::setBurstToneFreq(unsigned int, double hz)
{
    m_transmitter->settings.burstToneFreq = hz;
}

void DspKalyx2::setIqServer(IqServerAbstract* server)
{
    m_iqServer = server;
}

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

void DspKalyx2::setHideSpectrumSlopes(bool on)
{
    m_hideSlopes = on;
    for (auto& spectrum : m_rxSpectra)
        spectrum->hideSlopes = on;
    for (auto& spectrum : m_txSpectra)
        spectrum->hideSlopes = on;
}

void DspKalyx2::changedDiglOffset(int hz)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& receiver : m_receivers)
        receiver->setDiglOffset(hz);
    m_diglOffset = hz;
}

void DspKalyx2::changedDiguOffset(int hz)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& receiver : m_receivers)
        receiver->setDiguOffset(hz);
    m_diguOffset = hz;
}

void DspKalyx2::setCwPitch(unsigned int receiver, double hz)
{
    if (validReceiver(receiver))
        m_receivers[receiver]->setCwPitch(hz);
}

void DspKalyx2::setVoices(const std::vector<std::shared_ptr<voiceRecorder>>& voices)
{
    m_voices = voices;
}

DspKalyx2::TxChainSettings DspKalyx2::txChainSettings() const
{
    return m_transmitter->settings;
}

bool DspKalyx2::apf(unsigned int trx) const
{
    return validReceiver(trx) && m_apf[trx];
}

bool DspKalyx2::dse(unsigned int trx) const
{
    return validReceiver(trx) && m_dse[trx];
}

// --- slots ----------------------------------------------------------------------

void DspKalyx2::onRnfEnabled(size_t, bool)
{
    // The radio notch filters are not part of this engine's receive path.
}

void DspKalyx2::onRnfParam(size_t, size_t, bool, double, double)
{
}

void DspKalyx2::setBin(uint receiver, bool state)
{
    if (validReceiver(receiver))
        m_receivers[receiver]->setEnableBIN(state);
}

void DspKalyx2::setNb1(uint, bool)
{
}

void DspKalyx2::setNb2(uint, bool)
{
}

void DspKalyx2::setNr(uint receiver, bool state)
{
    if (validReceiver(receiver))
        m_receivers[receiver]->setEnableNr(state);
}

void DspKalyx2::setAnf(uint receiver, bool state)
{
    if (validReceiver(receiver))
        m_receivers[receiver]->setEnableAnf(state);
}

void DspKalyx2::setApf(uint receiver, bool state)
{
    if (!validReceiver(receiver))
        return;
    m_apf[receiver] = state;
    m_receivers[receiver]->setEnableApf(state);
}

void DspKalyx2::setDse(uint receiver, bool state)
{
    if (!validReceiver(receiver))
        return;
    m_dse[receiver] = state;
    m_receivers[receiver]->setEnableDse(state);
}

void DspKalyx2::onDisconnect()
{
}

void DspKalyx2::onConnect()
{
}

// Transmit-chain settings: kept under the transmitter's lock.
#define KALYX2_TX_SETTING(slot, type, field)                                                        \
    void DspKalyx2::slot(type value) { m_transmitter->settings.field = value; }
#define KALYX2_TX_INDEXED(slot, type, field, count)                                                 \
    void DspKalyx2::slot(uint index, type value)                                                    \
    {                                                                                               \
        if (index < count)                                                                          \
            m_transmitter->settings.field[index] = value;                                           \
    }

KALYX2_TX_SETTING(setTxDcBlockEnable, bool, dcBlockEnable)
KALYX2_TX_SETTING(setTxDcBlockTau, uint, dcBlockTau)
KALYX2_TX_SETTING(setTxNoiseGateEnable, bool, noiseGateEnable)
KALYX2_TX_SETTING(setTxNoiseGateRatio, double, noiseGateRatio)
KALYX2_TX_SETTING(setTxNoiseGateThreshold, int, noiseGateThreshold)
KALYX2_TX_SETTING(setTxNoiseGateAttack, uint, noiseGateAttack)
KALYX2_TX_SETTING(setTxNoiseGateRelease, uint, noiseGateRelease)
KALYX2_TX_SETTING(setTxCompEnable, bool, compEnable)
KALYX2_TX_SETTING(setTxCompRatio, double, compRatio)
KALYX2_TX_SETTING(setTxCompThreshold, int, compThreshold)
KALYX2_TX_SETTING(setTxCompAttack, uint, compAttack)
KALYX2_TX_SETTING(setTxCompRelease, uint, compRelease)
KALYX2_TX_SETTING(setTxCompType, uint, compType)
KALYX2_TX_SETTING(setTxCompKnee, uint, compKnee)
KALYX2_TX_SETTING(setTxAgcEnable2, bool, agcEnable)
KALYX2_TX_SETTING(setTxAgcAttack, double, agcAttack)
KALYX2_TX_SETTING(setTxAgcRelease, uint, agcRelease)
KALYX2_TX_SETTING(setTxAgcHangTime, uint, agcHangTime)
KALYX2_TX_SETTING(setTxAgcMaxAmplitude, int, agcMaxAmplitude)
KALYX2_TX_SETTING(setTxLimiterEnable, bool, limiterEnable)
KALYX2_TX_SETTING(setTxLimiterAttack, double, limiterAttack)
KALYX2_TX_SETTING(setTxLimiterRelease, uint, limiterRelease)
KALYX2_TX_SETTING(setTxLimiterHangTime, uint, limiterHangTime)
KALYX2_TX_SETTING(setTxLimiterInputBoost, int, limiterInputBoost)
KALYX2_TX_SETTING(setTxLimiterMaxAmplitude, int, limiterMaxAmplitude)
KALYX2_TX_SETTING(setTxClipperEnable, bool, clipperEnable)
KALYX2_TX_SETTING(setTxClipperType, uint, clipperType)
KALYX2_TX_SETTING(setTxClipperKnee, double, clipperKnee)
KALYX2_TX_SETTING(setTxClipperThreshold, int, clipperThreshold)
KALYX2_TX_SETTING(setTxClipperOutGain, double, clipperOutGain)
KALYX2_TX_INDEXED(onTxFilterEnable, bool, filterEnable, 5u)
KALYX2_TX_INDEXED(onTxFilterType, uint, filterType, 5u)
KALYX2_TX_INDEXED(onTxFilterFreq, double, filterFreq, 5u)
KALYX2_TX_INDEXED(onTxFilterQuality, double, filterQuality, 5u)
KALYX2_TX_INDEXED(onTxFilterGain, double, filterGain, 5u)
KALYX2_TX_SETTING(onTxEqualizerEnable, bool, equalizerEnable)
KALYX2_TX_SETTING(onTxEqualizerGain, double, equalizerGain)
KALYX2_TX_INDEXED(onTxEqualizerBandGain, double, equalizerBandGain, 10u)
KALYX2_TX_INDEXED(onTxEqualizerBandFreq, double, equalizerBandFreq, 10u)
KALYX2_TX_INDEXED(onTxEqualizerBandQuality, double, equalizerBandQuality, 10u)
KALYX2_TX_SETTING(onTxRotatorEnable, bool, rotatorEnable)
KALYX2_TX_SETTING(onTxRotatorTaps, int, rotatorTaps)
KALYX2_TX_SETTING(onTxRotatorFreq, int, rotatorFreq)
KALYX2_TX_SETTING(setTxPreProcEnable, bool, preProcEnable)
KALYX2_TX_SETTING(setTxPreProcAttack, int, preProcAttack)
KALYX2_TX_SETTING(setTxPreProcRelease, int, preProcRelease)
KALYX2_TX_SETTING(setTxPreProcBoost, int, preProcBoost)
KALYX2_TX_SETTING(setTxPreProcMode, int, preProcMode)
KALYX2_TX_SETTING(onTxReverbEnable, bool, reverbEnable)
KALYX2_TX_SETTING(onTxReverbMix, double, reverbMix)
KALYX2_TX_SETTING(onTxReverbPreDelay, double, reverbPreDelay)
KALYX2_TX_SETTING(onTxReverbEarlyMix, double, reverbEarlyMix)
KALYX2_TX_SETTING(onTxReverbRoomSize, double, reverbRoomSize)
KALYX2_TX_SETTING(onTxReverbDensity, double, reverbDensity)
KALYX2_TX_SETTING(onTxReverbFreqBand, double, reverbFreqBand)
KALYX2_TX_SETTING(onTxReverbFreqDump, double, reverbFreqDump)
KALYX2_TX_SETTING(onTxReverbDecay, double, reverbDecay)
KALYX2_TX_SETTING(onTxReverbGain, double, reverbGain)

#undef KALYX2_TX_SETTING
#undef KALYX2_TX_INDEXED

void DspKalyx2::setWaterfallFilter(bool state)
{
    m_waterfallFilter = state;
    for (auto& spectrum : m_rxSpectra)
        spectrum->setEnableKeyClickFilter(state);
    for (auto& spectrum : m_txSpectra)
        spectrum->setEnableKeyClickFilter(state);
    m_bandScopeSpectrum->setEnableKeyClickFilter(state);
}

void DspKalyx2::setRxToTxDelay(int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    value = std::clamp(value, 0, 1000);
    m_rxToTxDelayMs = value;
    m_rxToTxDelaySamples = static_cast<unsigned long>(std::lround(value * internalRate / 1000.0));
}

void DspKalyx2::setTxToneMode(bool state)
{
    if (state == m_txToneMode)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_txToneMode = state;
    clearSpectrum(false);
    clearSpectrum(true);
}

void DspKalyx2::setToneEnable(bool state)
{
    m_toneEnable = state;
}

void DspKalyx2::setTone1Freq(int value)
{
    m_tone1Freq = value;
}

void DspKalyx2::setTone2Freq(int value)
{
    m_tone2Freq = value;
}

void DspKalyx2::setTone2Enable(bool state)
{
    m_tone2Enable = state;
}

void DspKalyx2::setMicID(uint index)
{
    if (index == m_micId)
        return;
    const uint id = std::min<uint>(index, 2u);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_micId = id;
    }
    if (id == 2)
        MicrophoneKalyx2::instance()->reset();
}

uint DspKalyx2::micID() const
{
    return m_micId;
}

void DspKalyx2::setMonitorEnable(bool state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitorEnable = state;
    if (!m_started)
        return;
    for (size_t i = 0; i < m_txSpectra.size(); ++i)
        m_txSpectra[i]->setSendSpectrum(state || m_modes[i] != DeviceFunctionsAbstract::CW);
}

void DspKalyx2::setMonitorVoiceEnable(bool state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitorVoiceEnable = state;
}

void DspKalyx2::setMonitorValue(double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitorValue = value;
}

void DspKalyx2::setRit(uint receiver, uint channel, double value)
{
    if (validReceiver(receiver))
        m_receivers[receiver]->setRit(channel, value);
}
