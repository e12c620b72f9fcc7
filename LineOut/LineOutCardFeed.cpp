/*
 * Packs interleaved floats into stereo frames for the ring on one thread and, on the other, reads
 * them back at the card's pace and unpacks them, each side with a scratch vector of its own.
 */
#include "LineOutCardFeed.h"

#include <algorithm>

LineOutCardFeed::LineOutCardFeed(double cardRate) : m_ring(ringFrames), m_reader(cardRate, cushionFrames)
{
    m_in.reserve(1024);
    m_block.reserve(8192);
}

bool LineOutCardFeed::write(const float* interleaved, std::size_t frames)
{
    if (frames == 0)
        return true;
    if (frames > m_ring.space())
        return false;
    m_in.resize(frames);
    for (std::size_t k = 0; k < frames; ++k)
        m_in[k] = {interleaved[2 * k], interleaved[2 * k + 1]};
    return m_ring.write(m_in.data(), static_cast<int>(frames));
}

bool LineOutCardFeed::play(std::vector<float>& out, std::size_t channels)
{
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t frames = channels > 0 ? out.size() / channels : 0;
    if (frames == 0)
        return false;
    // Cleared here rather than in restart(), so that only the thread reading with m_reader changes
    // it.
    if (m_restart.exchange(false))
        m_reader.clear();
    m_block.resize(frames);
    if (!m_reader.read(m_ring, 0.0, m_block.data(), frames))
        return false;
    AdaptiveRingReader::interleave(m_block.data(), frames, 1.0f, out.data(), channels);
    return true;
}
