/*
 * Resamples a line by pushing its values one at a time through a four-value history and evaluating
 * a cubic wherever an output position falls. Both lines are laid over the same phase range of 0 to
 * 1, and the phase decides how many outputs each source value yields. Results gather in a work
 * buffer, and the public calls copy them out past the first three.
 */
#include "SpectrumInterpolator.h"

#include <algorithm>
#include <cstring>

SpectrumInterpolator::SpectrumInterpolator()
{
    m_work.reserve(65536);
}

template <typename T>
bool SpectrumInterpolator::run(const T* src, unsigned int srcCount, unsigned int dstCount)
{
    if (srcCount == 0)
        return false;
    m_phase = 0.0;
    // Room for the three leading results that are dropped, with some to spare should rounding of
    // the phase yield one more.
    m_work.resize(static_cast<std::size_t>(dstCount) + 10);
    std::fill(std::begin(m_history), std::end(m_history), 0.0f);
    m_inStep = 1.0 / srcCount;
    m_srcLength = srcCount;
    m_outStep = 1.0 / (static_cast<double>(dstCount) + 3.0);

    const std::size_t limit = m_work.size();
    std::size_t produced = 0;
    for (unsigned int j = 0; j < srcCount; ++j) {
        m_history[0] = m_history[1];
        m_history[1] = m_history[2];
        m_history[2] = m_history[3];
        m_history[3] = static_cast<float>(src[j]);
        const float p0 = m_history[0], p1 = m_history[1], p2 = m_history[2], p3 = m_history[3];
        // The cubic through (-2, p0), (-1, p1), (0, p2), (1, p3); the
        // differences in single precision, the coefficients in double.
        const double r = static_cast<double>(p1 - p2) * 0.5 + static_cast<double>(p3 - p0) * (1.0 / 6.0);
        const double o = static_cast<double>(p3 - p1) * 0.5 - r;
        const double m = static_cast<double>(p3 - p2) - o - r;
        m_coefficients[0] = r;
        m_coefficients[1] = m;
        m_coefficients[2] = o;
        m_coefficients[3] = p2;
        // The phase counts from the current source value. When shrinking a line, some values yield
        // no output but still have to pass through the history.
        while (m_phase < m_inStep) {
            // t runs from -1 to just under 0, the middle interval between p1 and p2. With 4 values
            // onto 8, the fourth result has phase 3/11 - 1/4 = 0.0227 at j = 1, so t = -0.909,
            // which is source position -0.909.
            const double t = m_phase * m_srcLength - 1.0;
            if (produced < limit)
                m_work[produced] = static_cast<float>(((t * r + m) * t + o) * t + p2);
            ++produced;
            m_phase += m_outStep;
        }
        // The remainder is carried over, which keeps the outputs evenly spaced across source
        // values.
        m_phase -= m_inStep;
    }
    return produced >= static_cast<std::size_t>(dstCount) + 3;
}

void SpectrumInterpolator::process(float* src, unsigned int srcCount, float* dst, unsigned int dstCount)
{
    if (dstCount == srcCount) {
        if (src != dst && srcCount != 0)
            std::memmove(dst, src, srcCount * sizeof(float));
        return;
    }
    // An empty source makes run return false, and dst is then left as it was.
    if (run(src, srcCount, dstCount))
        std::memcpy(dst, m_work.data() + 3, dstCount * sizeof(float));
}

void SpectrumInterpolator::process(double* src, unsigned int srcCount, double* dst, unsigned int dstCount)
{
    if (dstCount == srcCount) {
        if (src != dst && srcCount != 0)
            std::memmove(dst, src, srcCount * sizeof(double));
        return;
    }
    if (run(src, srcCount, dstCount))
        for (unsigned int k = 0; k < dstCount; ++k)
            dst[k] = m_work[k + 3];
}
