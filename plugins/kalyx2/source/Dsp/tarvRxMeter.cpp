#include "tarvRxMeter.h"

#include "VectorLanes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double invalidLevel = -100.0;

double valid(double level)
{
    return tarvRxMeter::isValidDouble(level) ? level : invalidLevel;
}

// 20 log10 of the peak, never below -150 dB.
double peakLevel(double peak)
{
    return valid(20.0 * std::log10(std::max(peak, 3.162277660168379e-8)));
}

} // namespace

bool tarvRxMeter::isValidDouble(double value)
{
    return std::isfinite(value) && value >= -200.0 && value <= 100.0;
}

namespace {
namespace rxmeter {

struct Extremes
{
    double minRe, maxRe, minIm, maxIm;
};

// The scan of extremes() below with vectors of type V (eight or four
// parts: four or two samples, real and imaginary alternating), each of its
// vectors of eight parts as 8 / width vectors of V. The vector type's
// helpers are always inlined into the wide copies, so the ABI note for the
// baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
template <class V>
SIGPROC_INLINE Extremes extremesWith(const COMPLEX* samples, int count)
{
    using sigproc::lanes::load;
    using sigproc::lanes::select;
    constexpr unsigned width = sigproc::lanes::widthOf<V>;
    constexpr unsigned pieces = 8 / width;
    const double* p = reinterpret_cast<const double*>(samples);
    const size_t parts = 2 * static_cast<size_t>(count);
    const V first = sigproc::lanes::pairs<V>(samples[0].re, samples[0].im);
    // [h] the lanes h width to (h + 1) width - 1 of the eight parts.
    V low0[pieces], high0[pieces], low1[pieces], high1[pieces];
    for (unsigned h = 0; h < pieces; ++h)
        low0[h] = high0[h] = low1[h] = high1[h] = first;
    size_t k = 0;
    for (; k + 16 <= parts; k += 16)
        for (unsigned h = 0; h < pieces; ++h) {
            const V a = load<V>(p + k + width * h), b = load<V>(p + k + 8 + width * h);
            low0[h] = select(a < low0[h], a, low0[h]);
            high0[h] = select(high0[h] < a, a, high0[h]);
            low1[h] = select(b < low1[h], b, low1[h]);
            high1[h] = select(high1[h] < b, b, high1[h]);
        }
    Extremes e{samples[0].re, samples[0].re, samples[0].im, samples[0].im};
    for (unsigned h = 0; h < pieces; ++h)
        for (unsigned i = 0; i < width; ++i) {
            double& low = (i & 1) ? e.minIm : e.minRe;
            double& high = (i & 1) ? e.maxIm : e.maxRe;
            low = std::min(low, low0[h][i]);
            low = std::min(low, low1[h][i]);
            high = std::max(high, high0[h][i]);
            high = std::max(high, high1[h][i]);
        }
    for (size_t i = k / 2; i < static_cast<size_t>(count); ++i) {
        e.minRe = std::min(e.minRe, samples[i].re);
        e.maxRe = std::max(e.maxRe, samples[i].re);
        e.minIm = std::min(e.minIm, samples[i].im);
        e.maxIm = std::max(e.maxIm, samples[i].im);
    }
    return e;
}

// The smallest and largest real and imaginary parts, each lane of the
// vectors a running minimum or maximum from the first sample on with the
// comparisons of std::min and std::max (a part that is not a number never
// replaces one; a first sample that is not a number stays). Which of two
// equal zeros a lane keeps may differ from one scan in order, which the
// levels, taken from the magnitudes, do not see. The AVX2 copy takes each
// vector of eight parts as its two halves of four: GCC moves the halves of
// an eight-double vector through the stack on that target.
SIGPROC_KERNEL(Extremes, extremes, (const COMPLEX* samples, int count), (samples, count))
{
    if constexpr (Path == 1)
        return extremesWith<sigproc::lanes::Quad>(samples, count);
    else
        return extremesWith<sigproc::lanes::Lanes>(samples, count);
}

} // namespace rxmeter
} // namespace

void tarvRxMeter::processADC(const COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return;
    const rxmeter::Extremes e = rxmeter::extremes(samples, count);
    const double levelI = peakLevel(std::max(std::fabs(e.minRe), std::fabs(e.maxRe)));
    const double levelQ = peakLevel(std::max(std::fabs(e.minIm), std::fabs(e.maxIm)));
    m_adcI = (1.0 - m_alphaAdc) * valid(m_adcI) + m_alphaAdc * levelI;
    m_adcQ = (1.0 - m_alphaAdc) * valid(m_adcQ) + m_alphaAdc * levelQ;
}

void tarvRxMeter::process(const COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += samples[i].re * samples[i].re + samples[i].im * samples[i].im;
    const double power = sum / count;
    double level = 10.0 * std::log10(std::max(power, 3.1622776601683793e-23));
    if (level < -110.0)
        level -= 1.3;
    level = valid(level);
    const double dbm = valid(m_dbm);
    if (level > dbm)
        m_dbm = 0.95 * dbm + 0.05 * level;
    else
        m_dbm = 0.99 * dbm + 0.01 * level;
    m_dbmForSql = 0.91 * valid(m_dbmForSql) + 0.09 * level;
}

void tarvRxMeter::getAdc(double* i, double* q) const
{
    if (i == nullptr || q == nullptr)
        return;
    *i = m_adcI;
    *q = m_adcQ;
}

void tarvRxMeter::getDbm(double* value) const
{
    if (value != nullptr)
        *value = m_dbm;
}

void tarvRxMeter::getDbmForSql(double* value) const
{
    if (value != nullptr)
        *value = m_dbmForSql;
}

void tarvRxMeter::setAveragingAlphaADC(double alpha)
{
    if (std::isfinite(alpha))
        m_alphaAdc = std::clamp(alpha, 0.0, 1.0);
}
