#pragma once

// The strongest tone in a stretch of samples, for the simulated panel's
// headphones: the peak of a Hann-windowed FFT (FFTW) of the stretch,
// zero-padded to at least twice its length, then the frequency within one
// bin of that peak where the windowed transform's magnitude is greatest
// (golden-section search). For a steady tone of 0.5 s or more this reads
// to well under 0.1 Hz; a few cuts or silent blocks in the stretch widen
// the peak but leave it where it is.

#include <cstddef>
#include <vector>

namespace simtone {

// Hz; NaN for fewer than 64 samples or a stretch without any signal above
// minHz.
double dominantHz(const std::vector<float>& x, double rate, double minHz = 20.0);

// The magnitude of the Hann-windowed transform of x at hz, divided by the
// window's sum (a sine of amplitude A reads A / 2).
double windowedMagnitude(const std::vector<float>& x, double hz, double rate);

} // namespace simtone
