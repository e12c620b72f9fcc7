#include "tarvDemodNFM.h"

#include "DemodSAM.h"
#include "MathConstants.h"
#include "Vector.h"

#include <algorithm>
#include <cmath>

namespace {
using sigproc::pi;
using sigproc::twoPi;
constexpr double bandEdge = 12500.0; // Hz
constexpr unsigned filterTaps = 500;
} // namespace

tarvDemodNFM::tarvDemodNFM()
{
    setSampleRate(m_sampleRate);
    m_dcBlock.init(m_sampleRate);
    m_compressor.setSampleRate(m_sampleRate);
    m_compressor.setAttack(15);
    m_compressor.setDecay(100);
    m_compressor.setEnable(false);
    m_compressor.setKnee(CompressorFm::Hard);
    m_compressor.setKneeSize(20);
    m_compressor.setCompress(2.7);
    m_compressor.setThreshold(-50);
}

void tarvDemodNFM::setSampleRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    m_sampleRate = rate;
    m_alpha = (twoPi / rate) * 3000.0;
    m_beta = m_alpha * m_alpha * 0.25;
    m_gain = 0.45 * rate / pi / 10000.0;
    m_lowPass.init(-bandEdge / rate, bandEdge / rate, filterTaps);
    m_compressor.setSampleRate(rate);
}

void tarvDemodNFM::clear()
{
    m_phase = 0.0;
    m_freqMean = 0.0;
    m_lowPass.clear();
    m_dcBlock.clear();
    m_compressor.reset();
    m_startMute = true;
    m_startCount = 0;
}

double tarvDemodNFM::demod(COMPLEX* block, unsigned count)
{
    if (block == nullptr)
        count = 0;
    double phase = m_phase;
    double freq = m_freq;
    double mean = m_freqMean;
    const double gain = m_gain;
    for (unsigned i = 0; i < count; ++i) {
        const double s = std::sin(phase);
        const double c = std::cos(phase);
        const double in = block[i].re * c + block[i].im * s;
        const double qu = block[i].im * c - block[i].re * s;
        double e = DemodSAM::atan2Approx(static_cast<float>(qu), static_cast<float>(in));
        if (!std::isfinite(e))
            e = 0.0;
        freq = std::min(m_maxFreq, std::max(m_minFreq, freq + m_beta * e));
        mean = freq * 0.0001 + mean * 0.9999;
        const double audio = (freq - mean) * gain;
        block[i] = {audio, audio};
        phase += e * m_alpha + freq;
    }
    m_phase = std::fmod(phase, twoPi);
    m_freq = freq;
    m_freqMean = mean;
    return m_phase;
}

void tarvDemodNFM::process(COMPLEX* block, unsigned count)
{
    demod(block, count);
    if (block == nullptr || count == 0)
        return;
    m_dcBlock.process(block, static_cast<int>(count));
    if (m_startMute) {
        sigproc::zero(block, static_cast<int>(count));
        m_startCount += static_cast<int>(std::min(count, unsigned(muteLength)));
        if (m_startCount >= muteLength) {
            m_lowPass.clear();
            m_startMute = false;
        }
    }
    m_compressor.process(block, count);
    m_lowPass.process(block, count);
}
