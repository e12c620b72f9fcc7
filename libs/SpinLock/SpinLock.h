#pragma once

#include <atomic>
#include <sched.h>

// A one-byte lock for the short critical sections that the sample path, the
// audio callbacks, the task pool and the 1 ms timer share (rings, spectrum
// buffers, callback lists). Not recursive, not fair, no owner recorded.
// A waiter never sleeps: it yields the processor before its first retry and
// then after every further 100 failed attempts.
class SpinLock
{
public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock() noexcept
    {
        lock([](unsigned long) { sched_yield(); });
    }

    // The acquire loop with its yield step supplied by the caller; the step is
    // called with the number of failed attempts so far (0, 100, 200, ...).
    template <typename Yield>
    void lock(Yield&& yield) noexcept
    {
        unsigned long attempts = 0;
        while (m_flag.exchange(true, std::memory_order_seq_cst)) {
            if (attempts % 100 == 0)
                yield(attempts);
            ++attempts;
        }
    }

    // Takes the lock when it is free; never waits.
    bool tryLock() noexcept { return !m_flag.exchange(true, std::memory_order_acquire); }

    void unlock() noexcept { m_flag.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_flag{false};
};

// Scoped guard of a SpinLock.
class SpinLocker
{
public:
    explicit SpinLocker(SpinLock& lock) noexcept : m_lock(&lock) { m_lock->lock(); }
    ~SpinLocker() { m_lock->unlock(); }
    SpinLocker(const SpinLocker&) = delete;
    SpinLocker& operator=(const SpinLocker&) = delete;

private:
    SpinLock* m_lock;
};
