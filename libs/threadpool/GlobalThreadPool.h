#pragma once

#include "ThreadPoolImpl.h"

#include <cstdint>

namespace TP {

// The one process-wide task pool: one worker per processor the process may
// run on (its affinity mask, not the machine's count), 1024 cells per worker
// queue. Created on first use, destroyed at process exit.
class GlobalThreadPool
{
public:
    static tp::ThreadPoolImpl& instance();

    // The processors the calling thread may run on (sched_getaffinity), at
    // least 1; the machine's count where the mask cannot be read.
    static unsigned usableProcessors();

    // The pool size for a machine that reports `hardwareThreads` threads.
    static tp::ThreadPoolOptions options(unsigned hardwareThreads);

    // Posts a job to the global pool; a full queue drops it and counts it.
    template <typename F>
    static bool postOrDrop(F&& job) noexcept
    {
        return tp::postOrDrop(instance(), std::forward<F>(job), droppedCounter());
    }

    // Jobs dropped by postOrDrop because a queue was full.
    static std::uint64_t droppedJobs();

private:
    static std::atomic<std::uint64_t>& droppedCounter();
};

} // namespace TP
