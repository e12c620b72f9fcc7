#include "SigProc.h"

#include "FftPlanner.h"

#include <fftw3.h>

#include <mutex>

namespace sigproc {

void init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> guard(fftPlannerLock());
        fftw_import_system_wisdom();
        fftwf_import_system_wisdom();
    });
}

} // namespace sigproc
