#include "LmsPredictor.h"

#include "Vector.h"

#include <algorithm>
#include <cmath>

LmsPredictor::LmsPredictor() : m_ring(2 * ringLength), m_weights(2 * maxTaps) {}

void LmsPredictor::clear()
{
    sigproc::zero(m_ring.data(), 2 * ringLength);
    sigproc::zero(m_weights.data(), 2 * maxTaps);
}

void LmsPredictor::setDelay(int delay)
{
    m_index = 0;
    m_delay = std::clamp(delay, 0, maxDelay);
    clear();
}

void LmsPredictor::setTaps(int taps)
{
    m_index = 0;
    clear();
    m_taps = std::clamp(taps, 0, maxTaps);
}

void LmsPredictor::setRate(double rate)
{
    if (std::isfinite(rate))
        m_rate = std::clamp(rate, 0.0, 1.0);
}

void LmsPredictor::setLeak(double leak)
{
    if (std::isfinite(leak))
        m_leak = std::clamp(leak, 0.0, 1.0);
}

void LmsPredictor::run(COMPLEX* samples, int count, Output output)
{
    COMPLEX* ring = m_ring.data();
    COMPLEX* w = m_weights.data();
    const int taps = m_taps;
    const double keep = 1.0 - m_rate * m_leak;
    const bool predictionOut = output == Output::Prediction;
    int index = m_index;
    for (int i = 0; i < count; ++i) {
        const COMPLEX x = samples[i];
        ring[index] = x;
        ring[index + ringLength] = x;
        const COMPLEX* r = ring + index + m_delay;

        double yRe = 0.0, yIm = 0.0, power = 0.0;
        for (int k = 0; k < taps; ++k) {
            yRe += w[k].re * r[k].re + w[k].im * r[k].im;
            yIm += w[k].re * r[k].im - w[k].im * r[k].re;
            power += r[k].re * r[k].re + r[k].im * r[k].im;
        }
        const double eRe = x.re - yRe;
        const double eIm = x.im - yIm;
        double mu;
        if (predictionOut) {
            samples[i] = {yRe, yIm};
            mu = m_rate / (power + 1e-10);
        } else {
            samples[i] = {eRe, eIm};
            mu = m_rate / std::max(power, 1e-10);
        }
        // w += mu * conj(e) * r, after the leak.
        const double gRe = mu * eRe;
        const double gIm = mu * eIm;
        for (int k = 0; k < taps; ++k) {
            w[k].re = keep * w[k].re + gRe * r[k].re + gIm * r[k].im;
            w[k].im = keep * w[k].im + gRe * r[k].im - gIm * r[k].re;
        }
        index = (index - 1) & (ringLength - 1);
    }
    m_index = index;
}
