#pragma once

#include <mutex>

namespace sigproc {

// The one lock around every call into FFTW's planner, which is not
// thread-safe (planning, wisdom). Internal to the layer.
std::mutex& fftPlannerLock();

} // namespace sigproc
