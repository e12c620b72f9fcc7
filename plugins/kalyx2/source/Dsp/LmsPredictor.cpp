#include "LmsPredictor.h"

#include "Vector.h"
#include "VectorLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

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
namespace lms {

struct Prediction
{
    double re, im, power;
};

// Four complex values as eight doubles (re, im, re, im, ...).
// The vector type's helpers are always inlined into the wide copies, so
// the ABI note for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using sigproc::lanes::Lanes;
constexpr int perVector = 4; // complex values a vector

// The same eight doubles as two halves of four, for the AVX2 copy: there
// the compiler splits an eight-double vector into halves by way of the
// stack (inserts, extracts and the pair swap element by element), and the
// halves' loads then wait on stores of other sizes. Every lane is computed
// as in Lanes.
using sigproc::lanes::Quad;
using sigproc::lanes::swapped;

struct Halves
{
    Quad lo, hi;
};

SIGPROC_INLINE Halves operator+(Halves a, Halves b) { return {a.lo + b.lo, a.hi + b.hi}; }
SIGPROC_INLINE Halves operator*(Halves a, Halves b) { return {a.lo * b.lo, a.hi * b.hi}; }
SIGPROC_INLINE Halves operator*(double a, Halves b) { return {a * b.lo, a * b.hi}; }
SIGPROC_INLINE Halves& operator+=(Halves& a, Halves b) { return a = a + b; }

// Lanes on every path but the AVX2 one, Halves there.
template <int Path>
using Wide = typename std::conditional<Path == 1, Halves, Lanes>::type;

// A half at a time: a copy of the whole pair would go through the stack.
template <class V>
SIGPROC_INLINE V load(const COMPLEX* p)
{
    V v;
    if constexpr (std::is_same<V, Halves>::value) {
        std::memcpy(&v.lo, p, sizeof v.lo);
        std::memcpy(&v.hi, p + 2, sizeof v.hi);
    } else {
        std::memcpy(&v, p, sizeof v);
    }
    return v;
}

SIGPROC_INLINE void store(COMPLEX* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

SIGPROC_INLINE void store(COMPLEX* p, Halves v)
{
    std::memcpy(p, &v.lo, sizeof v.lo);
    std::memcpy(p + 2, &v.hi, sizeof v.hi);
}

// (a, b) in each pair of lanes.
template <class V>
SIGPROC_INLINE V pairs(double a, double b)
{
    if constexpr (std::is_same<V, Halves>::value)
        return {Quad{a, b, a, b}, Quad{a, b, a, b}};
    else
        return V{a, b, a, b, a, b, a, b};
}

// (re, im) to (im, re) in each pair.
SIGPROC_INLINE Halves swapped(Halves v) { return {swapped(v.lo), swapped(v.hi)}; }

// ((v0 + v1) + (v2 + v3)) + ((v4 + v5) + (v6 + v7)), each level of the
// tree in one vector addition.
SIGPROC_INLINE double sumOf(Lanes v)
{
#if defined(__clang__)
    const Lanes a = v + __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    const Lanes b = a + __builtin_shufflevector(a, a, 2, 3, 0, 1, 6, 7, 4, 5);
    const Lanes c = b + __builtin_shufflevector(b, b, 4, 5, 6, 7, 0, 1, 2, 3);
#else
    const Lanes a = v + __builtin_shuffle(v, sigproc::lanes::Mask{1, 0, 3, 2, 5, 4, 7, 6});
    const Lanes b = a + __builtin_shuffle(a, sigproc::lanes::Mask{2, 3, 0, 1, 6, 7, 4, 5});
    const Lanes c = b + __builtin_shuffle(b, sigproc::lanes::Mask{4, 5, 6, 7, 0, 1, 2, 3});
#endif
    return c[0];
}

// The same tree over the halves: its last level adds the one half to the
// other.
SIGPROC_INLINE double sumOf(Halves v)
{
    const Halves a = v + swapped(v);
    const double lo = a.lo[0] + a.lo[2];
    const double hi = a.hi[0] + a.hi[2];
    return lo + hi;
}

// The sums of a prediction, in two sets so that the additions of one tap
// do not wait on those of the one before: re(y) = sum of w.r over the
// components, im(y) = sum w.re r.im - w.im r.re, and the power of r.
// The odd lanes of the imaginary sums gather w.im r.re with the sign
// turned, which comes back exactly at the end (each rounding of a sum with
// its terms' signs turned is the rounding of the sum itself, turned), so
// the taps need no multiplication by the signs.
template <class V>
struct Sums
{
    V re[2] = {}, im[2] = {}, power[2] = {};

    SIGPROC_INLINE void add(int set, V w, V r)
    {
        re[set] += w * r;
        power[set] += r * r;
        im[set] += w * swapped(r);
    }

    SIGPROC_INLINE Prediction total() const
    {
        const V sign = pairs<V>(1.0, -1.0);
        return {sumOf(re[0] + re[1]), sumOf((im[0] + im[1]) * sign), sumOf(power[0] + power[1])};
    }
};

SIGPROC_INLINE void addScalar(Prediction& p, const COMPLEX& w, const COMPLEX& r)
{
    p.re += w.re * r.re + w.im * r.im;
    p.im += w.re * r.im - w.im * r.re;
    p.power += r.re * r.re + r.im * r.im;
}

// w = keep w + g r with g = conj(e) mu: w.re += gRe r.re + gIm r.im,
// w.im += gRe r.im - gIm r.re.
struct Step
{
    double keep, gRe, gIm;

    template <class V>
    SIGPROC_INLINE V apply(V w, V r) const
    {
        const V cross = pairs<V>(gIm, -gIm);
        return keep * w + gRe * r + cross * swapped(r);
    }

    SIGPROC_INLINE void applyScalar(COMPLEX& w, const COMPLEX& r) const
    {
        const double rr = r.re, ri = r.im;
        w.re = keep * w.re + gRe * rr + gIm * ri;
        w.im = keep * w.im + gRe * ri - gIm * rr;
    }
};

// y = sum conj(w[k]) r[k] and the power of r.
template <class V>
SIGPROC_INLINE Prediction predict(const COMPLEX* w, const COMPLEX* r, int taps)
{
    Sums<V> s;
    int k = 0;
    for (; k + 2 * perVector <= taps; k += 2 * perVector) {
        s.add(0, load<V>(w + k), load<V>(r + k));
        s.add(1, load<V>(w + k + perVector), load<V>(r + k + perVector));
    }
    for (; k + perVector <= taps; k += perVector)
        s.add(0, load<V>(w + k), load<V>(r + k));
    Prediction p = s.total();
    for (; k < taps; ++k)
        addScalar(p, w[k], r[k]);
    return p;
}

// The adaptation of the present sample (regressor r) and, in the same pass
// over the weights, the prediction of the next one (regressor next) from
// the weights just made.
template <class V>
SIGPROC_INLINE Prediction adaptAndPredict(COMPLEX* w, const COMPLEX* r, const COMPLEX* next, int taps, const Step& g)
{
    Sums<V> s;
    int k = 0;
    for (; k + 2 * perVector <= taps; k += 2 * perVector) {
        const V w0 = g.apply(load<V>(w + k), load<V>(r + k));
        const V w1 = g.apply(load<V>(w + k + perVector), load<V>(r + k + perVector));
        store(w + k, w0);
        store(w + k + perVector, w1);
        s.add(0, w0, load<V>(next + k));
        s.add(1, w1, load<V>(next + k + perVector));
    }
    for (; k + perVector <= taps; k += perVector) {
        const V w0 = g.apply(load<V>(w + k), load<V>(r + k));
        store(w + k, w0);
        s.add(0, w0, load<V>(next + k));
    }
    Prediction p = s.total();
    for (; k < taps; ++k) {
        g.applyScalar(w[k], r[k]);
        addScalar(p, w[k], next[k]);
    }
    return p;
}

template <class V>
SIGPROC_INLINE void adapt(COMPLEX* w, const COMPLEX* r, int taps, const Step& g)
{
    int k = 0;
    for (; k + perVector <= taps; k += perVector)
        store(w + k, g.apply(load<V>(w + k), load<V>(r + k)));
    for (; k < taps; ++k)
        g.applyScalar(w[k], r[k]);
}

struct LmsState
{
    COMPLEX* ring;
    COMPLEX* weights;
    int index, delay, taps;
    double rate, keep;
};

SIGPROC_KERNEL(int, runLms,
               (COMPLEX* samples, int count, const LmsState& s, bool predictionOut), (samples, count, s, predictionOut))
{
    constexpr int length = LmsPredictor::ringLength;
    COMPLEX* ring = s.ring;
    COMPLEX* w = s.weights;
    int index = s.index;
    if (count < 1)
        return index;
    ring[index] = ring[index + length] = samples[0];
    const COMPLEX* r = ring + index + s.delay;
    Prediction y = predict<Wide<Path>>(w, r, s.taps);
    for (int i = 0; i < count; ++i) {
        const COMPLEX x = samples[i];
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
        const Step g{s.keep, mu * eRe, mu * eIm};
        const int next = (index - 1) & (length - 1);
        if (i + 1 < count) {
            // The next sample's regressor starts `delay` steps back: with no
            // delay it is the next sample itself, which then goes into the
            // ring first; otherwise it goes in after this adaptation, whose
            // oldest tap may share its slot.
            const COMPLEX upcoming = samples[i + 1];
            if (s.delay == 0)
                ring[next] = ring[next + length] = upcoming;
            const COMPLEX* rNext = ring + next + s.delay;
            y = adaptAndPredict<Wide<Path>>(w, r, rNext, s.taps, g);
            if (s.delay != 0)
                ring[next] = ring[next + length] = upcoming;
            r = rNext;
        } else {
            adapt<Wide<Path>>(w, r, s.taps, g);
        }
        index = next;
    }
    return index;
}

} // namespace lms
} // namespace

void LmsPredictor::run(COMPLEX* samples, int count, Output output)
{
    const lms::LmsState state{m_ring.data(), m_weights.data(), m_index, m_delay, m_taps, m_rate, 1.0 - m_rate * m_leak};
    m_index = lms::runLms(samples, count, state, output == Output::Prediction);
}
