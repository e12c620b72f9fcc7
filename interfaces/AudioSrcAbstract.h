#pragma once

#include "Complex.h"
#include "ContractGlobal.h"

#include <gsl/span>

namespace zq {
namespace audio {

// A source of audio blocks attached to the audio exchange (a headset
// microphone, for example).
class TARVOS_CONTRACT_EXPORT AudioSrcAbstract
{
public:
    virtual ~AudioSrcAbstract();
    // Fills the block; true when the whole block came from the source.
    virtual bool read(gsl::span<Kestrova::complex<float>> block) = 0;
};

} // namespace audio
} // namespace zq
