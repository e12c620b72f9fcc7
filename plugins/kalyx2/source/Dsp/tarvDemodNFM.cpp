#include "tarvDemodNFM.h"

#include "MathConstants.h"
#include "PhaseStep.h"
#include "Vector.h"
#include "VectorClones.h"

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
SIGPROC_KERNEL(void, runLoop,
               (COMPLEX* block, unsigned count, LoopState& state, const LoopConstants& k), (block, count, state, k))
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
// a + err(a), err(a) at most 0.005 rad and smooth between the points where
// atan2Fast changes its branch (multiples of pi/4). The table holds e as a
// straight line over each of 2048 equal cells, whose edges include those
// points and +-pi; a line through the two Chebyshev points of its cell is
// within 7e-7 rad of e. Positions are in cells: u = a cells / 2 pi + cells
// / 2 - 0.5 is the cell number at a cell's centre, and any whole number of
// turns more or less gives the same cell and the same e, so the angle is
// never wrapped.
class ErrorTable
{
public:
    static constexpr int cells = 2048;
    static constexpr double perRadian = cells / twoPi;
    static constexpr double offset = cells / 2 - 0.5;
    // Positions up to this far from 0 (a thousand turns) keep the place
    // within a cell exact to about 1e-12 rad.
    static constexpr double limit = 1000.0 * cells;

    ErrorTable()
    {
        const double width = twoPi / cells;
        const double q = 0.5 / std::sqrt(2.0);
        for (int c = 0; c < cells; ++c) {
            const double a1 = -pi + (c + 0.5 - q) * width;
            const double a2 = -pi + (c + 0.5 + q) * width;
            const double v1 = atan2Fast(std::sin(a1), std::cos(a1));
            const double v2 = atan2Fast(std::sin(a2), std::cos(a2));
            const double slope = (v2 - v1) / (2.0 * q); // per cell
            m_cell[c] = {v1 + slope * q, slope}; // at the centre, per cell
        }
    }

    // e at the position u (|u| below `limit`).
    SIGPROC_INLINE double error(double u) const
    {
        // Adding 1.5 * 2^52 rounds to a whole number, which is then the low
        // bits of the sum: the cell number (mod cells) with no conversion
        // to an integer register and back. A cell's value and slope lie
        // side by side: one line of the cache for both (the table fills the
        // first-level cache, and noise reaches all of it).
        constexpr double round = 6755399441055744.0;
        const double nearest = u + round;
        std::uint64_t bits;
        std::memcpy(&bits, &nearest, sizeof bits);
        const Cell& cell = m_cell[bits & (cells - 1)];
        const double frac = u - (nearest - round); // -0.5..0.5 of a cell
        return cell.value + cell.slope * frac;
    }

private:
    struct Cell
    {
        double value, slope;
    };
    alignas(64) Cell m_cell[cells];
};

const ErrorTable errorTable;

// Samples per round of the phase-difference form: the signal's steps into
// the next round's samples are found (a vector's worth of divisions and
// polynomials) while this round's samples go through the loop.
constexpr unsigned roundLength = 8;

// dst[m] = the phase step from x[m] to x[m + 1], m < n; returns how many
// have no angle (see sigproc::stepAngle).
SIGPROC_INLINE unsigned stepsOf(const COMPLEX* x, double* dst, unsigned n)
{
    unsigned undefined = 0;
    for (unsigned m = 0; m < n; ++m) {
        bool ok;
        dst[m] = sigproc::stepAngle(x[m + 1].re, x[m + 1].im, x[m].re, x[m].im, ok);
        undefined += ok ? 0 : 1;
    }
    return undefined;
}

// The steps into the samples of the round from `from` to dst (see
// runSteps); where one has no angle, end becomes the sample it goes into.
SIGPROC_INLINE void prepareRound(const COMPLEX* block, unsigned from, unsigned count, unsigned& end, double* dst)
{
    const unsigned n = std::min(roundLength, end - from);
    const unsigned have = from + n < count ? n : n - 1;
    // A whole round has a fixed length, which the compiler turns into
    // vectors with no remainder.
    const unsigned undefined
        = have == roundLength ? stepsOf(block + from, dst, roundLength) : stepsOf(block + from, dst, have);
    if (undefined != 0) {
        for (unsigned m = 0; m < have; ++m) {
            bool ok;
            sigproc::stepAngle(block[from + m + 1].re, block[from + m + 1].im, block[from + m].re, block[from + m].im,
                               ok);
            if (!ok) {
                end = from + m + 1;
                break;
            }
        }
    }
    if (have < n)
        dst[have] = 0.0;
}

// The loop over at most one piece in its phase-difference form: the angle
// of the sample against the oscillator (as a position u in cells) starts
// exact (from the phase) and then follows the phase step of the signal less
// the step of the oscillator, so that a sample costs no sine or cosine, and
// the chain from one error to the next is the table and two multiply-adds.
// The steps of the signal (a division and a polynomial each) do not wait on
// that chain: they are found a round ahead, so that the processor works on
// them in between. Returns how many samples it took: all of them, or fewer
// where u ran away (to be started again from the phase) or where a sample
// has no phase (noPhase set: that sample, 0 or not finite, is next, or its
// product with the one before under- or overflows).
SIGPROC_KERNEL(unsigned, runSteps,
               (COMPLEX* block, unsigned count, LoopState& state, const LoopConstants& k, bool& noPhase),
               (block, count, state, k, noPhase))
{
    constexpr double perRadian = ErrorTable::perRadian;
    const double size = block[0].re * block[0].re + block[0].im * block[0].im;
    noPhase = !(size > 0.0 && std::isfinite(size));
    if (noPhase)
        return 0;
    double phase = state.phase;
    double freq = state.freq;
    double mean = state.mean;
    // With the frequency inside its limits (it practically always is), the
    // oscillator turns by freq + (alpha + beta) e.
    const double turn = (k.alpha + k.beta) * perRadian;
    const double s = std::sin(phase);
    const double c = std::cos(phase);
    double u = std::atan2(block[0].im * c - block[0].re * s, block[0].re * c + block[0].im * s) * perRadian
               + ErrorTable::offset;
    // steps[r][m]: the step into sample m + 1 of the round using buffer r;
    // the last sample's "step" is 0 (it turns nothing that is used).
    double steps[2][roundLength];
    // Samples [from, end) take their steps from steps[r]; end is moved back
    // to the first sample without a phase.
    unsigned end = count;
    unsigned r = 0;
    prepareRound(block, 0, count, end, steps[0]);
    unsigned i = 0;
    while (i < end) {
        const unsigned roundEnd = std::min(i + roundLength, end);
        if (roundEnd < end)
            prepareRound(block, roundEnd, count, end, steps[r ^ 1]);
        const double* step = steps[r];
        for (unsigned m = 0; i < roundEnd; ++m) {
            const double e = errorTable.error(u);
            const double next = step[m];
            const double f = freq + k.beta * e;
            if (f > k.maxFreq || f < k.minFreq) {
                const double clamped = std::min(k.maxFreq, std::max(k.minFreq, f));
                u = (u + (next - clamped) * perRadian) - (k.alpha * perRadian) * e;
                freq = clamped;
            } else {
                u = (u + (next - freq) * perRadian) - turn * e;
                freq = f;
            }
            mean = freq * 0.0001 + mean * 0.9999;
            const double audio = (freq - mean) * k.gain;
            block[i] = {audio, audio};
            phase += e * k.alpha + freq;
            ++i;
            // Far out of lock u may run away (it is never wrapped): start
            // it again from the phase.
            if (!(std::fabs(u) < ErrorTable::limit)) {
                state = {phase, freq, mean};
                return i;
            }
        }
        r ^= 1;
    }
    state = {phase, freq, mean};
    noPhase = end < count;
    return i;
}

} // namespace

double tarvDemodNFM::demod(COMPLEX* block, unsigned count)
{
    if (block == nullptr)
        count = 0;
    LoopState state{m_phase, m_freq, m_freqMean};
    const LoopConstants k{m_gain, m_alpha, m_beta, m_minFreq, m_maxFreq};
    // The phase-difference form wherever the samples have a phase, its
    // start taken exactly from the phase at least once a piece; from a
    // sample that has none to the end of its piece, the oscillator form,
    // which takes its error as 0.
    for (unsigned at = 0; at < count;) {
        bool noPhase;
        at += runSteps(block + at, std::min(pieceLength, count - at), state, k, noPhase);
        if (noPhase) {
            const unsigned n = std::min(pieceLength, count - at);
            runLoop(block + at, n, state, k);
            at += n;
        }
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
