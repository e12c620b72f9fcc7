#pragma once

// The angle of one complex product as straight-line code (one division and
// a polynomial, octants chosen with selects), so that loops over it
// vectorise; also for loops that take one step at a time.
#include "VectorClones.h"

#include <cmath>

namespace sigproc {

// arctan(t) = t P(t^2) for |t| <= tan(pi/8): a degree-9 polynomial in t^2
// fitted at Chebyshev nodes (within 4e-16 of the exact value).
SIGPROC_INLINE double atanSmall(double t)
{
    const double s = t * t;
    double p = -0.025316479573776477;
    p = p * s + 0.05024762118940128;
    p = p * s + -0.0650598296717084;
    p = p * s + 0.07673535428183285;
    p = p * s + -0.09089529956562307;
    p = p * s + 0.11111048853751296;
    p = p * s + -0.14285712661684793;
    p = p * s + 0.19999999978392663;
    p = p * s + -0.3333333333322143;
    p = p * s + 0.999999999999999;
    return t * p;
}

// atan2(y, x) for x, y not both 0: the ratio of the smaller to the larger
// part, moved below tan(pi/8) by the arctangent's addition theorem
// (atan t = pi/4 + atan((t - 1) / (t + 1))), then mirrored into its octant.
SIGPROC_INLINE double atan2Steps(double y, double x)
{
    constexpr double tanEighth = 0.41421356237309503; // tan(pi/8)
    constexpr double quarterPi = 0.78539816339744831;
    constexpr double halfPi = 1.5707963267948966;
    constexpr double pi = 3.1415926535897932;
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double large = ax > ay ? ax : ay;
    const double small = ax > ay ? ay : ax;
    const bool upper = small > tanEighth * large;
    const double num = upper ? small - large : small;
    const double den = upper ? small + large : large;
    double r = atanSmall(num / den) + (upper ? quarterPi : 0.0);
    r = ay > ax ? halfPi - r : r;
    r = x < 0.0 ? pi - r : r;
    return std::copysign(r, y);
}

// The angle of (re, im) * conj(pRe, pIm); `defined` false (and 0 returned)
// when the product is 0, infinite or NaN.
SIGPROC_INLINE double stepAngle(double re, double im, double pRe, double pIm, bool& defined)
{
    const double x = re * pRe + im * pIm;
    const double y = im * pRe - re * pIm;
    // size is NaN for a NaN part and above the largest double for an
    // infinite one: both fail the test.
    const double size = x * x + y * y;
    defined = size > 0.0 && size <= 1.7976931348623157e308;
    return defined ? atan2Steps(y, x) : 0.0;
}

} // namespace sigproc
