#include "SigProc.h"

#include "FftPlanner.h"

#include <fftw3.h>

#include <mutex>

namespace sigproc {

void init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Each copy of this layer in the process (the program's, a
        // plug-in's) guards its planner calls with a lock of its own, and
        // plans may be made at a length's first transform, on whatever
        // thread that runs: FFTW then serialises its planner itself, across
        // all of them (asking again is harmless).
        fftw_make_planner_thread_safe();
        fftwf_make_planner_thread_safe();
        std::lock_guard<std::mutex> guard(fftPlannerLock());
        fftw_import_system_wisdom();
        fftwf_import_system_wisdom();
    });
}

} // namespace sigproc
