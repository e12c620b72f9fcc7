#include "GlobalThreadPool.h"

#include <thread>

namespace TP {

tp::ThreadPoolOptions GlobalThreadPool::options(unsigned hardwareThreads)
{
    return tp::ThreadPoolOptions(hardwareThreads < 2 ? 1 : hardwareThreads, 1024);
}

tp::ThreadPoolImpl& GlobalThreadPool::instance()
{
    static tp::ThreadPoolImpl pool(options(std::thread::hardware_concurrency()));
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
