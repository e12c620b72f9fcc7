#pragma once

// The signal-processing primitives in one include.
#include "Fft.h"
#include "Iir.h"
#include "Memory.h"
#include "Tone.h"
#include "Vector.h"

namespace sigproc {

// Prepares the layer once per process (safe to call again, from any thread):
// loads the system's FFT planning knowledge when it has any. The primitives
// also work without it; a program calls it at start, before the first block.
void init();

} // namespace sigproc
