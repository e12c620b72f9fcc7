#include "AudioDst.h"

#include <cmath>

AudioDst::AudioDst() = default;

AudioDst::~AudioDst() = default;

bool AudioDst::write(gsl::span<Kestrova::complex<float>> block)
{
    if (!m_sink)
        return true;
    if (!block.empty()) {
        double sum = 0.0;
        for (const auto& s : block)
            sum += double(s.re) * double(s.re);
        m_level.store(float(10.0 * std::log10(sum / double(block.size()))));
    }
    return m_sink(block);
}

void AudioDst::setSink(Sink sink)
{
    m_sink = std::move(sink);
}
