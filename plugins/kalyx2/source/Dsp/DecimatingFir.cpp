#include "DecimatingFir.h"

#include "Vector.h"
#include "VectorClones.h"

#include <algorithm>
#include <cstring>

namespace {
namespace decimating {

// Eight doubles: four complex samples, or four taps each twice. The vector
// type's helpers are always inlined into the wide copies, so the ABI note
// for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Lanes __attribute__((vector_size(64)));
constexpr unsigned lanes = 8;
constexpr unsigned tapsPerVector = lanes / 2;
// The padded taps are a whole number of this many vectors (the sums run
// over two vectors a step).
constexpr unsigned step = 2 * tapsPerVector;

SIGPROC_INLINE Lanes load(const double* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

SIGPROC_INLINE COMPLEX pairSum(Lanes v)
{
    return {(v[0] + v[2]) + (v[4] + v[6]), (v[1] + v[3]) + (v[5] + v[7])};
}

// outputs sums of the kernel (2 * padded doubles) against windows that
// start `stride` doubles apart from `window`; the real parts gather in the
// even lanes, the imaginary ones in the odd lanes. Four outputs at a time,
// each in two sums, so that every kernel load serves four windows and eight
// multiply-adds are under way at once.
SIGPROC_WIDE void run(const double* window, size_t stride, const double* kernel, unsigned padded, unsigned outputs,
                      COMPLEX* out)
{
    const size_t length = 2 * size_t(padded);
    unsigned j = 0;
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
    // The longer history this filter reads is silence.
    const size_t need = padded > 0 ? padded - 1 : 0;
    if (need > m_known) {
        sigproc::zero(m_line.data() + m_write - need, static_cast<int>(need - m_known));
        m_known = need;
    }
}

void DecimatingFir::setFactor(unsigned factor)
{
    m_factor = std::clamp(factor, 1u, 64u);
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
        sigproc::move(m_line.data() + m_write - history, m_line.data() + (maxTaps - 1) - history,
                      static_cast<int>(history));
        m_write = maxTaps - 1;
        m_known = std::min(m_known, history);
    }
    COMPLEX* first = m_line.data() + m_write;
    sigproc::copy(in, first, static_cast<int>(count));
    m_write += count;
    m_known = std::min(m_known + count, m_write);
    // Output j is the sample at first + j * factor; its window of m_padded
    // samples ends there.
    const unsigned kept = count / m_factor;
    const double* window = reinterpret_cast<const double*>(first - history);
    decimating::run(window, 2 * size_t(m_factor), m_kernel.data(), m_padded, kept, out);
    return kept;
}
