#pragma once

// The panel headset's microphone as a source of the application's bridge
// audio server: a ring of 4096 samples (about 85 ms at 48000 Hz) that the
// headset bridge fills with every decoded microphone block and from which
// the server's listener takes transmit audio, all on the panel's link
// thread. The GUI thread empties it before each attempt to open the panel.

#include "AudioSrcAbstract.h"
#include "Complex.h"
#include "zq_ring.h"

#include <gsl/span>

class AudioSrc : public zq::audio::AudioSrcAbstract
{
public:
    static constexpr std::size_t capacity = 4096;

    AudioSrc();
    ~AudioSrc() override;

    // The whole block, or false with the block zeroed and nothing taken
    // (also for an empty block).
    bool read(gsl::span<Kestrova::complex<float>> block) override;

    // The bridge's side: the whole block or nothing (false when it does not
    // fit: nothing stored is overwritten).
    bool write(gsl::span<const Kestrova::complex<float>> block);
    // Nothing stored, every place free.
    void clear();
    std::size_t stored();
    std::size_t available();

private:
    zq::containers::ring_buffer<Kestrova::complex<float>, zq::thread::spinlock> m_ring{capacity};
};
