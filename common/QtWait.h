#pragma once

#include <chrono>

namespace Qt {

// Waits in a local event loop until a timer of `ms` (at least 1 ms) fires, so
// the calling thread keeps processing its events meanwhile.
void qWait(std::chrono::milliseconds ms);

} // namespace Qt
