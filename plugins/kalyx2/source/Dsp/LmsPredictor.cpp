#include "LmsPredictor.h"

#include "Vector.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

LmsPredictor::LmsPredictor() : m_ring(2 * ringLength), m_weights(2 * maxTaps) {}

void LmsPredictor::clear()
{
    sigproc::zero(m_ring.data(), 2 * ringLength);
    sigproc::zero(m_weights.data(), 2 * maxTaps);
}

void LmsPredictor::setDelay(int delay)
{
    m_index = 0;
    m_delay = std::clamp(delay, 0, maxDelay);
    clear();
}

void LmsPredictor::setTaps(int taps)
{
    m_index = 0;
    clear();
    m_taps = std::clamp(taps, 0, maxTaps);
}

void LmsPredictor::setRate(double rate)
{
    if (std::isfinite(rate))
        m_rate = std::clamp(rate, 0.0, 1.0);
}

void LmsPredictor::setLeak(double leak)
{
    if (std::isfinite(leak))
        m_leak = std::clamp(leak, 0.0, 1.0);
}

namespace {

struct Prediction
{
    double re, im, power;
};

// Two complex values as four doubles (re, im, re, im).
// The vector type's helpers are always inlined into the wide copies, so
// the ABI note for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Lanes __attribute__((vector_size(32)));
typedef long long LaneIndex __attribute__((vector_size(32)));

SIGPROC_INLINE Lanes load(const COMPLEX* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

SIGPROC_INLINE void store(COMPLEX* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// (re, im) to (im, re) in each pair.
SIGPROC_INLINE Lanes swapped(Lanes v)
{
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
#else
    return __builtin_shuffle(v, LaneIndex{1, 0, 3, 2});
#endif
}

// y = sum conj(w[k]) r[k] and the power of r: re(y) = sum of w.r over the
// components, im(y) = sum w.re r.im - w.im r.re; eight taps a step in four
// sums each, so that the additions do not wait on one another.
SIGPROC_INLINE Prediction predict(const COMPLEX* w, const COMPLEX* r, int taps)
{
    const Lanes sign = {1.0, -1.0, 1.0, -1.0};
    Lanes sRe[4] = {}, sIm[4] = {}, sP[4] = {};
    int k = 0;
    for (; k + 8 <= taps; k += 8)
        for (int j = 0; j < 4; ++j) {
            const Lanes x = load(w + k + 2 * j);
            const Lanes y = load(r + k + 2 * j);
            sRe[j] += x * y;
            sP[j] += y * y;
            sIm[j] += (x * sign) * swapped(y);
        }
    for (; k + 2 <= taps; k += 2) {
        const Lanes x = load(w + k);
        const Lanes y = load(r + k);
        sRe[0] += x * y;
        sP[0] += y * y;
        sIm[0] += (x * sign) * swapped(y);
    }
    const Lanes tRe = (sRe[0] + sRe[1]) + (sRe[2] + sRe[3]);
    const Lanes tIm = (sIm[0] + sIm[1]) + (sIm[2] + sIm[3]);
    const Lanes tP = (sP[0] + sP[1]) + (sP[2] + sP[3]);
    Prediction p{(tRe[0] + tRe[1]) + (tRe[2] + tRe[3]), (tIm[0] + tIm[1]) + (tIm[2] + tIm[3]),
                 (tP[0] + tP[1]) + (tP[2] + tP[3])};
    for (; k < taps; ++k) {
        p.re += w[k].re * r[k].re + w[k].im * r[k].im;
        p.im += w[k].re * r[k].im - w[k].im * r[k].re;
        p.power += r[k].re * r[k].re + r[k].im * r[k].im;
    }
    return p;
}

// w = keep w + g r with g = conj(e) mu: w.re += gRe r.re + gIm r.im,
// w.im += gRe r.im - gIm r.re.
SIGPROC_INLINE void adapt(COMPLEX* w, const COMPLEX* r, int taps, double keep, double gRe, double gIm)
{
    const Lanes cross = {gIm, -gIm, gIm, -gIm};
    int k = 0;
    for (; k + 2 <= taps; k += 2) {
        const Lanes y = load(r + k);
        store(w + k, keep * load(w + k) + gRe * y + cross * swapped(y));
    }
    for (; k < taps; ++k) {
        const double rr = r[k].re, ri = r[k].im;
        w[k].re = keep * w[k].re + gRe * rr + gIm * ri;
        w[k].im = keep * w[k].im + gRe * ri - gIm * rr;
    }
}

struct LmsState
{
    COMPLEX* ring;
    COMPLEX* weights;
    int index, delay, taps;
    double rate, keep;
};

SIGPROC_WIDE int runLms(COMPLEX* samples, int count, const LmsState& s, bool predictionOut)
{
    COMPLEX* ring = s.ring;
    COMPLEX* w = s.weights;
    int index = s.index;
    for (int i = 0; i < count; ++i) {
        const COMPLEX x = samples[i];
        ring[index] = x;
        ring[index + LmsPredictor::ringLength] = x;
        const COMPLEX* r = ring + index + s.delay;
        const Prediction y = predict(w, r, s.taps);
        const double eRe = x.re - y.re;
        const double eIm = x.im - y.im;
        double mu;
        if (predictionOut) {
            samples[i] = {y.re, y.im};
            mu = s.rate / (y.power + 1e-10);
        } else {
            samples[i] = {eRe, eIm};
            mu = s.rate / std::max(y.power, 1e-10);
        }
        // w += mu * conj(e) * r, after the leak.
        adapt(w, r, s.taps, s.keep, mu * eRe, mu * eIm);
        index = (index - 1) & (LmsPredictor::ringLength - 1);
    }
    return index;
}

} // namespace

void LmsPredictor::run(COMPLEX* samples, int count, Output output)
{
    const LmsState state{m_ring.data(), m_weights.data(), m_index, m_delay, m_taps, m_rate, 1.0 - m_rate * m_leak};
    m_index = runLms(samples, count, state, output == Output::Prediction);
}
