/*
 * Smooths the power of each bin with a one-pole filter and keeps the finished line in dB beside
 * the filter states. A write updates the linear states, then turns the whole line into dB with a
 * correction that depends on the averaging size. Reads only copy or expose that line, so repeated
 * reads cost no logarithm.
 */
#include "SpectrumExpAverager.h"

#include "Vector.h"

#include <QDebug>

namespace kalyx2 {

SpectrumExpAverager::SpectrumExpAverager() : m_result(m_spectrumSize, 0.0f), m_filters(m_spectrumSize)
{
    const float w = weightFor(m_averagingSize);
    for (auto& f : m_filters)
        f.weight = w;
}

float SpectrumExpAverager::weightFor(std::size_t n)
{
    // Runs from about 0.747 at 1 to 0.947 at 30. The clamp matters: from 38 on the weight would
    // pass 1 and a state would grow without end.
    return static_cast<float>(clampAveraging(n)) * 0.0068965517f + 0.74f;
}

void SpectrumExpAverager::setAveragingSize(std::size_t n)
{
    m_averagingSize = clampAveraging(n);
    const float w = weightFor(m_averagingSize);
    // States gathered under the old weight settle at another level, so they restart together with
    // the line.
    for (auto& f : m_filters) {
        f.weight = w;
        f.state = 0.0f;
    }
    sigproc::zero(m_result.data(), static_cast<int>(m_result.size()));
}

void SpectrumExpAverager::setSpectrumSize(std::size_t n)
{
    if (n == m_spectrumSize)
        return;
    m_spectrumSize = n;
    m_result.assign(n, 0.0f);
    m_filters.resize(n);
    const float w = weightFor(m_averagingSize);
    // resize keeps the states of the surviving bins, which belong to the old spacing, and gives
    // added bins a weight of 0, which would hold them at zero; both are set anew.
    for (auto& f : m_filters) {
        f.weight = w;
        f.state = 0.0f;
    }
}

void SpectrumExpAverager::reset()
{
    for (auto& f : m_filters)
        f.state = 0.0f;
    sigproc::zero(m_result.data(), static_cast<int>(m_result.size()));
}

float SpectrumExpAverager::correct(float x) const
{
    return 0.0449f * x + (0.005f * x * x - 0.0002f * x * x * x) - 0.01f;
}

void SpectrumExpAverager::write(REAL32* data, std::size_t len)
{
    if (len != m_spectrumSize || data == nullptr) {
        qDebug() << "virtual void kalyx2::SpectrumExpAverager::write(REAL32 *, std::size_t)"
                 << " incorrect input buffer size!";
        return;
    }
    const int count = static_cast<int>(len);
    float* result = m_result.data();
    for (std::size_t i = 0; i < len; ++i) {
        Filter& f = m_filters[i];
        f.state = f.weight * f.state + f.weight * data[i];
        // The line takes the linear power first and is turned into dB in place below; the state
        // itself must stay linear for the next write.
        result[i] = f.state;
    }
    const float n = static_cast<float>(m_averagingSize);
    // At size 10 a steady power settles at about 4.23 times its value, or +6.27 dB; c is 0.739 -
    // 6.3 = -5.56 dB, which leaves the line about 0.7 dB high.
    const float c = correct(n) + (-0.27f * n - 3.6f);
    sigproc::scaledDecibels(result, result, 1.0f, 1e-17f, 10.0f, c, count);
}

const REAL32* SpectrumExpAverager::line(std::size_t len) const
{
    return len == m_spectrumSize && !m_result.empty() ? m_result.data() : nullptr;
}

void SpectrumExpAverager::read(REAL32* dst, std::size_t len)
{
    if (dst == nullptr)
        return;
    if (len != m_spectrumSize || m_result.empty()) {
        fillSilence(dst, len);
        return;
    }
    sigproc::copy(m_result.data(), dst, static_cast<int>(len));
}

} // namespace kalyx2
