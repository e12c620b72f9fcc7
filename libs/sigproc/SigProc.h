#pragma once

// The signal-processing primitives in one include.
#include "Fft.h"
#include "Iir.h"
#include "Memory.h"
#include "Tone.h"
#include "Vector.h"
#include "VectorPath.h"

#include <functional>
#include <string>

namespace sigproc {

// Prepares the layer once per process (safe to call again, from any thread):
// makes FFTW's planner safe to call from several threads and loads the
// system's FFT planning knowledge when it has any. The primitives also work
// without it (the first transform of a length calls it); a program calls it
// at start, before the first block.
void init();

// The FFT plans measured on this machine, kept in a file between runs so
// that a later start need not measure them again. loadWisdom takes the
// file only when it is whole and was written by this FFTW on this kind of
// processor (a damaged, truncated or foreign file is ignored: false, and
// nothing of it is used). saveWisdom writes what is known now (at once,
// through a file beside it that is renamed over it), unless it is what was
// loaded or saved last; false when the file cannot be written. `write`,
// when given, replaces the file by the text instead (the program's own
// checked save) and answers whether it did.
using WisdomWriter = std::function<bool(const std::string& path, const std::string& text)>;
bool loadWisdom(const std::string& path);
bool saveWisdom(const std::string& path, const WisdomWriter& write = {});

} // namespace sigproc
