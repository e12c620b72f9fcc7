#include "SpectrumAveragerAbstract.h"

#include "Vector.h"

namespace kalyx2 {

SpectrumAveragerAbstract::~SpectrumAveragerAbstract() = default;

void SpectrumAveragerAbstract::fillSilence(REAL32* dst, std::size_t len)
{
    if (dst != nullptr)
        sigproc::fill(dst, -180.0f, static_cast<int>(len));
}

} // namespace kalyx2
