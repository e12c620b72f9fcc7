#pragma once

// The meters' smoothing low-pass: second order, single precision, stepped
// once every 10 ms (numerator 0.004346, 0.008692, 0.004346; denominator
// 1, -1.805, 0.8224; DC gain about 0.999). Both state words start at zero.
class SensorFilter
{
public:
    // One step with input x; returns the filtered value.
    float step(float x)
    {
        const float w = x + 1.805f * w1 - 0.8224f * w2;
        const float y = 0.004346f * w + 0.008692f * w1 + 0.004346f * w2;
        w2 = w1;
        w1 = w;
        return y;
    }

    // Starts the filter settled near `value`: both state words at `value`,
    // then `steps` steps with `value` as input.
    void prime(float value, int steps)
    {
        w1 = value;
        w2 = value;
        for (int i = 0; i < steps; ++i)
            step(value);
    }

    float w1 = 0.0f;
    float w2 = 0.0f;
};
