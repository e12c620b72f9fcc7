#include "AudioSrc.h"

#include <algorithm>

AudioSrc::AudioSrc() = default;

AudioSrc::~AudioSrc() = default;

bool AudioSrc::read(gsl::span<Kestrova::complex<float>> block)
{
    if (m_ring.read(block))
        return true;
    std::fill(block.begin(), block.end(), Kestrova::complex<float>{0.0f, 0.0f});
    return false;
}

bool AudioSrc::write(gsl::span<const Kestrova::complex<float>> block)
{
    return m_ring.write(block);
}

void AudioSrc::clear()
{
    m_ring.clear();
}

std::size_t AudioSrc::stored()
{
    return m_ring.stored();
}

std::size_t AudioSrc::available()
{
    return m_ring.available();
}
