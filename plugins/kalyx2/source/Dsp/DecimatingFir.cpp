#include "DecimatingFir.h"

#include "Vector.h"
#include "VectorLanes.h"

#include <algorithm>

namespace {
namespace decimating {

// Eight doubles: four complex samples, or four taps each twice. The vector
// type's helpers are always inlined into the wide copies, so the ABI note
// for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using sigproc::lanes::Lanes;
using sigproc::lanes::load;
constexpr unsigned lanes = sigproc::lanes::width;
constexpr unsigned tapsPerVector = lanes / 2;
// The padded taps are a whole number of this many vectors (the sums run
// over two vectors a step).
constexpr unsigned step = 2 * tapsPerVector;

// Four doubles, two complex values.
using Pair = sigproc::lanes::Quad;
using sigproc::lanes::QuadMask;

SIGPROC_INLINE COMPLEX pairSum(Lanes v)
{
    return {(v[0] + v[2]) + (v[4] + v[6]), (v[1] + v[3]) + (v[5] + v[7])};
}

// The sums of run() below for the AVX2 copy, where an eight-double vector
// is two of the processor's: there the compiler moves the halves through
// the stack, and four outputs' sums in halves would want more registers
// than there are. So two outputs at a time, each sum of run() in its two
// halves, every lane summed as there.
SIGPROC_INLINE void runHalves(const double* window, size_t stride, const double* kernel, size_t length,
                              unsigned outputs, COMPLEX* out)
{
    constexpr unsigned half = lanes / 2;
    auto sumsOf = [](Pair alo, Pair ahi, Pair blo, Pair bhi) {
        const Pair lo = alo + blo, hi = ahi + bhi;
        return COMPLEX{(lo[0] + lo[2]) + (hi[0] + hi[2]), (lo[1] + lo[3]) + (hi[1] + hi[3])};
    };
    unsigned j = 0;
    for (; j + 2 <= outputs; j += 2) {
        const double* w0 = window + j * stride;
        const double* w1 = w0 + stride;
        Pair a0l = {}, a0h = {}, b0l = {}, b0h = {}, a1l = {}, a1h = {}, b1l = {}, b1h = {};
        for (size_t k = 0; k < length; k += 2 * lanes) {
            const Pair gl = load<Pair>(kernel + k), gh = load<Pair>(kernel + k + half);
            const Pair hl = load<Pair>(kernel + k + lanes), hh = load<Pair>(kernel + k + lanes + half);
            a0l += gl * load<Pair>(w0 + k);
            a0h += gh * load<Pair>(w0 + k + half);
            a1l += gl * load<Pair>(w1 + k);
            a1h += gh * load<Pair>(w1 + k + half);
            b0l += hl * load<Pair>(w0 + k + lanes);
            b0h += hh * load<Pair>(w0 + k + lanes + half);
            b1l += hl * load<Pair>(w1 + k + lanes);
            b1h += hh * load<Pair>(w1 + k + lanes + half);
        }
        out[j] = sumsOf(a0l, a0h, b0l, b0h);
        out[j + 1] = sumsOf(a1l, a1h, b1l, b1h);
    }
    for (; j < outputs; ++j) {
        const double* w = window + j * stride;
        Pair al = {}, ah = {}, bl = {}, bh = {};
        for (size_t k = 0; k < length; k += 2 * lanes) {
            al += load<Pair>(kernel + k) * load<Pair>(w + k);
            ah += load<Pair>(kernel + k + half) * load<Pair>(w + k + half);
            bl += load<Pair>(kernel + k + lanes) * load<Pair>(w + k + lanes);
            bh += load<Pair>(kernel + k + lanes + half) * load<Pair>(w + k + lanes + half);
        }
        out[j] = sumsOf(al, ah, bl, bh);
    }
}

// outputs sums of the kernel (2 * padded doubles) against windows that
// start `stride` doubles apart from `window`; the real parts gather in the
// even lanes, the imaginary ones in the odd lanes. Four outputs at a time,
// each in two sums, so that every kernel load serves four windows and eight
// multiply-adds are under way at once.
SIGPROC_KERNEL(void, run,
               (const double* window, size_t stride, const double* kernel, unsigned padded, unsigned outputs,
                COMPLEX* out), (window, stride, kernel, padded, outputs, out))
{
    const size_t length = 2 * size_t(padded);
    unsigned j = 0;
    if constexpr (Path == 1) {
        runHalves(window, stride, kernel, length, outputs, out);
        return;
    }
    for (; j + 4 <= outputs; j += 4) {
        const double* w0 = window + j * stride;
        const double* w1 = w0 + stride;
        const double* w2 = w1 + stride;
        const double* w3 = w2 + stride;
        Lanes a0 = {}, a1 = {}, a2 = {}, a3 = {}, b0 = {}, b1 = {}, b2 = {}, b3 = {};
        for (size_t k = 0; k < length; k += 2 * lanes) {
            const Lanes g = load(kernel + k), h = load(kernel + k + lanes);
            a0 += g * load(w0 + k);
            a1 += g * load(w1 + k);
            a2 += g * load(w2 + k);
            a3 += g * load(w3 + k);
            b0 += h * load(w0 + k + lanes);
            b1 += h * load(w1 + k + lanes);
            b2 += h * load(w2 + k + lanes);
            b3 += h * load(w3 + k + lanes);
        }
        out[j] = pairSum(a0 + b0);
        out[j + 1] = pairSum(a1 + b1);
        out[j + 2] = pairSum(a2 + b2);
        out[j + 3] = pairSum(a3 + b3);
    }
    for (; j < outputs; ++j) {
        const double* w = window + j * stride;
        Lanes a = {}, b = {};
        for (size_t k = 0; k < length; k += 2 * lanes) {
            a += load(kernel + k) * load(w + k);
            b += load(kernel + k + lanes) * load(w + k + lanes);
        }
        out[j] = pairSum(a + b);
    }
}

// x h for two complex bins: (xr hr - xi hi, xi hr + xr hi) in each pair.
SIGPROC_INLINE Pair productOfPairs(Pair x, Pair h)
{
    const Pair sign = {-1.0, 1.0, -1.0, 1.0};
#if defined(__clang__)
    const Pair hr = __builtin_shufflevector(h, h, 0, 0, 2, 2);
    const Pair hi = __builtin_shufflevector(h, h, 1, 1, 3, 3);
#else
    const Pair hr = __builtin_shuffle(h, QuadMask{0, 0, 2, 2});
    const Pair hi = __builtin_shuffle(h, QuadMask{1, 1, 3, 3});
#endif
    const Pair xs = sigproc::lanes::swapped(x);
    return x * hr + sign * (xs * hi);
}

// The fold below, two bins at a time in the vector, the parts of a bin
// side by side in it.
SIGPROC_INLINE void foldPairs(const double* __restrict x, const double* __restrict h, unsigned parts, size_t length,
                              double* __restrict z)
{
    size_t m = 0;
    for (; m + 2 <= length; m += 2) {
        Pair sum = productOfPairs(load<Pair>(x + 2 * m), load<Pair>(h + 2 * m));
        for (unsigned q = 1; q < parts; ++q) {
            const size_t at = 2 * (size_t(q) * length + m);
            sum += productOfPairs(load<Pair>(x + at), load<Pair>(h + at));
        }
        sigproc::lanes::store(z + 2 * m, sum);
    }
    for (; m < length; ++m) {
        double re = x[2 * m] * h[2 * m] - x[2 * m + 1] * h[2 * m + 1];
        double im = x[2 * m] * h[2 * m + 1] + x[2 * m + 1] * h[2 * m];
        for (unsigned q = 1; q < parts; ++q) {
            const size_t at = 2 * (size_t(q) * length + m);
            re += x[at] * h[at] - x[at + 1] * h[at + 1];
            im += x[at] * h[at + 1] + x[at + 1] * h[at];
        }
        z[2 * m] = re;
        z[2 * m + 1] = im;
    }
}

// folded[m] = sum over q < parts of bins[q L + m] * response[q L + m], for
// m < L: the spectrum of every parts-th sample of the product's transform
// (L = its length / parts).
SIGPROC_KERNEL(void, fold,
               (const COMPLEX* bins, const COMPLEX* response, unsigned parts, unsigned length, COMPLEX* folded),
               (bins, response, parts, length, folded))
{
    const double* __restrict x = reinterpret_cast<const double*>(bins);
    const double* __restrict h = reinterpret_cast<const double*>(response);
    double* __restrict z = reinterpret_cast<double*>(folded);
    if constexpr (Path == 1) {
        // Two bins a vector, (re, im) as they lie: the compiler's own
        // vectorisation of the loops below takes the parts apart and puts
        // them together again with permutes across the halves of the
        // vector, which are slow on some processors.
        foldPairs(x, h, parts, length, z);
        return;
    }
    for (size_t m = 0; m < length; ++m) {
        z[2 * m] = x[2 * m] * h[2 * m] - x[2 * m + 1] * h[2 * m + 1];
        z[2 * m + 1] = x[2 * m] * h[2 * m + 1] + x[2 * m + 1] * h[2 * m];
    }
    for (unsigned q = 1; q < parts; ++q) {
        const double* __restrict xq = x + 2 * size_t(q) * length;
        const double* __restrict hq = h + 2 * size_t(q) * length;
        for (size_t m = 0; m < length; ++m) {
            z[2 * m] += xq[2 * m] * hq[2 * m] - xq[2 * m + 1] * hq[2 * m + 1];
            z[2 * m + 1] += xq[2 * m] * hq[2 * m + 1] + xq[2 * m + 1] * hq[2 * m];
        }
    }
}

// branches[p L + j] = x[j factor + p] (silence from `filled` on), for
// p < factor and j < L: the frame's samples branch by branch. The frame is
// read in order, a factor of samples at a time, each going to its branch.
template <unsigned factor>
SIGPROC_INLINE void splitWhole(const COMPLEX* x, size_t whole, size_t length, COMPLEX* branches)
{
    for (size_t j = 0; j < whole; ++j)
        for (unsigned p = 0; p < factor; ++p)
            branches[p * length + j] = x[j * factor + p];
}

void split(const COMPLEX* x, size_t filled, unsigned factor, unsigned length, COMPLEX* branches)
{
    // Whole steps of the factor below `filled`, then the part step, then
    // silence.
    const size_t whole = std::min<size_t>(filled / factor, length);
    switch (factor) {
    case 2:
        splitWhole<2>(x, whole, length, branches);
        break;
    case 4:
        splitWhole<4>(x, whole, length, branches);
        break;
    case 8:
        splitWhole<8>(x, whole, length, branches);
        break;
    default:
        for (size_t j = 0; j < whole; ++j)
            for (unsigned p = 0; p < factor; ++p)
                branches[size_t(p) * length + j] = x[j * factor + p];
        break;
    }
    for (unsigned p = 0; p < factor; ++p) {
        COMPLEX* b = branches + size_t(p) * length;
        size_t j = whole;
        if (j < length && j * factor + p < filled) {
            b[j] = x[j * factor + p];
            ++j;
        }
        for (; j < length; ++j)
            b[j] = {0.0, 0.0};
    }
}

// The time of the transform path for a frame of n samples in units of one
// tap of the direct sums for one output, as measured: n log2 n of them
// about four times over (1500 taps, 1600 samples by 8: 15 us against 22).
double transformCost(unsigned n)
{
    double log2n = 0.0;
    for (unsigned v = n; v > 1; v >>= 1)
        log2n += 1.0;
    return 4.0 * double(n) * log2n;
}

} // namespace decimating
} // namespace

DecimatingFir::DecimatingFir() : m_line(maxTaps - 1 + 2 * chunk)
{
    clear();
}

void DecimatingFir::setTaps(const std::vector<double>& h)
{
    using decimating::step;
    const unsigned taps = static_cast<unsigned>(std::min<size_t>(h.size(), maxTaps));
    const unsigned padded = (taps + step - 1) / step * step;
    m_kernel = sigproc::Buffer<double>(2 * size_t(std::max(padded, 1u)));
    std::fill_n(m_kernel.data(), m_kernel.size(), 0.0);
    // Oldest first: h[taps - 1] comes first after the zeros.
    for (unsigned k = 0; k < taps; ++k) {
        const size_t at = 2 * size_t(padded - 1 - k);
        m_kernel[at] = h[k];
        m_kernel[at + 1] = h[k];
    }
    m_taps = taps;
    m_padded = padded;
    m_h.assign(h.begin(), h.begin() + taps);
    reshaped();
}

// Taps or factor changed: the transforms are made again at their next use,
// and the longer history the filter now reads is silence.
void DecimatingFir::reshaped()
{
    for (auto& d : m_designs)
        d.length = 0;
    const size_t need = kept();
    if (need > m_known) {
        sigproc::zero(m_line.data() + m_write - need, static_cast<int>(need - m_known));
        m_known = need;
    }
}

void DecimatingFir::setFactor(unsigned factor)
{
    m_factor = std::clamp(factor, 1u, 64u);
    reshaped();
}

size_t DecimatingFir::kept() const
{
    return std::min<size_t>(maxTaps - 1, size_t(m_padded) + m_factor);
}

void DecimatingFir::clear()
{
    sigproc::zero(m_line.data(), static_cast<int>(maxTaps - 1));
    m_write = maxTaps - 1;
    m_known = maxTaps - 1;
}

unsigned DecimatingFir::process(COMPLEX* samples, unsigned count)
{
    if (samples == nullptr || count == 0 || m_taps == 0)
        return 0;
    // Whole multiples of the factor at a time, so that the positions kept
    // run on from one piece to the next.
    const unsigned piece = chunk / m_factor * m_factor;
    unsigned made = 0;
    for (unsigned at = 0; at < count; at += piece) {
        const unsigned m = std::min(piece, count - at);
        // The outputs go below the input still to be read (made <= at).
        made += run(samples + at, m, samples + made);
    }
    return made;
}

unsigned DecimatingFir::run(const COMPLEX* in, unsigned count, COMPLEX* out)
{
    const size_t history = m_padded - 1;
    if (m_write + count > m_line.size()) {
        const size_t keep = kept();
        sigproc::move(m_line.data() + m_write - keep, m_line.data() + (maxTaps - 1) - keep, static_cast<int>(keep));
        m_write = maxTaps - 1;
        m_known = std::min(m_known, keep);
    }
    COMPLEX* first = m_line.data() + m_write;
    sigproc::copy(in, first, static_cast<int>(count));
    m_write += count;
    m_known = std::min(m_known + count, m_write);
    // Output j is the sample at first + j * factor; its window of m_padded
    // samples ends there.
    const unsigned kept = count / m_factor;
    if (transformed(first, count, out))
        return kept;
    const double* window = reinterpret_cast<const double*>(first - history);
    decimating::run(window, 2 * size_t(m_factor), m_kernel.data(), m_padded, kept, out);
    return kept;
}

unsigned DecimatingFir::frameLength(unsigned count, size_t& history) const
{
    const unsigned d = m_factor;
    if (m_taps == 0 || d < 2 || (d & (d - 1)) != 0)
        return 0;
    // The frame: the history the taps reach, rounded up to whole steps of
    // the factor so that the kept samples fall on every d-th bin's grid,
    // then the call's samples, then silence.
    history = (size_t(m_taps) - 1 + d - 1) / d * d;
    size_t n = 2;
    while (n < history + count)
        n <<= 1;
    if (n > size_t(sigproc::Fft<double>::maxSize) || n / d < 2)
        return 0;
    if (double(count / d) * double(m_padded) < decimating::transformCost(unsigned(n)))
        return 0;
    return static_cast<unsigned>(n);
}

const DecimatingFir::Design* DecimatingFir::design(unsigned length)
{
    for (const auto& d : m_designs)
        if (d.length == length)
            return &d;
    Design& d = m_designs[m_older];
    d.length = 0;
    const unsigned factor = m_factor;
    const unsigned part = length / factor;
    if (!d.part.init(static_cast<int>(part)))
        return nullptr;
    if (m_frame.size() < length) {
        m_frame = sigproc::Buffer<COMPLEX>(length);
        m_bins = sigproc::Buffer<COMPLEX>(length);
        m_folded = sigproc::Buffer<COMPLEX>(length);
        m_out = sigproc::Buffer<COMPLEX>(length);
    }
    // The response of branch p, divided by the part's length: the
    // transform of h[factor j - p] (j = 0 .. part - 1, indices taken modulo
    // the frame length, where h is silence beyond its taps). Folding the
    // branches' transforms with these gives the same bins as folding the
    // frame's whole transform with the filter's spectrum.
    d.spectrum = sigproc::Buffer<COMPLEX>(length);
    for (unsigned p = 0; p < factor; ++p) {
        COMPLEX* g = m_frame.data();
        for (unsigned j = 0; j < part; ++j) {
            const size_t at = (size_t(factor) * j + length - p) % length;
            g[j] = {at < m_h.size() ? m_h[at] : 0.0, 0.0};
        }
        d.part.forward(g, d.spectrum.data() + size_t(p) * part);
    }
    d.length = length;
    m_older = 1 - m_older;
    return &d;
}

void DecimatingFir::prepare(unsigned count)
{
    size_t history = 0;
    const unsigned length = frameLength(std::min(count, chunk), history);
    if (length != 0)
        design(length);
}

bool DecimatingFir::transformed(const COMPLEX* first, unsigned count, COMPLEX* out)
{
    size_t history = 0;
    const unsigned length = frameLength(count, history);
    if (length == 0)
        return false;
    const Design* d = design(length);
    if (d == nullptr)
        return false;
    const unsigned part = length / m_factor;
    const size_t filled = history + count;
    // The frame (the history, the call's samples, then silence) split into
    // its factor branches of every factor-th sample, each transformed at
    // the part's length: the first steps of the frame's whole transform,
    // whose last step the fold then takes on with the branch responses.
    decimating::split(first - history, filled, m_factor, part, m_frame.data());
    for (unsigned p = 0; p < m_factor; ++p)
        d->part.forwardUnscaled(m_frame.data() + size_t(p) * part, m_bins.data() + size_t(p) * part);
    decimating::fold(m_bins.data(), d->spectrum.data(), m_factor, part, m_folded.data());
    d->part.inverse(m_folded.data(), m_out.data());
    sigproc::copy(m_out.data() + history / m_factor, out, static_cast<int>(count / m_factor));
    return true;
}
