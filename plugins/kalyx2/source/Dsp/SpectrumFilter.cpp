/*
 * Smooths a level in dB, with a weight that grows as the level falls towards -140.
 */
#include "SpectrumFilter.h"

#include <algorithm>
#include <cmath>

float SpectrumFilter::gain(float x) const
{
    return 1.0f - std::exp(-0.2f * x);
}

float SpectrumFilter::process(float level)
{
    // A NaN or infinity taken in would stay in the state for good.
    if (!std::isfinite(level))
        return m_state;
    m_coefficient = gain(std::clamp(level / -140.0f, 0.25f, 1.0f));
    m_state += m_coefficient * (level - m_state);
    return m_state;
}
