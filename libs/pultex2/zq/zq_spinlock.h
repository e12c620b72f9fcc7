#pragma once

#include <atomic>
#include <sched.h>

namespace zq {
namespace thread {

// The panel link's lock: an atomic flag taken by exchange. A waiter never
// sleeps; it yields the processor on its first failed attempt and then after
// every further 128 failed attempts. Not recursive, no owner recorded.
// Meets BasicLockable, so std::lock_guard works with it.
class spinlock
{
public:
    spinlock() = default;
    spinlock(const spinlock&) = delete;
    spinlock& operator=(const spinlock&) = delete;

    void lock() noexcept
    {
        unsigned failures = 0;
        while (m_flag.exchange(true, std::memory_order_acquire)) {
            if (failures % 128 == 0)
                sched_yield();
            ++failures;
        }
    }

    bool try_lock() noexcept { return !m_flag.exchange(true, std::memory_order_acquire); }

    void unlock() noexcept { m_flag.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_flag{false};
};

} // namespace thread
} // namespace zq
