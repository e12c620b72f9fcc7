#include "GlobalThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <thread>

namespace TP {

tp::ThreadPoolOptions GlobalThreadPool::options(unsigned hardwareThreads)
{
    return tp::ThreadPoolOptions(hardwareThreads < 2 ? 1 : hardwareThreads, 1024);
}

unsigned GlobalThreadPool::usableProcessors()
{
    // The calling thread's affinity mask: what taskset, a container's cpuset
    // or the service manager left this process. The mask is sized for the
    // machine's processor count, so a machine with more than CPU_SETSIZE
    // processors is read whole.
    const unsigned machine = std::thread::hardware_concurrency();
    const std::size_t cpus = std::max<std::size_t>(machine, CPU_SETSIZE);
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set)
        return machine > 0 ? machine : 1;
    const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, set);
    unsigned usable = 0;
    if (::sched_getaffinity(0, bytes, set) == 0)
        usable = static_cast<unsigned>(CPU_COUNT_S(bytes, set));
    CPU_FREE(set);
    if (usable == 0) // the mask could not be read
        usable = machine;
    return usable > 0 ? usable : 1;
}

tp::ThreadPoolImpl& GlobalThreadPool::instance()
{
    static tp::ThreadPoolImpl pool(options(usableProcessors()));
    return pool;
}

std::atomic<std::uint64_t>& GlobalThreadPool::droppedCounter()
{
    static std::atomic<std::uint64_t> dropped{0};
    return dropped;
}

std::uint64_t GlobalThreadPool::droppedJobs()
{
    return droppedCounter().load(std::memory_order_relaxed);
}

} // namespace TP
