#include "tarvRxMeter.h"

#include "VectorLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Eight parts (four samples, real and imaginary alternating). The vector
// type's helpers are always inlined into the wide copies, so the ABI note
// for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using sigproc::lanes::Lanes;
using sigproc::lanes::load;
using sigproc::lanes::select;

// The scan of extremes() below for the AVX2 copy, each eight-part vector
// there as its two halves of four: GCC moves the halves of an eight-double
// vector through the stack on that target. Every lane as there.
typedef double Quad __attribute__((vector_size(32)));
typedef long long QuadMask __attribute__((vector_size(32)));

SIGPROC_INLINE Quad loadQuad(const double* p)
{
    Quad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

SIGPROC_INLINE Quad selectQuad(QuadMask take, Quad a, Quad b)
{
    QuadMask ai, bi;
    std::memcpy(&ai, &a, sizeof a);
    std::memcpy(&bi, &b, sizeof b);
    const QuadMask r = (ai & take) | (bi & ~take);
    Quad out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}

SIGPROC_INLINE Extremes extremesInHalves(const COMPLEX* samples, int count)
{
    const double* p = reinterpret_cast<const double*>(samples);
    const size_t parts = 2 * static_cast<size_t>(count);
    const Quad first = {samples[0].re, samples[0].im, samples[0].re, samples[0].im};
    // [0] the lanes 0 to 3 of low0 in extremes(), [1] its lanes 4 to 7.
    Quad low0[2] = {first, first}, high0[2] = {first, first}, low1[2] = {first, first}, high1[2] = {first, first};
    size_t k = 0;
    for (; k + 16 <= parts; k += 16)
        for (int h = 0; h < 2; ++h) {
            const Quad a = loadQuad(p + k + 4 * h), b = loadQuad(p + k + 8 + 4 * h);
            low0[h] = selectQuad(a < low0[h], a, low0[h]);
            high0[h] = selectQuad(high0[h] < a, a, high0[h]);
            low1[h] = selectQuad(b < low1[h], b, low1[h]);
            high1[h] = selectQuad(high1[h] < b, b, high1[h]);
        }
    Extremes e{samples[0].re, samples[0].re, samples[0].im, samples[0].im};
    for (int j = 0; j < 8; ++j) {
        double& low = (j & 1) ? e.minIm : e.minRe;
        double& high = (j & 1) ? e.maxIm : e.maxRe;
        low = std::min(low, low0[j / 4][j % 4]);
        low = std::min(low, low1[j / 4][j % 4]);
        high = std::max(high, high0[j / 4][j % 4]);
        high = std::max(high, high1[j / 4][j % 4]);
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
// levels, taken from the magnitudes, do not see.
SIGPROC_KERNEL(Extremes, extremes, (const COMPLEX* samples, int count), (samples, count))
{
    const double* p = reinterpret_cast<const double*>(samples);
    const size_t parts = 2 * static_cast<size_t>(count);
    if constexpr (Path == 1)
        return extremesInHalves(samples, count);
    const Lanes first = {samples[0].re, samples[0].im, samples[0].re, samples[0].im,
                         samples[0].re, samples[0].im, samples[0].re, samples[0].im};
    Lanes low0 = first, high0 = first, low1 = first, high1 = first;
    size_t k = 0;
    for (; k + 16 <= parts; k += 16) {
        const Lanes a = load(p + k), b = load(p + k + 8);
        low0 = select(a < low0, a, low0);
        high0 = select(high0 < a, a, high0);
        low1 = select(b < low1, b, low1);
        high1 = select(high1 < b, b, high1);
    }
    Extremes e{samples[0].re, samples[0].re, samples[0].im, samples[0].im};
    for (int j = 0; j < 8; ++j) {
        double& low = (j & 1) ? e.minIm : e.minRe;
        double& high = (j & 1) ? e.maxIm : e.maxRe;
        low = std::min(low, low0[j]);
        low = std::min(low, low1[j]);
        high = std::max(high, high0[j]);
        high = std::max(high, high1[j]);
    }
    for (size_t i = k / 2; i < static_cast<size_t>(count); ++i) {
        e.minRe = std::min(e.minRe, samples[i].re);
        e.maxRe = std::max(e.maxRe, samples[i].re);
        e.minIm = std::min(e.minIm, samples[i].im);
        e.maxIm = std::max(e.maxIm, samples[i].im);
    }
    return e;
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
