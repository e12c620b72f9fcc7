/*
 * Builds a symmetric low-pass once and then evaluates it only at the output positions, so the
 * discarded samples cost nothing. Each call puts the kept history in front of the new block, steps
 * through it by the factor or the ratio, and saves both the tail of the input and the distance to
 * the next output. Calls must therefore follow the order of the stream.
 */
#include "DownsampleFilter.h"

#include "MathConstants.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {
double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double p = sigproc::pi * x;
    return std::sin(p) / p;
}
} // namespace

DownsampleFilter::DownsampleFilter(unsigned filterOrder, double cutoff, double downsample, bool integerFactor)
{
    // Both limits are programming errors; the filter stays sound regardless.
    assert(downsample >= 1.0 && filterOrder > 1);
    const unsigned n = std::max(filterOrder, 2u);
    m_ratio = std::max(downsample, 1.0);
    // A factor of 0 is what process takes as the sign of fractional mode; in integer mode it is at
    // least 1, because the ratio is.
    m_factor = integerFactor ? static_cast<unsigned>(std::lrint(m_ratio)) : 0;
    m_coeffs.assign(n + 2, 0.0);
    m_history.assign(n, 0.0);
    double sum = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        // d is twice the tap's distance from the centre, in steps of 2: -3, -1, 1, 3 for n = 4.
        // The second sinc is the window; it would reach zero at d = n + 1, just beyond the last
        // tap.
        const double d = 2.0 * i + 1.0 - n;
        const double h = sinc(cutoff * d) * sinc(d / (n + 1.0));
        m_coeffs[i + 1] = h;
        sum += h;
    }
    for (unsigned i = 0; i < n; ++i)
        m_coeffs[i + 1] /= sum;
}

void DownsampleFilter::process(const std::vector<double>& in, std::vector<double>& out)
{
    const int n = static_cast<int>(m_history.size());
    const int count = static_cast<int>(in.size());
    m_buffer.resize(static_cast<std::size_t>(n + count));
    std::copy(m_history.begin(), m_history.end(), m_buffer.begin());
    std::copy(in.begin(), in.end(), m_buffer.begin() + n);
    // x[k] of the block is x0[k]; negative k reads the history.
    const double* x0 = m_buffer.data() + n;
    const double* c = m_coeffs.data();

    if (m_factor > 0) {
        const int k = static_cast<int>(m_factor);
        // Rounds (count - m_nextPos) / k up. With k = 4, 10 inputs and a start at 0 this is 3
        // outputs, at 0, 4 and 8; the next position, 12, carries over as 2.
        const int produced = std::max(0, (k + count - m_nextPos - 1) / k);
        out.resize(static_cast<std::size_t>(produced));
        int p = m_nextPos;
        int i = 0;
        for (; p < count; p += k, ++i) {
            double y = 0.0;
            for (int j = 1; j <= n; ++j)
                y += c[j] * x0[p - j];
            out[static_cast<std::size_t>(i)] = y;
        }
        assert(i == produced);
        m_nextPos = p - count;
    } else {
        const int reserved = static_cast<int>(count / m_ratio + 2);
        out.resize(static_cast<std::size_t>(std::max(reserved, 0)));
        int i = 0;
        double o = m_nextPosFrac;
        while (i < reserved) {
            // Multiplying anew for each output keeps rounding errors from adding up. Ratio 2.5
            // over 9 inputs gives 0, 2.5, 5 and 7.5, and the next position, 10, carries over as 1.
            o = m_nextPosFrac + i * m_ratio;
            const int h = static_cast<int>(o);
            if (h >= count)
                break;
            const double t = o - h;
            double y = 0.0;
            // Blends neighbouring taps by the fraction t; the zero stored at each end of the taps
            // lets j run from 0 to n without a special case.
            for (int j = 0; j <= n; ++j)
                y += (t * c[j + 1] + (1.0 - t) * c[j]) * x0[h - j];
            out[static_cast<std::size_t>(i)] = y;
            ++i;
        }
        o = m_nextPosFrac + i * m_ratio;
        assert(i >= reserved - 2 && i <= reserved);
        out.resize(static_cast<std::size_t>(i));
        m_nextPosFrac = std::max(0.0, o - count);
    }

    // Taken from the joined buffer rather than from the block, so a block shorter than n keeps the
    // younger part of the old history.
    std::copy(m_buffer.end() - n, m_buffer.end(), m_history.begin());
}
