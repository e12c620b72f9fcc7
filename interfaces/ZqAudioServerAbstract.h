#pragma once

#include "AudioDstAbstract.h"
#include "AudioEventListenerAbstract.h"
#include "AudioSrcAbstract.h"
#include "Complex.h"
#include "ContractGlobal.h"

#include <gsl/span>
#include <memory>

namespace zq {
namespace audio {

// The audio exchange through which two plug-ins trade audio without knowing
// each other: sources, destinations and listeners are attached by shared
// pointer, each at most once.
class TARVOS_CONTRACT_EXPORT AudioServerAbstract
{
public:
    virtual ~AudioServerAbstract();

    // Hands the block to every destination.
    virtual bool write(gsl::span<Kestrova::complex<float>> block) = 0;
    // Fills the block from the first source.
    virtual bool read(gsl::span<Kestrova::complex<float>> block) = 0;
    virtual void setEnable(bool state) = 0;
    // Decibels.
    virtual void setVoxThreshold(float threshold) = 0;
    // Tells every listener that source audio is ready.
    virtual void notify() = 0;
    virtual void attach(const std::shared_ptr<AudioSrcAbstract>& source) = 0;
    virtual void detach(const std::shared_ptr<AudioSrcAbstract>& source) = 0;
    virtual void attach(const std::shared_ptr<AudioDstAbstract>& destination) = 0;
    virtual void detach(const std::shared_ptr<AudioDstAbstract>& destination) = 0;
    virtual void attach(const std::shared_ptr<AudioEventListenerAbstract>& listener) = 0;
    virtual void detach(const std::shared_ptr<AudioEventListenerAbstract>& listener) = 0;
};

} // namespace audio
} // namespace zq
