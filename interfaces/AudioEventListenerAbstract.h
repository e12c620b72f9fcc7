#pragma once

#include "ContractGlobal.h"

namespace zq {
namespace audio {

// A listener of the audio exchange: told when source audio is ready and when
// the enable switch or the VOX threshold changes.
class TARVOS_CONTRACT_EXPORT AudioEventListenerAbstract
{
public:
    virtual ~AudioEventListenerAbstract();
    virtual void notify() = 0;
    virtual void setEnable(bool state) = 0;
    // Decibels.
    virtual void setVoxThreshold(float threshold) = 0;
};

} // namespace audio
} // namespace zq
