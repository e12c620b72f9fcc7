#pragma once

// The needle meter's scale: where the needle points (degrees from the
// vertical, negative to the left, limited to -43.7 .. 44) for a signal level
// or an output power. The dial's artwork places its marks with the same
// mappings.
namespace ExtMeterScale {

constexpr double minAngle = -43.7;
constexpr double maxAngle = 44.0;

inline double limitAngle(double a) { return a < minAngle ? minAngle : (a > maxAngle ? maxAngle : a); }

// Signal level in dBm; not limited here.
inline double angleFromSmeter(double d)
{
    if (d <= -73.0)
        return 0.00038 * d * d + 1.12132 * d + 86.27712;
    return 0.00012 * d * d + 0.63524 * d + 52.17607;
}

// Output power in W, 0 .. 200; the result is limited.
inline double angleFromPower(double W)
{
    W = W < 0.0 || !(W == W) ? 0.0 : (W > 200.0 ? 200.0 : W);
    double a;
    if (W <= 5.0)
        a = -0.1467 * W * W + 4.6733 * W - 43.7;
    else if (W <= 10.0)
        a = 0.2 * W * W + 0.4 * W - 31.0;
    else if (W <= 20.0)
        a = 1.35 * W - 20.5833;
    else if (W <= 50.0)
        a = 0.55 * W - 4.25;
    else if (W <= 100.0)
        a = -0.0015 * W * W + 0.405 * W + 6.5;
    else
        a = 0.12 * W + 20.0;
    return limitAngle(a);
}

} // namespace ExtMeterScale
