#include "SpectrumLinearAverager.h"

#include "Vector.h"

#include <QDebug>

namespace kalyx2 {

SpectrumLinearAverager::SpectrumLinearAverager() : m_result(m_spectrumSize, 0.0f)
{
    m_frames.reserve(30);
}

void SpectrumLinearAverager::setAveragingSize(std::size_t n)
{
    m_averagingSize = clampAveraging(n);
    reset();
}

void SpectrumLinearAverager::setSpectrumSize(std::size_t n)
{
    if (n == m_spectrumSize)
        return;
    m_spectrumSize = n;
    m_result.resize(n, 0.0f);
    reset();
}

void SpectrumLinearAverager::reset()
{
    m_index = 0;
    m_frames.clear();
}

void SpectrumLinearAverager::store(const REAL32* data, std::vector<float>& frame)
{
    sigproc::copy(data, frame.data(), static_cast<int>(m_spectrumSize));
}

void SpectrumLinearAverager::finish() {}

const char* SpectrumLinearAverager::writeSignature() const
{
    return "virtual void kalyx2::SpectrumLinearAverager::write(REAL32 *, std::size_t)";
}

void SpectrumLinearAverager::write(REAL32* data, std::size_t len)
{
    if (len != m_spectrumSize || data == nullptr) {
        qDebug() << writeSignature() << " incorrect input buffer size!";
        return;
    }
    // A write before any averaging size was set averages over one line.
    const std::size_t n = m_averagingSize < 1 ? 1 : m_averagingSize;
    const int count = static_cast<int>(len);
    while (m_frames.size() <= m_index)
        m_frames.emplace_back(len, 0.0f);
    store(data, m_frames[m_index]);

    float* result = m_result.data();
    sigproc::zero(result, count);
    for (const auto& frame : m_frames)
        sigproc::add(frame.data(), result, count);
    const double factor = 1.0 / static_cast<double>(m_frames.size());
    sigproc::scale(result, static_cast<float>(factor), count);
    finish();
    sigproc::addScalar(result, 1e-17f, count);
    sigproc::log10(result, result, count);
    sigproc::scale(result, 10.0f, count);
    sigproc::addScalar(result, 0.7f, count);
    m_index = (m_index + 1) % n;
}

void SpectrumLinearAverager::read(REAL32* dst, std::size_t len)
{
    if (dst == nullptr)
        return;
    if (len != m_spectrumSize || m_frames.empty()) {
        fillSilence(dst, len);
        return;
    }
    sigproc::copy(m_result.data(), dst, static_cast<int>(len));
}

} // namespace kalyx2
