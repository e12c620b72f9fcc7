/*
 * Maps each sample's level through a static curve and scales both parts alike, so the phase stays.
 * The ratio and threshold setters end in derive(), which keeps the cached terms and knee points in
 * step with them; process and the curve functions only read these.
 */
#include "Compressor.h"

#include "Vector.h"

#include <algorithm>
#include <cmath>

Compressor::Compressor() : m_magnitudes(maxBlock)
{
    derive();
}

void Compressor::derive()
{
    // Both terms must be renewed before initBezier, which uses them for the knee's end.
    m_invRatio = 1.0 / m_ratio;
    m_thresholdOverRatio = m_threshold / m_ratio;
    initBezier();
}

void Compressor::setCompress(double ratio)
{
    m_ratio = std::clamp(ratio, 1.0, 10.0);
    derive();
}

void Compressor::setThreshold(double dB)
{
    m_threshold = dB;
    derive();
}

void Compressor::initBezier()
{
    m_kneeStart = m_threshold - m_kneeWidth;
    m_kneeMid = m_threshold;
    m_kneeEnd = m_threshold + m_kneeWidth;
    m_kneeStartOut = m_kneeStart;
    m_kneeMidOut = m_threshold;
    // Lies on the compressed line, so the curve has no jump: threshold -20 and ratio 4 put the
    // knee's end at -14 dB in, -18.5 dB out.
    m_kneeEndOut = m_kneeEnd * m_invRatio + m_threshold - m_thresholdOverRatio;
}

double Compressor::posX(double dB) const
{
    return (dB - m_kneeStart) / (m_kneeEnd - m_kneeStart);
}

double Compressor::calcBezier(double u) const
{
    return (1.0 - u) * (1.0 - u) * m_kneeStartOut + 2.0 * u * (1.0 - u) * m_kneeMidOut + u * u * m_kneeEndOut;
}

double Compressor::out(double dB) const
{
    if (dB < m_kneeStart)
        return dB;
    if (dB > m_kneeEnd)
        return dB * m_invRatio + m_threshold - m_thresholdOverRatio;
    // In that example a level of -20 dB has u = 0.5 and comes out at -21.125 dB.
    return calcBezier(posX(dB));
}

double Compressor::out2(double dB) const
{
    return dB < m_threshold ? dB : dB * m_invRatio + m_threshold - m_thresholdOverRatio;
}

double Compressor::calcGain(double x) const
{
    return std::pow(10.0, out(20.0 * std::log10(x)) * 0.05) / x;
}

double Compressor::makeupGain() const
{
    // There out(0) is -15 dB, so the makeup is +15 dB, a factor of about 5.62.
    return std::pow(10.0, -0.05 * out(0.0));
}

void Compressor::process(COMPLEX* samples, unsigned count)
{
    if (!m_enable || samples == nullptr)
        return;
    const double makeup = makeupGain();
    for (unsigned done = 0; done < count; done += maxBlock) {
        const int n = static_cast<int>(std::min<unsigned>(maxBlock, count - done));
        COMPLEX* block = samples + done;
        sigproc::magnitude(block, m_magnitudes.data(), n);
        for (int i = 0; i < n; ++i) {
            const double d = m_magnitudes[i];
            // Silence has no finite level in dB, and its gain would be 0 / 0.
            if (d == 0.0)
                continue;
            const double g = std::pow(10.0, 0.05 * out(20.0 * std::log10(d))) / d;
            block[i].re *= g;
            block[i].im *= g;
        }
        sigproc::scale(block, makeup, n);
    }
}
