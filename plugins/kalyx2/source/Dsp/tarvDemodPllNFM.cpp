/*
 * Derives frequency from neighbouring samples by a cross product over the power, less a running
 * mean; init must succeed before process, which carries the last sample and the mean between
 * calls.
 */
#include "tarvDemodPllNFM.h"

#include "MathConstants.h"

#include <QDebug>

#include <cmath>

namespace {
using sigproc::twoPi;
}

bool tarvDemodPllNFM::init(double rate)
{
    // The negated test refuses NaN too; a refused rate leaves the previous one in force.
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        qWarning() << "tarvDemodPllNFM::init(" << rate << "): Incorrect sample rate!";
        return false;
    }
    m_sampleRate = rate;
    m_scale = 1.0 / (twoPi / rate);
    return true;
}

bool tarvDemodPllNFM::process(const COMPLEX* in, double* out, int count)
{
    if (in == nullptr || out == nullptr || count <= 0 || !(m_sampleRate > 0.0)) {
        qWarning() << "DemodFMN::process(" << static_cast<const void*>(in) << "," << static_cast<void*>(out)
                   << "," << count << "): Incorrect input parameters!";
        return false;
    }
    COMPLEX prev = m_lastIn;
    double mean = m_outMean;
    for (int i = 0; i < count; ++i) {
        const COMPLEX x = in[i];
        const double dRe = (x.re - prev.re) * m_scale;
        const double dIm = (x.im - prev.im) * m_scale;
        // The x.re * x.im terms cancel, leaving x.re * prev.im - x.im * prev.re, scaled: from (1,
        // 0) to (0, 1) that is -m_scale.
        const double cross = x.im * dRe - x.re * dIm;
        mean = cross * 0.0001 + mean * 0.9999;
        const double den = (x.re * x.re + x.im * x.im) * m_sampleRate;
        // A silent sample carries no frequency.
        out[i] = den > 0.0 ? (cross - mean) / den : 0.0;
        prev = x;
    }
    m_lastIn = prev;
    m_outMean = mean;
    return true;
}
