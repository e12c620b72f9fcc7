#pragma once

#include "BasicThreadPool.h"
#include "FixedFunction.h"
#include "MPMCBoundedQueue.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

namespace tp {

// The program's task pool: tasks are callables of up to 128 bytes, kept
// inline in the cells of bounded lock-free queues.
class ThreadPoolImpl final : public BasicThreadPool<FixedFunction<void(), 128>, MPMCBoundedQueue>
{
public:
    using BasicThreadPool::BasicThreadPool;
};

// Posts a job for a caller that must not fail: a full queue drops the job,
// counts it in `dropped` and returns false instead of letting the pool's
// exception reach a thread that cannot handle it.
template <typename Pool, typename F>
bool postOrDrop(Pool& pool, F&& job, std::atomic<std::uint64_t>& dropped) noexcept
{
    try {
        pool.post(std::forward<F>(job));
        return true;
    } catch (const std::exception&) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
}

} // namespace tp
