#include "tarvDemodNFM.h"

#include "MathConstants.h"
#include "VectorClones.h"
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

// DemodSAM::atan2Approx (y / x through r / (1 + 0.28 r^2) and its mirror
// above 45 degrees, with the same float constants), here with the ratio
// folded into one division in double precision: r / (1 + 0.28 r^2) =
// x y / (x^2 + 0.28 y^2). Within 1e-7 of the float form; x and y may share
// any positive scale. (0, 0) gives NaN, which the loop takes as 0 as the
// float form's 0.
constexpr double atanPi = double(3.14159265f);
constexpr double atanHalfPi = double(1.5707963f);
constexpr double atanK = double(0.28f);

inline double atan2Fast(double y, double x)
{
    const double xx = x * x;
    const double yy = y * y;
    const double xy = x * y;
    if (yy < xx) {
        const double e = xy / (xx + atanK * yy);
        if (x < 0.0)
            return y < 0.0 ? e - atanPi : e + atanPi;
        return e;
    }
    const double e = atanHalfPi - xy / (yy + atanK * xx);
    return y < 0.0 ? e - atanPi : e;
}

// The direction of the angle x (|x| <= 2) as (c, s), a positive multiple
// of (cos x, sin x): tan x = x P(x^2) / Q(x^2), the [9/8] Pade form of
// Lambert's continued fraction, with c = Q and s = x P (angle within 2e-11
// at 2, 3e-16 below 1; length 1 at 0 and 1.13 at 2). Two polynomials of
// degree 4 where the sine and cosine series needed 9 terms each; the loop
// only needs the direction, as its arctangent ignores the length.
inline void turnOf(double x, double& c, double& s)
{
    constexpr double d = 34459425.0;
    const double z = x * x;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    c = (1.0 - z * (16216200.0 / d)) + z2 * (945945.0 / d - z * (13860.0 / d)) + z4 * (45.0 / d);
    s = x * ((1.0 - z * (4729725.0 / d)) + z2 * (135135.0 / d - z * (990.0 / d)) + z4 * (1.0 / d));
}

// Samples between two fresh evaluations of the oscillator from the phase
// itself, which keep the rotated phasor's rounding (and length) from adding
// up.
constexpr unsigned reseedInterval = 64;

struct LoopState
{
    double phase, freq, mean;
};

struct LoopConstants
{
    double gain, alpha, beta, minFreq, maxFreq;
};

// The loop over one block. The oscillator is a phasor (oc, os) turned by
// each sample's phase step; the next sample is turned back by the current
// oscillator while this sample's error is found, so that the chain from one
// sample's error to the next one's is the step's direction, one complex
// product, the arctangent and the loop filter.
SIGPROC_WIDE void runLoop(COMPLEX* block, unsigned count, LoopState& state, const LoopConstants& k)
{
    double phase = state.phase;
    double freq = state.freq;
    double mean = state.mean;
    double oc = 0.0;
    double os = 0.0;
    double in = 0.0;
    double qu = 0.0;
    for (unsigned i = 0; i < count; ++i) {
        if (i % reseedInterval == 0) {
            os = std::sin(phase);
            oc = std::cos(phase);
            in = block[i].re * oc + block[i].im * os;
            qu = block[i].im * oc - block[i].re * os;
        }
        const unsigned next = i + 1 < count ? i + 1 : i;
        const double nextIn = block[next].re * oc + block[next].im * os;
        const double nextQu = block[next].im * oc - block[next].re * os;
        double e = atan2Fast(qu, in);
        if (!std::isfinite(e))
            e = 0.0;
        freq = std::min(k.maxFreq, std::max(k.minFreq, freq + k.beta * e));
        mean = freq * 0.0001 + mean * 0.9999;
        const double audio = (freq - mean) * k.gain;
        block[i] = {audio, audio};
        const double step = e * k.alpha + freq;
        phase += step;
        double dc;
        double ds;
        if (std::fabs(step) <= 2.0) {
            turnOf(step, dc, ds);
        } else {
            ds = std::sin(step);
            dc = std::cos(step);
        }
        in = nextIn * dc + nextQu * ds;
        qu = nextQu * dc - nextIn * ds;
        const double c1 = oc * dc - os * ds;
        os = os * dc + oc * ds;
        oc = c1;
    }
    state = {phase, freq, mean};
}

} // namespace

double tarvDemodNFM::demod(COMPLEX* block, unsigned count)
{
    if (block == nullptr)
        count = 0;
    LoopState state{m_phase, m_freq, m_freqMean};
    runLoop(block, count, state, {m_gain, m_alpha, m_beta, m_minFreq, m_maxFreq});
    m_phase = std::fmod(state.phase, twoPi);
    m_freq = state.freq;
    m_freqMean = state.mean;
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
