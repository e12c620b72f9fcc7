#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace Kestrova {
namespace CppDsp {

// The cheap level conversions of the noise gate and the compressor, which
// run on every sample: bit approximations instead of a square root and a
// power function.

// An approximate square root of p (0 or more) by halving the exponent of
// its single-precision bit pattern; within a few per cent of sqrt(p).
inline float fastSqrt(float p)
{
    std::int32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    bits = ((bits - (std::int32_t(1) << 23)) >> 1) + (std::int32_t(1) << 29);
    float s;
    std::memcpy(&s, &bits, sizeof s);
    return s;
}

// An approximate 10^(dB / 20): the scaled level is written straight into the
// upper word of a double's bit pattern. 0 dB gives 0.97100830078125,
// +20 dB exactly 10, -10 dB about 0.3220. Meant for -700 .. +700 dB.
inline double fastDbToGain(double dB)
{
    const float t = static_cast<float>(dB * 0.05);
    const float scaled = t * 3468673.0f;
    const float f = scaled + 1072632448.0f;
    if (!(f > 0.0f)) // below the smallest double the word can spell
        return 0.0;
    if (!(f < 2139095040.0f)) // the word of infinity and beyond
        return static_cast<double>(std::numeric_limits<float>::max());
    const auto upper = static_cast<std::uint64_t>(static_cast<std::int32_t>(f));
    const std::uint64_t pattern = upper << 32;
    double g;
    std::memcpy(&g, &pattern, sizeof g);
    return static_cast<float>(g);
}

} // namespace CppDsp
} // namespace Kestrova
