#include "Nr.h"

#include "Vector.h"

#include <algorithm>
#include <cmath>

COMPLEX Nr::Cmul(const COMPLEX& a, const COMPLEX& b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

double Nr::calcRms(const COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += samples[i].re * samples[i].re + samples[i].im * samples[i].im;
    return std::sqrt(sum);
}

void Nr::setEnable(bool state)
{
    m_enabled = state;
    m_predictor.clear();
    m_gain = 1.0;
}

void Nr::process(COMPLEX* samples, int count)
{
    if (!m_enabled || samples == nullptr || count < 1)
        return;
    const double in = calcRms(samples, count);
    m_predictor.run(samples, count, LmsPredictor::Output::Prediction);
    const double out = calcRms(samples, count);
    const double target = std::min(30.0, std::max(0.001, in) / std::max(0.001, out) * 0.5);
    m_gain = 0.98 * m_gain + 0.02 * target;
    sigproc::scale(samples, m_gain, count);
    // A sample that is not a number leaves the weights, the history and the
    // gain non-finite for good: adaptation starts over from the next block.
    // (The prediction of the last sample comes from older ones, so the input
    // is tested as well.)
    const COMPLEX& last = samples[count - 1];
    if (!(std::isfinite(in) && std::isfinite(last.re) && std::isfinite(last.im) && std::isfinite(m_gain))) {
        m_predictor.clear();
        m_gain = 1.0;
    }
}
