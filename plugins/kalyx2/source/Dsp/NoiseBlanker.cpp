#include "NoiseBlanker.h"

#include "Vector.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int blankLength = 7;
constexpr int mask = NoiseBlanker::delayLength - 1;
} // namespace

NoiseBlanker::NoiseBlanker() : m_power(powerLength) {}

bool NoiseBlanker::init(bool nb1, bool nb2, double thresholdNb1, double thresholdNb2)
{
    m_nb1 = nb1;
    m_nb2 = nb2;
    setThresholdNb1(thresholdNb1);
    setThresholdNb2(thresholdNb2);
    m_meanPower = 1.0;
    m_blankCount = 0;
    m_smoothed = {0.0, 0.0};
    m_readIndex = 2;
    m_writeIndex = 0;
    clear();
    return true;
}

void NoiseBlanker::setThresholdNb1(double x)
{
    m_thresholdNb1 = x * x;
}

void NoiseBlanker::setThresholdNb2(double x)
{
    m_thresholdNb2 = x * x;
}

void NoiseBlanker::clear()
{
    std::fill(std::begin(m_delayLine), std::end(m_delayLine), COMPLEX{0.0, 0.0});
}

bool NoiseBlanker::process(COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return false;
    if (!m_nb1 && !m_nb2)
        return true;
    while (count > 0) {
        const int n = std::min(count, powerLength);
        pass(samples, n);
        samples += n;
        count -= n;
    }
    return true;
}

void NoiseBlanker::pass(COMPLEX* samples, int count)
{
    double* power = m_power.data();
    sigproc::powerSpectrum(samples, power, count);
    double mean = m_meanPower;

    if (m_nb1) {
        int read = m_readIndex;
        int write = m_writeIndex;
        int blank = m_blankCount;
        const double threshold = m_thresholdNb1;
        for (int i = 0; i < count; ++i) {
            m_delayLine[write] = samples[i];
            mean = 0.999 * mean + 0.001 * power[i];
            if (blank == 0 && power[i] > threshold * mean)
                blank = blankLength;
            if (blank > 0) {
                samples[i] = {0.0, 0.0};
                --blank;
            } else {
                samples[i] = m_delayLine[read];
            }
            read = (read - 1) & mask;
            write = (write - 1) & mask;
        }
        m_readIndex = read;
        m_writeIndex = write;
        m_blankCount = blank;
    }

    if (m_nb2) {
        COMPLEX smoothed = m_smoothed;
        const double threshold = m_thresholdNb2;
        for (int i = 0; i < count; ++i) {
            smoothed.re = 0.25 * samples[i].re + 0.75 * smoothed.re;
            smoothed.im = 0.25 * samples[i].im + 0.75 * smoothed.im;
            mean = 0.999 * mean + 0.001 * power[i];
            if (power[i] > threshold * mean)
                samples[i] = smoothed;
        }
        m_smoothed = smoothed;
    }
    m_meanPower = mean;
}
