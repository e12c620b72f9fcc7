/*
 * Gives the averagers a default write-then-read in two passes and the line of silence used when
 * there is no result.
 */
#include "SpectrumAveragerAbstract.h"

#include "Vector.h"

namespace kalyx2 {

SpectrumAveragerAbstract::~SpectrumAveragerAbstract() = default;

void SpectrumAveragerAbstract::writeAndRead(REAL32* data, REAL32* dst, std::size_t len, float offset)
{
    // Written first, so that the line read back already includes data.
    write(data, len);
    read(dst, len);
    if (dst != nullptr && offset != 0.0f)
        sigproc::addScalar(dst, offset, static_cast<int>(len));
}

void SpectrumAveragerAbstract::fillSilence(REAL32* dst, std::size_t len)
{
    if (dst != nullptr)
        sigproc::fill(dst, -180.0f, static_cast<int>(len));
}

} // namespace kalyx2
