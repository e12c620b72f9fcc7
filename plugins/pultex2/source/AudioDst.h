#pragma once

// The panel headset's headphones as a destination of the application's
// bridge audio server: each block the server writes (receive audio, real
// part left, imaginary part right) is measured and handed to the sink, the
// panel device's headphone queue. Written on the panel's link thread, inside
// the server's notify(); the sink is set before the panel opens.

#include "AudioDstAbstract.h"
#include "Complex.h"

#include <gsl/span>

#include <atomic>
#include <functional>

class AudioDst : public zq::audio::AudioDstAbstract
{
public:
    using Sink = std::function<bool(gsl::span<Kestrova::complex<float>>)>;

    // The level before any block, dB.
    static constexpr float silence = -90.0f;

    AudioDst();
    ~AudioDst() override;

    // No sink: true and nothing else. Otherwise a non-empty block sets the
    // level to 10·log10(Σ left² / n) dB, and the sink's result is returned.
    bool write(gsl::span<Kestrova::complex<float>> block) override;

    void setSink(Sink sink);
    // The last block's level, dB (any thread).
    float level() const { return m_level.load(); }

private:
    Sink m_sink;
    std::atomic<float> m_level{silence};
};
