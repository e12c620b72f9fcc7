#pragma once

namespace Kestrova {

// One complex sample: re and im, laid out as two consecutive values so that
// arrays of it can be handed to FFT and vector routines as interleaved data.
// Stereo audio uses re for the left and im for the right channel.
template <typename T>
struct complex
{
    T re;
    T im;
};

static_assert(sizeof(complex<double>) == 2 * sizeof(double), "complex must be two packed values");
static_assert(sizeof(complex<float>) == 2 * sizeof(float), "complex must be two packed values");

} // namespace Kestrova
