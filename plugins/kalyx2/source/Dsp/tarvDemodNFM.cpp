#include "tarvDemodNFM.h"

#include "MathConstants.h"
#include "VectorClones.h"
#include "Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
using sigproc::pi;
using sigproc::twoPi;
constexpr double bandEdge = 12500.0; // Hz
constexpr unsigned filterTaps = 500;
// Samples per piece of the phase-difference form: its start is taken
// exactly from the phase.
constexpr unsigned pieceLength = 512;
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

// The loop's error e = atan2Fast of the sample turned back by the
// oscillator, as a function of the true angle a (-pi..pi) between them:
// e = a + err(a), err(a) at most 0.005 rad and smooth between the points
// where atan2Fast changes its branch (multiples of pi/4). The table holds
// err as a straight line over each of 2048 equal cells, whose edges include
// those points; a line through the two Chebyshev points of its cell is
// within 7e-7 rad of err.
class ErrorTable
{
public:
    static constexpr int cells = 2048;
    // Angles up to this size (a thousand turns) keep the cell position
    // exact to about 1e-12 rad.
    static constexpr double limit = 1000.0 * twoPi;

    ErrorTable()
    {
        const double width = twoPi / cells;
        const double q = 0.5 / std::sqrt(2.0);
        for (int c = 0; c < cells; ++c) {
            const double a1 = -pi + (c + 0.5 - q) * width;
            const double a2 = -pi + (c + 0.5 + q) * width;
            const double v1 = atan2Fast(std::sin(a1), std::cos(a1)) - a1;
            const double v2 = atan2Fast(std::sin(a2), std::cos(a2)) - a2;
            const double slope = (v2 - v1) / (2.0 * q); // per cell
            m_value[c] = v1 + slope * q; // at the centre
            m_slope[c] = slope;
        }
    }

    // An angle d of any size below `limit`, split into the nearest whole
    // turns and the rest a (-pi..pi), and err(a).
    struct Split
    {
        double a, err;
    };
    SIGPROC_INLINE Split split(double d) const
    {
        // Adding 1.5 * 2^52 rounds to a whole number, which is then the low
        // bits of the sum: the cell number (mod cells) and the turns with
        // no conversion to an integer register and back.
        constexpr double round = 6755399441055744.0;
        const double u = d * (cells / twoPi) + (cells / 2 - 0.5);
        const double nearest = u + round;
        std::uint64_t bits;
        std::memcpy(&bits, &nearest, sizeof bits);
        const std::uint64_t cell = bits & (cells - 1);
        const double frac = u - (nearest - round); // -0.5..0.5 of a cell
        const double turns = (d * (1.0 / twoPi) + round) - round;
        // Near a = +-pi the cell and the turns may round to different
        // sides; err is 9e-8 there on both, so e is still right.
        return {d - turns * twoPi, m_value[cell] + m_slope[cell] * frac};
    }

private:
    double m_value[cells];
    double m_slope[cells];
};

const ErrorTable errorTable;

// The loop over one piece in its phase-difference form: d, the angle of the
// sample against the oscillator, starts exact (from the phase) and then
// follows d += (phase step of the signal) - (step of the oscillator), so
// that a sample costs no sine, cosine or division, and the chain from one
// error to the next is the table and two multiply-adds.
// steps[i] is the phase step of the signal into sample i (i >= 1).
SIGPROC_WIDE void runSteps(COMPLEX* block, const double* steps, unsigned count, LoopState& state,
                           const LoopConstants& k)
{
    double phase = state.phase;
    double freq = state.freq;
    double mean = state.mean;
    // With the frequency inside its limits (it practically always is),
    // d' = d + step - freq - (alpha + beta) e.
    const double turn = k.alpha + k.beta;
    unsigned i = 0;
    while (i < count) {
        // block[i] is still the input here.
        const double s = std::sin(phase);
        const double c = std::cos(phase);
        double d = std::atan2(block[i].im * c - block[i].re * s, block[i].re * c + block[i].im * s);
        while (i < count) {
            const ErrorTable::Split part = errorTable.split(d);
            const double e = part.a + part.err;
            const double next = i + 1 < count ? steps[i + 1] : 0.0;
            const double f = freq + k.beta * e;
            if (f > k.maxFreq || f < k.minFreq) {
                const double clamped = std::min(k.maxFreq, std::max(k.minFreq, f));
                d = d + next - clamped - k.alpha * e;
                freq = clamped;
            } else {
                d = ((d + next - freq) - turn * part.a) - turn * part.err;
                freq = f;
            }
            mean = freq * 0.0001 + mean * 0.9999;
            const double audio = (freq - mean) * k.gain;
            block[i] = {audio, audio};
            phase += e * k.alpha + freq;
            ++i;
            // Far out of lock d may run away (it is never wrapped): start
            // it again from the phase.
            if (!(std::fabs(d) < ErrorTable::limit))
                break;
        }
    }
    state = {phase, freq, mean};
}

} // namespace

double tarvDemodNFM::demod(COMPLEX* block, unsigned count)
{
    if (block == nullptr)
        count = 0;
    LoopState state{m_phase, m_freq, m_freqMean};
    const LoopConstants k{m_gain, m_alpha, m_beta, m_minFreq, m_maxFreq};
    // steps[i]: the phase step into sample i of the piece (steps[0] unused).
    double steps[pieceLength];
    for (unsigned at = 0; at < count; at += pieceLength) {
        COMPLEX* x = block + at;
        const unsigned n = std::min(pieceLength, count - at);
        // A sample that is 0 or not finite has no phase: such a piece goes
        // through the oscillator form, which takes its error as 0.
        const double size = x[0].re * x[0].re + x[0].im * x[0].im;
        const bool defined = size > 0.0 && std::isfinite(size)
                             && (n < 2 || sigproc::phaseSteps(x + 1, x[0], steps + 1, int(n - 1)) == 0);
        if (defined)
            runSteps(x, steps, n, state, k);
        else
            runLoop(x, n, state, k);
    }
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
