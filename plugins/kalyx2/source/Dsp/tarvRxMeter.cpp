#include "tarvRxMeter.h"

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

void tarvRxMeter::processADC(const COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return;
    double minRe = samples[0].re, maxRe = samples[0].re;
    double minIm = samples[0].im, maxIm = samples[0].im;
    for (int i = 1; i < count; ++i) {
        minRe = std::min(minRe, samples[i].re);
        maxRe = std::max(maxRe, samples[i].re);
        minIm = std::min(minIm, samples[i].im);
        maxIm = std::max(maxIm, samples[i].im);
    }
    const double levelI = peakLevel(std::max(std::fabs(minRe), std::fabs(maxRe)));
    const double levelQ = peakLevel(std::max(std::fabs(minIm), std::fabs(maxIm)));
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
