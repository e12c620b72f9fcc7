/*
 * Keeps the latest power lines in a ring of frames and gives their mean in dB. A write stores the
 * line in the current slot, averages all stored frames and moves the slot on. A subclass can
 * change what is stored and how the mean is finished, which selects a block-wise path instead of
 * the single pass. A combined write and read sends the mean straight to the caller and marks the
 * kept line stale, to be rebuilt from the frames when next asked for.
 */
#include "SpectrumLinearAverager.h"

#include "Vector.h"

#include <QDebug>

#include <algorithm>

namespace kalyx2 {

namespace {
constexpr int block = 512; // bins summed at a time
} // namespace

SpectrumLinearAverager::SpectrumLinearAverager() : m_result(m_spectrumSize, 0.0f)
{
    // The largest averaging size, so the list of frames does not reallocate as it fills.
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
    // Also needed because the stored frames still have the old length.
    reset();
}

void SpectrumLinearAverager::reset()
{
    m_index = 0;
    m_frames.clear();
    m_resultStale = false;
}

void SpectrumLinearAverager::store(const REAL32* data, sigproc::AlignedVector<float>& frame)
{
    // The frame already holds the line, so copying it onto itself is skipped.
    if (data == frame.data())
        return; // made in place (nextLine)
    sigproc::copy(data, frame.data(), static_cast<int>(m_spectrumSize));
}

void SpectrumLinearAverager::finish(REAL32*, int) {}

const char* SpectrumLinearAverager::writeSignature() const
{
    return "virtual void kalyx2::SpectrumLinearAverager::write(REAL32 *, std::size_t)";
}

bool SpectrumLinearAverager::storeLine(REAL32* data, std::size_t len)
{
    if (len != m_spectrumSize || data == nullptr) {
        qDebug() << writeSignature() << " incorrect input buffer size!";
        return false;
    }
    // Slots appear as lines arrive, so the number of frames is also the divisor of the mean. With
    // size 4, the second line gives a mean over 2 frames; the fifth returns to slot 0 and replaces
    // the oldest.
    while (m_frames.size() <= m_index)
        m_frames.emplace_back(len, 0.0f);
    store(data, m_frames[m_index]);
    return true;
}

void SpectrumLinearAverager::meanInto(REAL32* dst, float offset) const
{
    // At most 30 frames (the largest averaging size), at least one.
    const float factor = static_cast<float>(1.0 / static_cast<double>(m_frames.size()));
    const float* lines[30];
    const std::size_t frames = std::min<std::size_t>(m_frames.size(), 30);
    for (std::size_t f = 0; f < frames; ++f)
        lines[f] = m_frames[f].data();
    // The caller's offset joins the fixed 0.7 dB in one constant, which saves a second pass over
    // the line.
    sigproc::meanDecibels(lines, static_cast<int>(frames), dst, factor, 1e-17f, 10.0f, 0.7f + offset,
                          static_cast<int>(m_spectrumSize));
}

void SpectrumLinearAverager::write(REAL32* data, std::size_t len)
{
    if (!storeLine(data, len))
        return;
    // A write before any averaging size was set averages over one line.
    const std::size_t n = m_averagingSize < 1 ? 1 : m_averagingSize;
    const int count = static_cast<int>(len);
    m_resultStale = false;
    if (!finishes()) {
        meanInto(m_result.data(), 0.0f);
        m_index = (m_index + 1) % n;
        return;
    }
    // Block by block, so that the sum of the frames stays in the first-level
    // cache on its way to the logarithm: one pass over the frames and one
    // write of the result.
    const float factor = static_cast<float>(1.0 / static_cast<double>(m_frames.size()));
    float sum[block];
    for (int at = 0; at < count; at += block) {
        const int len = std::min(block, count - at);
        sigproc::copy(m_frames[0].data() + at, sum, len);
        for (std::size_t f = 1; f < m_frames.size(); ++f)
            sigproc::add(m_frames[f].data() + at, sum, len);
        sigproc::scale(sum, factor, len);
        // Runs on the linear mean, so it has to come after the scaling and before the logarithm.
        finish(sum, len);
        sigproc::scaledDecibels(sum, m_result.data() + at, 1.0f, 1e-17f, 10.0f, 0.7f, len);
    }
    m_index = (m_index + 1) % n;
}

void SpectrumLinearAverager::writeAndRead(REAL32* data, REAL32* dst, std::size_t len, float offset)
{
    // A mean that needs finishing cannot take the single pass, and without a destination only the
    // write is left to do; the base version handles both.
    if (finishes() || dst == nullptr) {
        SpectrumAveragerAbstract::writeAndRead(data, dst, len, offset);
        return;
    }
    if (!storeLine(data, len)) {
        // As read gives it: silence for a line of another length.
        read(dst, len);
        if (offset != 0.0f)
            sigproc::addScalar(dst, offset, static_cast<int>(len));
        return;
    }
    const std::size_t n = m_averagingSize < 1 ? 1 : m_averagingSize;
    meanInto(dst, offset);
    // The mean went to dst with the offset in it, so m_result still holds an earlier line.
    m_resultStale = true;
    m_index = (m_index + 1) % n;
}

REAL32* SpectrumLinearAverager::nextLine(std::size_t len)
{
    if (len != m_spectrumSize)
        return nullptr;
    // An added frame counts in the mean at once, even before it is filled. Once the ring is full,
    // the slot returned is that of the oldest line, to be overwritten in place.
    while (m_frames.size() <= m_index)
        m_frames.emplace_back(len, 0.0f);
    return m_frames[m_index].data();
}

const REAL32* SpectrumLinearAverager::line(std::size_t len) const
{
    if (len != m_spectrumSize || m_frames.empty())
        return nullptr;
    // Rebuilt without the caller's offset, at most once per write; a caller that uses only
    // writeAndRead never pays for it.
    if (m_resultStale) {
        meanInto(m_result.data(), 0.0f);
        m_resultStale = false;
    }
    return m_result.data();
}

void SpectrumLinearAverager::read(REAL32* dst, std::size_t len)
{
    if (dst == nullptr)
        return;
    // Going through line brings a stale result up to date before the copy.
    const REAL32* kept = line(len);
    if (kept == nullptr) {
        fillSilence(dst, len);
        return;
    }
    sigproc::copy(kept, dst, static_cast<int>(len));
}

} // namespace kalyx2
