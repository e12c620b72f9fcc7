#pragma once

#include <atomic>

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

    void lock() noexcept;
    void unlock() noexcept { m_flag.store(false, std::memory_order_release); }

    // Number of sched_yield() calls made by waiters of any lock in this
    // process; only the tests read it.
    static unsigned long long yieldCount() noexcept;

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
