#include "ModulatorNFM.h"

#include "CtcssTones.h"
#include "FastFirWFM.h"
#include "MathConstants.h"
#include "Tone.h"
#include "Vector.h"
#include "tarvEqualizer10.h"
#include "tarvFastFir.h"
#include "tarvIirFilter.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned outputTaps = 700;
constexpr double ctcssHighPassHz = 300.0;
constexpr unsigned ctcssHighPassOrder = 8;

// The pre-emphasis curve in dB for the equalizer's 18 positive bands from
// 0 Hz upwards (edges 0, 47, 75, 106, 150, 212, 300, 425, 600, 850, 1200,
// 1700, 2400, 3400, 4800, 6800, 9100, 13600, 20000 Hz).
QList<int> preEmphasisGains()
{
    return {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 6, 8, 10, 12, 0};
}

} // namespace

ModulatorNFM::ModulatorNFM()
    : m_phaseStep(sigproc::twoPi * m_deviation / m_sampleRate), m_bandFilter(std::make_unique<tarvFastFir>()),
      m_highPass(std::make_unique<tarvIirFilter>()), m_preEmphasis(std::make_unique<tarvEqualizer10>()),
      m_outputFilter(std::make_unique<FastFirWFM>()), m_ctcssBuffer(maxBlock), m_burstBuffer(maxBlock)
{
    designBand();
    m_highPass->init(tarvIirFilter::Butterworth, tarvIirFilter::HighPass, ctcssHighPassHz, m_sampleRate,
                     ctcssHighPassOrder, 1.0);
    m_preEmphasis->setsampleRate(m_sampleRate);
    QList<int> gains = preEmphasisGains();
    m_preEmphasis->init(gains);
    m_preEmphasis->setEnable(true);
    m_outputFilter->init(-m_deviation / m_sampleRate, m_deviation / m_sampleRate, outputTaps);
}

ModulatorNFM::~ModulatorNFM() = default;

void ModulatorNFM::setSampleRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    m_sampleRate = rate;
    m_highPass->init(tarvIirFilter::Butterworth, tarvIirFilter::HighPass, ctcssHighPassHz, rate,
                     ctcssHighPassOrder, 1.0);
    m_outputFilter->init(-m_deviation / rate, m_deviation / rate, outputTaps);
}

void ModulatorNFM::setDiviation(double hz)
{
    m_deviation = std::isnan(hz) ? 1.0 : std::clamp(hz, 1.0, m_sampleRate / 2.0);
    m_outputFilter->init(-m_deviation / m_sampleRate, m_deviation / m_sampleRate, outputTaps);
    m_phaseStep = sigproc::twoPi * m_deviation / m_sampleRate;
}

void ModulatorNFM::setBandwidth(double low, double high)
{
    m_low = low;
    m_high = high;
    designBand();
}

void ModulatorNFM::setTaps(int n)
{
    m_taps = std::clamp<int>(n, 1, static_cast<int>(tarvFastFir::capacity - tarvFastFir::blockLength + 1));
    designBand();
}

void ModulatorNFM::designBand()
{
    m_bandFilter->init(tarvFastFir::BandPass, m_low, m_high, static_cast<unsigned>(m_taps));
}

void ModulatorNFM::setToneCTCSS(int index)
{
    m_ctcssTone = std::clamp(index, 0, Kestrova::CTCSSCount - 1);
}

void ModulatorNFM::setBurstToneEnable(bool on)
{
    if (on == m_burstEnable)
        return;
    m_burstEnable = on;
    m_burstMix = 1.0;
    if (!on)
        sigproc::zero(m_burstBuffer.data(), maxBlock);
}

void ModulatorNFM::setBurstToneFreq(double hz)
{
    if (hz != m_burstFreq)
        m_burstFreq = hz;
}

void ModulatorNFM::clear()
{
    m_phase = 0.0;
    m_ctcssPhase = 0.0;
    m_burstPhase = 0.0;
    m_emphasisState = COMPLEX{0.0, 0.0};
    m_bandFilter->clear();
    m_highPass->clear();
    m_preEmphasis->clear();
    m_outputFilter->clear();
}

bool ModulatorNFM::process(COMPLEX* samples, unsigned count)
{
    if (samples == nullptr)
        return true;
    while (count > 0) {
        const int n = static_cast<int>(std::min<unsigned>(count, maxBlock));
        chunk(samples, n);
        samples += n;
        count -= static_cast<unsigned>(n);
    }
    return true;
}

void ModulatorNFM::chunk(COMPLEX* samples, int n)
{
    // The NFM band limits the modulating audio first, so the band setting
    // bounds what the pre-emphasis can lift.
    m_bandFilter->process(samples, n);
    m_preEmphasis->process(samples, static_cast<unsigned>(n));

    if (m_ctcssEnable) {
        m_highPass->process(samples, n);
        COMPLEX* tone = m_ctcssBuffer.data();
        sigproc::tone(tone, n, m_ctcssLevel, Kestrova::CTCSS[m_ctcssTone] / m_sampleRate, m_ctcssPhase);
        sigproc::add(tone, samples, n);
        sigproc::scale(samples, 0.5, n);
    }

    COMPLEX* burst = m_burstBuffer.data();
    if (m_burstEnable)
        sigproc::tone(burst, n, 0.5, m_burstFreq / m_sampleRate, m_burstPhase);
    double d = m_burstMix;
    for (int i = 0; i < n; ++i) {
        samples[i].re = samples[i].re * (1.0 - d) + d * burst[i].re;
        samples[i].im = samples[i].im * (1.0 - d) + d * burst[i].im;
        burst[i].re *= d;
        burst[i].im *= d;
        if (!m_burstEnable)
            d *= 0.98;
    }
    m_burstMix = d;

    double phase = m_phase;
    const double step = m_phaseStep;
    for (int i = 0; i < n; ++i) {
        phase += step * samples[i].im;
        samples[i] = COMPLEX{std::cos(phase), std::sin(phase)};
    }
    m_phase = std::fmod(phase, sigproc::twoPi);
    if (!std::isfinite(m_phase))
        m_phase = 0.0;

    m_outputFilter->process(samples, static_cast<unsigned>(n));
}

void ModulatorNFM::preemphasis(COMPLEX* samples, int count)
{
    if (samples == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        filtering(samples[i]);
}

void ModulatorNFM::filtering(COMPLEX& sample)
{
    constexpr double pole = static_cast<double>(0.7208f);
    constexpr double gain = static_cast<double>(0.8604f);
    const COMPLEX w{sample.re + pole * m_emphasisState.re, sample.im + pole * m_emphasisState.im};
    sample = COMPLEX{gain * (w.re - m_emphasisState.re), gain * (w.im - m_emphasisState.im)};
    m_emphasisState = w;
}
