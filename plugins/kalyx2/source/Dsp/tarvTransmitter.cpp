#include "tarvTransmitter.h"

#include "Cessb.h"
#include "Heterodyne.h"
#include "Ks_Agc.h"
#include "Ks_Biquad.h"
#include "Ks_Compressor.h"
#include "Ks_Limiter.h"
#include "Ks_NoiseGate.h"
#include "Ks_PhaseRotator.h"
#include "Ks_Proccessor.h"
#include "ModulatorAM.h"
#include "ModulatorNFM.h"
#include "ModulatorSSB.h"
#include "ParametricEqualizer10.h"
#include "Vector.h"
#include "tarvFastFir.h"
#include "tarvIirFilter.h"
#include "tarvPeakMeter.h"

#include <algorithm>
#include <cmath>

using Kestrova::CppDsp::Ks_Agc;
using Kestrova::CppDsp::Ks_Biquad;
using Kestrova::CppDsp::Ks_Compressor;
using Kestrova::CppDsp::Ks_Limiter;
using Kestrova::CppDsp::Ks_NoiseGate;
using Kestrova::CppDsp::Ks_PhaseRotator;
using Kestrova::CppDsp::Ks_Proccessor;

namespace {

constexpr unsigned clipperTaps = 500;
constexpr double clipperBandHigh = 0.128; // 5000 Hz at 39062.5 Hz
constexpr unsigned monitorOrder = 8;
constexpr double monitorRipple = 1.0; // dB
const double monitorBoost = std::pow(10.0, 0.04);
const double sidebandBoost = std::pow(10.0, 0.15);
const double hostAudioBoost = std::pow(10.0, 0.145);

double onePole(double ms, double rate)
{
    return std::exp(-1000.0 / (ms * rate));
}

bool differs(double a, double b)
{
    return std::fabs(a - b) * 1e12 > std::min(std::fabs(a), std::fabs(b));
}

// A hang time from the panel: whole ms, 0 counts as 1, negative or above
// 3000 as 3000.
int hangMs(double ms)
{
    if (!(ms >= 0.0) || ms > 3000.0)
        return 3000;
    return std::max(1, static_cast<int>(ms));
}

bool isSsb(DeviceFunctionsAbstract::Mode m)
{
    return m == DeviceFunctionsAbstract::LSB || m == DeviceFunctionsAbstract::USB;
}

bool isAmFamily(DeviceFunctionsAbstract::Mode m)
{
    return m == DeviceFunctionsAbstract::AM || m == DeviceFunctionsAbstract::SAM || m == DeviceFunctionsAbstract::DSB;
}

void setupAgc(Ks_Agc<double>& agc, double rate, double attack, double decay, int hang, double minDb, double maxDb)
{
    agc.setEnabled(true);
    agc.setSampleRate(rate);
    agc.setAttack(attack);
    agc.setDecay(decay);
    agc.setHang(hang);
    agc.setMinGain(minDb);
    agc.setMaxGain(maxDb);
}

} // namespace

struct tarvTransmitter::Blocks
{
    kalyx2::Heterodyne diglOscillator;
    kalyx2::Heterodyne diguOscillator;
    ModulatorAM modulatorAm;
    ModulatorNFM modulatorNfm;
    ModulatorSSB modulatorDsb, modulatorUsb, modulatorLsb, modulatorDigl, modulatorDigu;
    Cessb clipper;
    tarvFastFir clipperFilter;
    Ks_NoiseGate<double> noiseGate;
    Ks_Compressor<double> compressor;
    Ks_Agc<double> digitalAgc, speechAgc, outputAgc, voiceAgc;
    Ks_Limiter<double> limiter;
    ParametricEqualizer10 equalizer;
    Ks_PhaseRotator<double> rotator;
    Ks_Proccessor<double> preProcessor;
    tarvIirFilter monitorFilter;
    Ks_Biquad<double> filters[filterCount];
    tarvPeakMeter meter;
};

tarvTransmitter::tarvTransmitter()
    : QObject(nullptr), b(std::make_unique<Blocks>()), m_dcBlockCoefficient(onePole(5.0, 39062.5)),
      m_fadeInCoefficient(onePole(50.0, 39062.5))
{
    const double rate = m_sampleRate;
    m_dcBlockCoefficient = onePole(m_dcBlockTau, m_dcBlockRate);

    auto& gate = b->noiseGate;
    gate.setSampleRate(rate);
    gate.setAttack(10.0);
    gate.setRelease(10.0);
    gate.setRatio(2.0);
    gate.setThreshold(-45.0);
    gate.setEnable(false);

    auto& comp = b->compressor;
    comp.setSampleRate(rate);
    comp.setRatio(3.0);
    comp.setThreshold(-40.0);
    comp.setAttack(5.0);
    comp.setRelease(10.0);
    comp.setKneeSize(10.0);
    comp.setType(0);
    comp.setEnable(false);

    setupAgc(b->speechAgc, rate, 0.5, 400.0, 400, -20.0, 0.0);
    setupAgc(b->outputAgc, rate, 0.2, 50.0, 50, -60.0, 0.0);
    setupAgc(b->digitalAgc, rate, 1.0, 400.0, 400, -60.0, 0.0);
    b->digitalAgc.setFixedGain(0.0);
    setupAgc(b->voiceAgc, rate, 1.0, 400.0, 400, -60.0, 0.0);
    b->voiceAgc.setTarget(3.0);

    auto& lim = b->limiter;
    lim.setSampleRate(rate);
    lim.setEnable(false);
    lim.setAttack(10.0);
    lim.setRelease(10.0);
    lim.setHangTime(100);
    lim.setInputBoost(0.0);
    lim.setMaxAmplitude(0.0); // a linear limit of 1 until the panel sets one

    auto& pre = b->preProcessor;
    pre.setSampleRate(rate);
    pre.setAttack(10.0);
    pre.setRelease(10.0);
    pre.setBoost(20.0);
    pre.setCurve(1);
    pre.setEnable(false);

    m_fadeInCoefficient = onePole(m_fadeInTime, m_fadeInRate);

    for (unsigned i = 0; i < filterCount; ++i) {
        b->filters[i].setParam(Kestrova::Lowpass, m_filterFreqs[i] / rate, m_filterQualities[i], m_filterGains[i]);
        b->filters[i].setEnable(false);
    }
    b->equalizer.setSampleRate(rate);
    b->equalizer.setEnable(false);

    b->clipperFilter.init(tarvFastFir::BandPass, 0.0, clipperBandHigh, clipperTaps);
    b->clipper.setEnable(true);
    setClipperThreshold(-12.0);

    b->modulatorNfm.setTaps(500);
    setSampleRate(rate);

    b->diglOscillator.setShift(-m_diglOffset, rate);
    b->diguOscillator.setShift(-m_diguOffset, rate);

    m_signalBeforeModulator.reserve(maxChunk);
    m_signalAfterModulator.reserve(maxChunk);
}

tarvTransmitter::~tarvTransmitter() = default;

void tarvTransmitter::setSampleRate(double rate)
{
    m_sampleRate = rate;
    b->modulatorAm.setBandwidth(-m_bandwidthAm / rate, m_bandwidthAm / rate);
    b->modulatorNfm.setSampleRate(rate);
    b->modulatorNfm.setBandwidth(-m_bandwidthNfm / rate, m_bandwidthNfm / rate);
    b->modulatorNfm.setDiviation(m_deviationNfm);
    b->modulatorDsb.setBandwidth(-m_bandwidthDsb / rate, m_bandwidthDsb / rate);
    b->modulatorLsb.setBandwidth(m_bandLsb.first / rate, m_bandLsb.second / rate);
    b->modulatorUsb.setBandwidth(m_bandUsb.first / rate, m_bandUsb.second / rate);
    b->modulatorDigl.setBandwidth(m_bandDigl.first / rate, m_bandDigl.second / rate);
    b->modulatorDigu.setBandwidth(m_bandDigu.first / rate, m_bandDigu.second / rate);
    for (auto& f : b->filters)
        f.clear();
    redesignMonitor();
}

void tarvTransmitter::redesignMonitor()
{
    tarvIirFilter& monitor = b->monitorFilter;
    monitor.setEnable(false);
    double edge = 0.0;
    if (isAmFamily(m_mode))
        edge = m_bandwidthAm;
    else if (isSsb(m_mode))
        edge = m_bandUsb.second;
    else if (m_mode == DeviceFunctionsAbstract::NFM)
        edge = m_bandwidthNfm;
    else
        return;
    monitor.init(tarvIirFilter::ChebyshevI, tarvIirFilter::LowPass, edge, m_sampleRate, monitorOrder,
                 monitorRipple);
    monitor.setEnable(true);
}

void tarvTransmitter::setMode(DeviceFunctionsAbstract::Mode m)
{
    m_mode = m;
    redesignMonitor();
}

void tarvTransmitter::clear()
{
    m_outputGain = 0.0;
    m_fadeInGain = 1e-6;
    // Empties the look-ahead lines; the gains and hang counts stay.
    b->speechAgc.init();
    b->outputAgc.init();
    b->voiceAgc.init();
    m_dcPrevIn = COMPLEX{0.0, 0.0};
    m_dcPrevOut = COMPLEX{0.0, 0.0};
    b->modulatorAm.clear();
    b->modulatorNfm.clear();
    b->modulatorDsb.clear();
    b->modulatorUsb.clear();
    b->modulatorLsb.clear();
    b->modulatorDigl.clear();
    b->modulatorDigu.clear();
    b->equalizer.clear();
    b->monitorFilter.clear();
    b->clipperFilter.clear();
    b->rotator.clear();
    for (auto& f : b->filters)
        f.clear();
}

void tarvTransmitter::changedDiglOffset(int hz)
{
    if (hz == m_diglOffset)
        return;
    m_diglOffset = hz;
    b->diglOscillator.setShift(-static_cast<double>(hz), m_sampleRate);
}

void tarvTransmitter::changedDiguOffset(int hz)
{
    if (hz == m_diguOffset)
        return;
    m_diguOffset = hz;
    b->diguOscillator.setShift(-static_cast<double>(hz), m_sampleRate);
}

void tarvTransmitter::setBandwidthAM(double hz)
{
    if (std::isnan(hz))
        return;
    m_bandwidthAm = hz;
    b->modulatorAm.setBandwidth(-hz / m_sampleRate, hz / m_sampleRate);
    b->modulatorDsb.setBandwidth(-hz / m_sampleRate, hz / m_sampleRate);
    // The monitor of another mode stays as it is.
    if (isAmFamily(m_mode))
        redesignMonitor();
}

void tarvTransmitter::setBandwidthNFM(double hz)
{
    if (std::isnan(hz))
        return;
    m_bandwidthNfm = hz;
    b->modulatorNfm.setBandwidth(-hz / m_sampleRate, hz / m_sampleRate);
    if (m_mode == DeviceFunctionsAbstract::NFM)
        redesignMonitor();
}

void tarvTransmitter::setDiviationNFM(double hz)
{
    if (std::isnan(hz))
        return;
    b->modulatorNfm.setDiviation(hz);
    m_deviationNfm = b->modulatorNfm.deviation();
}

void tarvTransmitter::setBandwidthSSB(double low, double high)
{
    if (std::isnan(low) || std::isnan(high))
        return;
    m_bandLsb = {-high, -low};
    m_bandUsb = {low, high};
    b->modulatorLsb.setBandwidth(-high / m_sampleRate, -low / m_sampleRate);
    b->modulatorUsb.setBandwidth(low / m_sampleRate, high / m_sampleRate);
    if (isSsb(m_mode))
        redesignMonitor();
}

void tarvTransmitter::setBandwidthDIGL(double low, double high)
{
    if (std::isnan(low) || std::isnan(high))
        return;
    m_bandDigl = {-high, -low};
    b->modulatorDigl.setBandwidth(-high / m_sampleRate, -low / m_sampleRate);
}

void tarvTransmitter::setBandwidthDIGU(double low, double high)
{
    if (std::isnan(low) || std::isnan(high))
        return;
    m_bandDigu = {low, high};
    b->modulatorDigu.setBandwidth(low / m_sampleRate, high / m_sampleRate);
}

void tarvTransmitter::setFilterTapsSSB(int n)
{
    b->modulatorLsb.setTaps(n);
    b->modulatorUsb.setTaps(n);
}

void tarvTransmitter::setFilterTapsAM(int n)
{
    b->modulatorAm.setTaps(n);
    b->modulatorDsb.setTaps(n);
    b->modulatorNfm.setTaps(n);
}

void tarvTransmitter::setFilterTapsDIG(int n)
{
    b->modulatorDigl.setTaps(n);
    b->modulatorDigu.setTaps(n);
}

void tarvTransmitter::setBurstToneEnable(bool state)
{
    b->modulatorNfm.setBurstToneEnable(state);
}

void tarvTransmitter::setBurstToneFreq(double hz)
{
    if (!std::isnan(hz))
        b->modulatorNfm.setBurstToneFreq(hz);
}

void tarvTransmitter::setDcBlockTau(double ms)
{
    // A time constant of 0 or less would put the blocker's pole on or
    // outside the unit circle.
    const double tau = static_cast<float>(ms);
    if (!(tau > 0.0) || !std::isfinite(tau))
        return;
    m_dcBlockTau = tau;
    m_dcBlockCoefficient = onePole(m_dcBlockTau, m_dcBlockRate);
}

void tarvTransmitter::setNoiseGateEnable(bool state)
{
    b->noiseGate.setEnable(state);
}

void tarvTransmitter::setNoiseGateRatio(double value)
{
    if (!std::isnan(value))
        b->noiseGate.setRatio(value);
}

void tarvTransmitter::setNoiseGateThreshold(double dB)
{
    if (!std::isnan(dB))
        b->noiseGate.setThreshold(dB);
}

void tarvTransmitter::setNoiseGateAttack(double ms)
{
    if (!std::isnan(ms))
        b->noiseGate.setAttack(ms);
}

void tarvTransmitter::setNoiseGateRelease(double ms)
{
    if (!std::isnan(ms))
        b->noiseGate.setRelease(ms);
}

void tarvTransmitter::setCompEnable(bool state)
{
    b->compressor.setEnable(state);
}

void tarvTransmitter::setCompRatio(double value)
{
    if (!std::isnan(value))
        b->compressor.setRatio(value);
}

void tarvTransmitter::setCompThreshold(double dB)
{
    if (!std::isnan(dB))
        b->compressor.setThreshold(dB);
}

void tarvTransmitter::setCompKnee(double dB)
{
    if (!std::isnan(dB))
        b->compressor.setKneeSize(dB);
}

void tarvTransmitter::setCompAttack(double ms)
{
    if (!std::isnan(ms))
        b->compressor.setAttack(ms);
}

void tarvTransmitter::setCompRelease(double ms)
{
    if (!std::isnan(ms))
        b->compressor.setRelease(ms);
}

void tarvTransmitter::setCompType(unsigned value)
{
    b->compressor.setType(std::clamp(static_cast<int>(value), 0, 1));
}

void tarvTransmitter::setAgcGain(double dB)
{
    if (std::isnan(dB))
        return;
    b->speechAgc.setMaxGain(std::min(dB, 120.0));
    b->speechAgc.setFixedGain(std::clamp(dB, -60.0, 120.0));
}

void tarvTransmitter::setAgcEnable2(bool state)
{
    b->speechAgc.setEnabled(state);
}

void tarvTransmitter::setAgcAttack(double ms)
{
    if (!std::isnan(ms))
        b->speechAgc.setAttack(ms);
}

void tarvTransmitter::setAgcRelease(double ms)
{
    if (!std::isnan(ms))
        b->speechAgc.setDecay(ms);
}

void tarvTransmitter::setAgcHangTime(double ms)
{
    b->speechAgc.setHang(hangMs(ms));
}

void tarvTransmitter::setAgcMaxAmplitude(double dB)
{
    if (!std::isnan(dB))
        b->speechAgc.setTarget(std::clamp(dB, -100.0, 6.0));
}

void tarvTransmitter::setLimiterEnable(bool state)
{
    b->limiter.setEnable(state);
}

void tarvTransmitter::setLimiterAttack(double ms)
{
    if (!std::isnan(ms))
        b->limiter.setAttack(std::clamp(ms, 0.01, 100.0));
}

void tarvTransmitter::setLimiterRelease(double ms)
{
    if (!std::isnan(ms))
        b->limiter.setRelease(std::clamp(ms, 1.0, 100.0));
}

void tarvTransmitter::setLimiterHangTime(double ms)
{
    b->limiter.setHangTime(hangMs(ms));
}

void tarvTransmitter::setLimiterInputBoost(double dB)
{
    if (!std::isnan(dB))
        b->limiter.setInputBoost(std::clamp(dB, -100.0, 100.0));
}

void tarvTransmitter::setLimiterMaxAmplitude(double dB)
{
    if (std::isnan(dB))
        return;
    const double limited = std::clamp(dB, -100.0, 0.0);
    b->limiter.setMaxAmplitude(limited);
    b->limiter.maxAmplitude = 0.707 * std::pow(10.0, limited / 20.0);
}

void tarvTransmitter::setClipperEnable(bool state)
{
    b->clipper.setEnable(state);
}

void tarvTransmitter::setClipperThreshold(double value)
{
    if (!std::isnan(value))
        b->clipper.setThreshold(std::pow(10.0, 1.5 * value / 20.0));
}

void tarvTransmitter::redesignFilter(unsigned i)
{
    b->filters[i].setParam(static_cast<Kestrova::FilterType>(m_filterTypes[i]), m_filterFreqs[i] / m_sampleRate,
                           m_filterQualities[i], m_filterGains[i]);
}

void tarvTransmitter::setFilterEnable(unsigned i, bool state)
{
    if (i < filterCount)
        b->filters[i].setEnable(state);
}

void tarvTransmitter::setFilterType(unsigned i, unsigned type)
{
    if (i >= filterCount || type == m_filterTypes[i])
        return;
    m_filterTypes[i] = type;
    redesignFilter(i);
}

void tarvTransmitter::setFilterFreq(unsigned i, double hz)
{
    if (i >= filterCount || std::isnan(hz) || !differs(hz, m_filterFreqs[i]))
        return;
    m_filterFreqs[i] = hz;
    redesignFilter(i);
}

void tarvTransmitter::setFilterQuality(unsigned i, double q)
{
    if (i >= filterCount || std::isnan(q) || !differs(q, m_filterQualities[i]))
        return;
    m_filterQualities[i] = q;
    redesignFilter(i);
}

void tarvTransmitter::setFilterGain(unsigned i, double dB)
{
    if (i >= filterCount || std::isnan(dB) || !differs(dB, m_filterGains[i]))
        return;
    m_filterGains[i] = dB;
    redesignFilter(i);
}

void tarvTransmitter::onEqualizerEnable(bool state)
{
    b->equalizer.setEnable(state);
}

void tarvTransmitter::onEqualizerGain(double dB)
{
    b->equalizer.setGain(dB);
}

void tarvTransmitter::onEqualizerBandGain(unsigned band, double dB)
{
    b->equalizer.setBandGain(band, dB);
}

void tarvTransmitter::onEqualizerBandFreq(unsigned band, double hz)
{
    b->equalizer.setBandFreq(band, hz);
}

void tarvTransmitter::onEqualizerBandQuality(unsigned band, double q)
{
    b->equalizer.setBandQuality(band, q);
}

void tarvTransmitter::onRotatorEnable(bool state)
{
    b->rotator.setEnable(state);
}

void tarvTransmitter::onRotatorTaps(int n)
{
    m_rotatorTaps = static_cast<unsigned long>(std::clamp(n, 1, 20));
    b->rotator.setParam(m_rotatorTaps, m_rotatorFrequency);
}

void tarvTransmitter::onRotatorFreq(int hz)
{
    m_rotatorFrequency = hz / m_sampleRate;
    b->rotator.setParam(m_rotatorTaps, m_rotatorFrequency);
}

void tarvTransmitter::setPreProcEnable(bool state)
{
    b->preProcessor.setEnable(state);
}

void tarvTransmitter::setPreProcAttack(int ms)
{
    b->preProcessor.setAttack(ms > 100 ? 100.0 : std::max<double>(ms, 0.1));
}

void tarvTransmitter::setPreProcRelease(int ms)
{
    b->preProcessor.setRelease(ms > 100 ? 100.0 : std::max<double>(ms, 1.0));
}

void tarvTransmitter::setPreProcBoost(int dB)
{
    b->preProcessor.setBoost(std::pow(10.0, std::clamp(dB, -40, 40) / 20.0));
}

void tarvTransmitter::setPreProcMode(int curve)
{
    b->preProcessor.setCurve(std::clamp(curve, 0, 5));
}

void tarvTransmitter::setEnableCTCSS(bool state)
{
    b->modulatorNfm.setEnableCTCSS(state);
}

void tarvTransmitter::setToneCTCSS(int index)
{
    b->modulatorNfm.setToneCTCSS(index);
}

void tarvTransmitter::setLevelCTCSS(int percent)
{
    b->modulatorNfm.setLevelCTCSS(percent);
}

// --- processing -----------------------------------------------------------

tarvTransmitter::Path tarvTransmitter::pathFor(kalyx2::TxAudioInput source) const
{
    using namespace kalyx2;
    if (m_mode == DeviceFunctionsAbstract::CW || m_txCwInSsb)
        return Path::PassThrough;
    const bool external = source != TxRadioMic && source != TxPcMic && source != TxVoice;
    const bool digital = m_mode == DeviceFunctionsAbstract::DIGL || m_mode == DeviceFunctionsAbstract::DIGU ||
                         (m_mode == DeviceFunctionsAbstract::NFM && external);
    if (source == TxVoice)
        return Path::Voice;
    if (!external)
        return digital ? Path::SpeechAgc : Path::Speech;
    return digital ? Path::DigitalAgc : Path::SpeechAgc;
}

void tarvTransmitter::process(std::vector<COMPLEX>& audio, std::vector<COMPLEX>& iq, kalyx2::TxAudioInput source)
{
    const std::size_t n = std::min(audio.size(), iq.size());
    m_signalBeforeModulator.resize(n, COMPLEX{0.0, 0.0});
    m_signalAfterModulator.resize(n, COMPLEX{0.0, 0.0});
    if (n == 0) {
        emit micMeter(b->meter.dBm());
        return;
    }
    const Path path = pathFor(source);
    for (std::size_t at = 0; at < n; at += maxChunk) {
        const int m = static_cast<int>(std::min<std::size_t>(maxChunk, n - at));
        processChunk(path, audio.data() + at, iq.data() + at, m, at, source);
    }
    if (path != Path::PassThrough) {
        for (std::size_t i = 0; i < n; ++i)
            audio[i].im = audio[i].re;
    }
    b->meter.processReal(audio.data(), static_cast<int>(n));
    emit micMeter(b->meter.dBm());
}

void tarvTransmitter::processChunk(Path path, COMPLEX* audio, COMPLEX* iq, int n, std::size_t at,
                                   kalyx2::TxAudioInput source)
{
    switch (path) {
    case Path::PassThrough:
        // The radio keys CW itself; the engine makes the CW-in-SSB carrier.
        sigproc::copy(audio, m_signalBeforeModulator.data() + at, n);
        sigproc::copy(audio, m_signalAfterModulator.data() + at, n);
        sigproc::copy(audio, iq, n);
        return;
    case Path::Speech:
        speechChain(audio, n);
        monitorAndCopy(audio, iq, n, at, true);
        break;
    case Path::Voice:
        b->voiceAgc.process(audio, static_cast<unsigned>(n));
        monitorAndCopy(audio, iq, n, at, false);
        break;
    case Path::SpeechAgc:
        b->speechAgc.process(audio, static_cast<unsigned>(n));
        monitorAndCopy(audio, iq, n, at, false);
        break;
    case Path::DigitalAgc:
        b->digitalAgc.process(audio, static_cast<unsigned>(n));
        monitorAndCopy(audio, iq, n, at, false);
        break;
    }
    modulate(audio, iq, n, at, source);
    softStart(iq, n);
    if (source == kalyx2::TxAudioServer)
        sigproc::scale(iq, hostAudioBoost, n);
    if (m_mode != DeviceFunctionsAbstract::NFM)
        b->outputAgc.process(iq, static_cast<unsigned>(n));
}

void tarvTransmitter::speechChain(COMPLEX* audio, int n)
{
    const unsigned count = static_cast<unsigned>(n);

    double fade = m_fadeInGain;
    const double c = m_fadeInCoefficient;
    const double rise = (1.0 - c) * m_fadeInTarget;
    for (int i = 0; i < n; ++i) {
        fade = fade * c + rise;
        audio[i].re *= fade;
        audio[i].im *= fade;
    }
    m_fadeInGain = fade;

    if (m_dcBlockEnable) {
        const double r = m_dcBlockCoefficient;
        COMPLEX in = m_dcPrevIn;
        COMPLEX out = m_dcPrevOut;
        for (int i = 0; i < n; ++i) {
            const COMPLEX x = audio[i];
            out = COMPLEX{x.re - in.re + r * out.re, x.im - in.im + r * out.im};
            in = x;
            audio[i] = out;
        }
        m_dcPrevIn = in;
        m_dcPrevOut = out;
    }

    b->rotator.process(audio, count);
    b->preProcessor.process(audio, count);
    for (auto& f : b->filters)
        f.process(audio, count);
    b->noiseGate.process(audio, count);
    b->compressor.process(audio, count);
    b->limiter.process(audio, count);
    b->equalizer.process(audio, count);
    b->speechAgc.process(audio, count);
    if (b->clipper.isEnabled()) {
        b->clipperFilter.process(audio, n);
        b->clipper.process(audio, n);
    }
}

// The block goes to the modulator as it is; the monitor low-pass only
// shapes what the operator hears and the analyser shows.
void tarvTransmitter::monitorAndCopy(COMPLEX* audio, COMPLEX* iq, int n, std::size_t at, bool speech)
{
    sigproc::copy(audio, iq, n);
    sigproc::copy(audio, m_signalBeforeModulator.data() + at, n);
    if (isSsb(m_mode)) {
        // Without the low-latency monitor the modulator's output is heard.
        if (!m_lowLatencyMon)
            return;
        b->monitorFilter.process(audio, n);
        if (speech)
            sigproc::scale(audio, monitorBoost, n);
    } else {
        b->monitorFilter.process(audio, n);
    }
    sigproc::copy(audio, m_signalAfterModulator.data() + at, n);
}

void tarvTransmitter::modulate(COMPLEX* audio, COMPLEX* iq, int n, std::size_t at, kalyx2::TxAudioInput source)
{
    const unsigned count = static_cast<unsigned>(n);
    switch (m_mode) {
    case DeviceFunctionsAbstract::AM:
    case DeviceFunctionsAbstract::SAM:
        b->modulatorAm.process(iq, count);
        break;
    case DeviceFunctionsAbstract::DSB:
        b->modulatorDsb.process(iq, count);
        break;
    case DeviceFunctionsAbstract::LSB:
    case DeviceFunctionsAbstract::USB:
        (m_mode == DeviceFunctionsAbstract::LSB ? b->modulatorLsb : b->modulatorUsb).process(iq, count);
        sigproc::scale(iq, sidebandBoost, n);
        if (!m_lowLatencyMon) {
            for (int i = 0; i < n; ++i)
                audio[i] = COMPLEX{iq[i].im, iq[i].im};
            sigproc::copy(audio, m_signalAfterModulator.data() + at, n);
        }
        break;
    case DeviceFunctionsAbstract::NFM:
        b->modulatorNfm.process(iq, count);
        break;
    case DeviceFunctionsAbstract::DIGL:
        b->modulatorDigl.process(iq, count);
        if (source == kalyx2::TxVac)
            b->diglOscillator.apply(iq, n);
        sigproc::scale(iq, sidebandBoost, n);
        break;
    case DeviceFunctionsAbstract::DIGU:
        b->modulatorDigu.process(iq, count);
        if (source == kalyx2::TxVac)
            b->diguOscillator.apply(iq, n);
        sigproc::scale(iq, sidebandBoost, n);
        break;
    default: // WFM, DRM: nothing is sent
        sigproc::zero(iq, n);
        break;
    }
}

void tarvTransmitter::softStart(COMPLEX* iq, int n)
{
    double g = m_outputGain;
    const double target = m_outputGainTarget;
    for (int i = 0; i < n; ++i) {
        if (g != target)
            g = 0.99 * g + 0.01 * target;
        iq[i].re *= g;
        iq[i].im *= g;
    }
    m_outputGain = g;
}

void tarvTransmitter::processMicMeter(std::vector<COMPLEX>& block)
{
    b->meter.processReal(block.data(), static_cast<int>(block.size()));
    emit micMeter(b->meter.dBm());
}

const Ks_NoiseGate<double>& tarvTransmitter::noiseGate() const { return b->noiseGate; }
const Ks_Compressor<double>& tarvTransmitter::compressor() const { return b->compressor; }
const Ks_Agc<double>& tarvTransmitter::speechAgc() const { return b->speechAgc; }
const Ks_Agc<double>& tarvTransmitter::digitalAgc() const { return b->digitalAgc; }
const Ks_Agc<double>& tarvTransmitter::outputAgc() const { return b->outputAgc; }
const Ks_Agc<double>& tarvTransmitter::voiceAgc() const { return b->voiceAgc; }
const Ks_Limiter<double>& tarvTransmitter::limiter() const { return b->limiter; }
const Ks_PhaseRotator<double>& tarvTransmitter::rotator() const { return b->rotator; }
const Ks_Proccessor<double>& tarvTransmitter::preProcessor() const { return b->preProcessor; }
const Ks_Biquad<double>& tarvTransmitter::filter(unsigned i) const { return b->filters[std::min(i, filterCount - 1)]; }
const Cessb& tarvTransmitter::clipper() const { return b->clipper; }
const tarvIirFilter& tarvTransmitter::monitorFilter() const { return b->monitorFilter; }
const ParametricEqualizer10& tarvTransmitter::equalizer() const { return b->equalizer; }
const ModulatorNFM& tarvTransmitter::modulatorNfm() const { return b->modulatorNfm; }
const ModulatorAM& tarvTransmitter::modulatorAm() const { return b->modulatorAm; }
const tarvPeakMeter& tarvTransmitter::meter() const { return b->meter; }

const ModulatorSSB& tarvTransmitter::modulatorSsb(Mode m) const
{
    switch (m) {
    case DeviceFunctionsAbstract::DSB:
        return b->modulatorDsb;
    case DeviceFunctionsAbstract::LSB:
        return b->modulatorLsb;
    case DeviceFunctionsAbstract::DIGL:
        return b->modulatorDigl;
    case DeviceFunctionsAbstract::DIGU:
        return b->modulatorDigu;
    default:
        return b->modulatorUsb;
    }
}
