/*
 * Defines the odd shaping curves that process() divides by their input to get its target gain:
 * near zero about 2, 1.4, 1.5, 1.15, 0 and 1.8 in order.
 */
#include "Ks_Proccessor.h"

#include <cmath>

namespace Kestrova {
namespace CppDsp {

float func1(float x)
{
    return 2.0f * (1.0f / (1.0f + std::exp(-4.0f * x)) - 0.5f);
}

float func2(float x)
{
    return 1.4f * x / std::sqrt(x * x + 1.0f);
}

float func3(float x)
{
    return 3.0f * x / (std::fabs(x) + 2.0f);
}

float func4(float x)
{
    return 2.3f * (1.0f / (1.0f + std::exp(-2.0f * x)) - 0.5f);
}

float func5(float x)
{
    // Squaring loses the sign of x, so copysign puts it back.
    const float y = 1.0f - std::exp(-(2.0f * x) * (2.0f * x));
    return std::copysign(y, x);
}

float func6(float x)
{
    return 0.9f * std::atan(2.0f * x);
}

template class Ks_Proccessor<double>;

} // namespace CppDsp
} // namespace Kestrova
