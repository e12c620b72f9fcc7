#pragma once

// Where the TZ5 meter's needles point: degrees from the vertical, negative
// to the left, for a receive level or an output power. The meter and the
// program that draws its dial (artwork/) use these same curves, so the
// dial's marks sit where the needle points.
namespace SmeterTZ5Curves {

constexpr double minAngle = -43.7;
constexpr double maxAngle = 42.8;

inline double limitAngle(double a) { return a < minAngle ? minAngle : (a > maxAngle ? maxAngle : a); }

// Receive level in dBm; not limited here (every user limits the result).
// Two branches that meet at -73 dBm (S9).
inline double angleFromSmeter(double x)
{
    if (x <= -73.0)
        return 0.0007 * x * x + 1.1636 * x + 86.3543;
    return 0.6285 * x + 50.9998;
}

// Output power in W. The range bounds are compared in single precision, as
// the power arrives from the smoother; the result is limited.
inline double angleFromPower(float p)
{
    double a;
    const double x = p;
    if (p <= 0.0f)
        a = minAngle;
    else if (p >= 200.0f)
        a = maxAngle;
    else if (p <= 8.0f)
        a = -0.1133 * x * x + 4.392 * x - 43.7912;
    else if (p <= 10.0f)
        a = -0.2 * x * x + 7.5 * x - 63.1;
    else if (p <= 20.0f)
        a = 0.004 * x * x + 1.22 * x - 20.7;
    else if (p <= 50.0f)
        a = -0.0015 * x * x + 0.6643 * x - 7.4304;
    else if (p <= 100.0f)
        a = 0.184 * x + 12.7;
    else
        a = 0.0001 * x * x + 0.099 * x + 20.6;
    return limitAngle(a);
}

// The needle geometry in a widget of w x h pixels: the pivot lies half a
// height below the bottom edge; a needle runs from 50 to 290 pixels from it.
constexpr double needleInner = 50.0;
constexpr double needleOuter = 290.0;
inline double pivotX(int w) { return w / 2 + 1; }
inline double pivotY(int h) { return 1.5 * h; }

// The canvas every scale and overlay picture is composed into, and the
// rectangles the pictures take in it (x, y, width, height).
constexpr int canvasWidth = 492;
constexpr int canvasHeight = 210;
constexpr int scaleX = 27, scaleY = 8, scaleW = canvasWidth - 54, scaleH = canvasHeight - 18;
constexpr int swrX = 27, swrY = 8, swrW = canvasWidth - 54, swrH = canvasHeight - 22;
constexpr int micX = 27, micY = 10, micW = canvasWidth - 54, micH = canvasHeight - 20;

// Overlay index for an SWR (0 .. 8) and for a microphone level in dB
// (-1 below -35 dB, else 0 .. 8).
inline int indexFromSwr(double swr)
{
    static const double upper[] = {1.3, 1.7, 2.3, 2.7, 3.3, 3.7, 4.3, 7.0};
    for (int k = 0; k < 8; ++k)
        if (swr < upper[k])
            return k;
    return 8;
}

inline int indexFromMic(double dB)
{
    if (dB < -35.0)
        return -1;
    for (int k = 0; k < 8; ++k)
        if (dB < -30.0 + 5.0 * k)
            return k;
    return 8;
}

// The SWR and microphone values each overlay stands for (the lower end of
// its range, the first from the bottom of the scale), for the dial.
constexpr double swrMarks[9] = {1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 10.0};
constexpr double micMarks[9] = {-30, -25, -20, -15, -10, -5, 0, 5, 10};

} // namespace SmeterTZ5Curves
