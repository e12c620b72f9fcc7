#pragma once

#include "Complex.h"

namespace sigproc {

// Writes n samples of the complex tone magnitude * exp(j * (phase + 2*pi*frequency*i)).
// frequency: cycles per sample (0.25 is a quarter of the rate; negative or
// above 1 allowed). phase: radians at the first sample; on return it holds the
// phase of the sample after the block, reduced to [0, 2*pi), so consecutive
// calls continue one tone without a seam.
void tone(Kestrova::complex<double>* dst, int n, double magnitude, double frequency, double& phase);
void tone(Kestrova::complex<float>* dst, int n, float magnitude, double frequency, double& phase);

} // namespace sigproc
