#pragma once

#include "Complex.h"
#include "ContractGlobal.h"

#include <gsl/span>

namespace zq {
namespace audio {

// A destination of audio blocks attached to the audio exchange (headphones,
// for example).
class TARVOS_CONTRACT_EXPORT AudioDstAbstract
{
public:
    virtual ~AudioDstAbstract();
    virtual bool write(gsl::span<Kestrova::complex<float>> block) = 0;
};

} // namespace audio
} // namespace zq
