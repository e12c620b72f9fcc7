/*
 * Finds the largest sample of a block and converts it to dB, either per channel or by complex
 * magnitude.
 */
#include "tarvPeakMeter.h"

#include <algorithm>
#include <cmath>

namespace {

double limitedLevel(double magnitude)
{
    const double level = 20.0 * std::log10(magnitude);
    // log10(0) is -inf, which the limit turns into -100.
    return std::isnan(level) ? -100.0 : std::clamp(level, -100.0, 10.0);
}

} // namespace

std::pair<double, double> tarvPeakMeter::processReal(const COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return {0.0, 0.0};
    double peakRe = 0.0;
    double peakIm = 0.0;
    for (int i = 0; i < count; ++i) {
        // The running peak comes first, so a NaN sample fails the comparison and is skipped.
        peakRe = std::max(peakRe, std::fabs(samples[i].re));
        peakIm = std::max(peakIm, std::fabs(samples[i].im));
    }
    const std::pair<double, double> levels{limitedLevel(peakRe), limitedLevel(peakIm)};
    m_dBm = std::max(levels.first, levels.second);
    return levels;
}

double tarvPeakMeter::process(const COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return 0.0;
    double peak = 0.0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, samples[i].re * samples[i].re + samples[i].im * samples[i].im);
    // Squares sort like magnitudes, so one root at the end is enough. A sample of 0.6 and 0.8
    // reads 0 dB here, while processReal() gives -4.4 and -1.9.
    const double level = limitedLevel(std::sqrt(peak));
    m_dBm = level;
    return level;
}
