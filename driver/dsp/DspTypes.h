#pragma once

#include "Complex.h"

// The sample types of the block toolkit: real and complex float samples of
// the 32-bit classes, complex double samples of everything else.
namespace Dsp {

using REAL32 = float;
using REAL = double;
using COMPLEX32 = Kestrova::complex<float>;
using COMPLEX = Kestrova::complex<double>;

// The transform direction of FFT32 and FFT64: Direct forward, any other
// value inverse.
enum FftType { Direct = 0, Inverse = 1 };

// The window functions of Window32 and Window64 (values 0 .. 13; any other
// value is a rectangle, like 0).
enum Window {
    Rectangle = 0,
    Sine = 1,
    Sinc = 2,
    Triangle = 3,
    Hann = 4,
    Hamming = 5,
    Blackman = 6,
    BlackmanHarris = 7,
    Nuttall = 8,
    BlackmanNuttall = 9,
    FlatTop = 10,
    Gauss03 = 11,
    Gauss05 = 12,
    Gauss12 = 13
};

// The first k of 2 .. 10 that divides both a and b; 0 when none does.
int NOK(int a, int b);

} // namespace Dsp
