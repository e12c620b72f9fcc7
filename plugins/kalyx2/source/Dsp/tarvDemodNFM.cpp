#include "tarvDemodNFM.h"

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

namespace {

// DemodSAM::atan2Approx, the same float operations in the same order, here
// where the compiler can inline it into the loop.
inline float atan2Fast(float y, float x)
{
    using sigproc::piF;
    constexpr float halfPi = 1.5707963f;
    if (x == 0.0f) {
        if (y > 0.0f)
            return halfPi;
        if (y < 0.0f)
            return -halfPi;
        return 0.0f;
    }
    const float r = y / x;
    if (std::fabs(r) < 1.0f) {
        const float e = r / (1.0f + 0.28f * r * r);
        if (x < 0.0f)
            return y < 0.0f ? e - piF : e + piF;
        return e;
    }
    const float e = halfPi - r / (r * r + 0.28f);
    return y < 0.0f ? e - piF : e;
}

// cos and sin of a small angle (|x| <= 2) by their series to x^16 and
// x^17 (error below 4e-11 at 2, below 3e-16 at 1), in powers of x^2
// grouped in pairs (Estrin's scheme) so that the chain of dependent
// multiplications inside the loop stays short.
inline void sinCosSmall(double x, double& s, double& c)
{
    const double z = x * x;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    // sin x = x (1 + z a1 + z^2 a2 + ... + z^8 a8), a_k = (-1)^k / (2k+1)!
    const double s01 = 1.0 - z * (1.0 / 6.0);
    const double s23 = 1.0 / 120.0 - z * (1.0 / 5040.0);
    const double s45 = 1.0 / 362880.0 - z * (1.0 / 39916800.0);
    const double s67 = 1.0 / 6227020800.0 - z * (1.0 / 1307674368000.0);
    const double s8 = 1.0 / 355687428096000.0;
    const double sLow = s01 + z2 * s23;
    const double sHigh = s45 + z2 * s67 + z4 * s8;
    s = x * (sLow + z4 * sHigh);
    // cos x = 1 + z b1 + ... + z^8 b8, b_k = (-1)^k / (2k)!
    const double c01 = 1.0 - z * 0.5;
    const double c23 = 1.0 / 24.0 - z * (1.0 / 720.0);
    const double c45 = 1.0 / 40320.0 - z * (1.0 / 3628800.0);
    const double c67 = 1.0 / 479001600.0 - z * (1.0 / 87178291200.0);
    const double c8 = 1.0 / 20922789888000.0;
    const double cLow = c01 + z2 * c23;
    const double cHigh = c45 + z2 * c67 + z4 * c8;
    c = cLow + z4 * cHigh;
}

// Samples between two fresh evaluations of the oscillator from the phase
// itself, which keep the rotated phasor's rounding from adding up.
constexpr unsigned reseedInterval = 64;

} // namespace

double tarvDemodNFM::demod(COMPLEX* block, unsigned count)
{
    if (block == nullptr)
        count = 0;
    double phase = m_phase;
    double freq = m_freq;
    double mean = m_freqMean;
    const double gain = m_gain;
    const double alpha = m_alpha;
    const double beta = m_beta;
    const double minFreq = m_minFreq;
    const double maxFreq = m_maxFreq;
    // The oscillator e^{j phase} as a phasor that each sample turns by the
    // phase step (a short series of a small angle) instead of the sine and
    // cosine of the whole phase; the loop is unchanged.
    double c = 0.0;
    double s = 0.0;
    for (unsigned i = 0; i < count; ++i) {
        if (i % reseedInterval == 0) {
            s = std::sin(phase);
            c = std::cos(phase);
        }
        const double re = block[i].re;
        const double im = block[i].im;
        const double in = re * c + im * s;
        const double qu = im * c - re * s;
        double e = atan2Fast(static_cast<float>(qu), static_cast<float>(in));
        if (!std::isfinite(e))
            e = 0.0;
        freq = std::min(maxFreq, std::max(minFreq, freq + beta * e));
        mean = freq * 0.0001 + mean * 0.9999;
        const double audio = (freq - mean) * gain;
        block[i] = {audio, audio};
        const double step = e * alpha + freq;
        phase += step;
        double ss;
        double cs;
        if (std::fabs(step) <= 2.0) {
            sinCosSmall(step, ss, cs);
        } else {
            ss = std::sin(step);
            cs = std::cos(step);
        }
        const double c1 = c * cs - s * ss;
        s = s * cs + c * ss;
        c = c1;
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
