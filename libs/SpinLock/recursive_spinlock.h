#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <thread>

// A re-entrant spin lock for very short critical sections that the GUI thread
// shares with task-pool workers (the colour ramp's table, the waterfall
// converter's row buffers). The thread that holds it may take it again; every
// lock() or successful try_lock() is paired with one unlock() on the same
// thread, through a scope guard (std::lock_guard, std::unique_lock).
//
// A waiter spins and never sleeps: it yields the processor once per 65536
// failed attempts. No allocation, no kernel call except that rare yield.
//
// Invariant between operations: lock_flag is clear exactly when
// recursive_counter is 0 and owner_thread_id is the empty id. Only the owner
// touches recursive_counter; the exchange on lock_flag (acquire) pairs with
// the clearing store in unlock() (release), so the next owner sees everything
// the previous one wrote, the counter included.
//
// unlock() on a thread that does not hold the lock, or on a free lock, is a
// broken pairing: the program stops (in every build type).
class recursive_spinlock
{
public:
    recursive_spinlock() noexcept { lock_flag.clear(std::memory_order_seq_cst); }
    recursive_spinlock(const recursive_spinlock&) = delete;
    recursive_spinlock& operator=(const recursive_spinlock&) = delete;

    // True when the calling thread now holds the lock (first time or once
    // more); false, with nothing changed, when another thread holds it or is
    // just taking or releasing it. Never blocks.
    bool try_lock() noexcept
    {
        const std::thread::id self = std::this_thread::get_id();
        if (!lock_flag.test_and_set(std::memory_order_acquire)) {
            owner_thread_id.store(self, std::memory_order_release);
            ++recursive_counter;
            return true;
        }
        if (owner_thread_id.load(std::memory_order_acquire) == self) {
            ++recursive_counter;
            return true;
        }
        return false;
    }

    // Returns once the calling thread holds the lock.
    void lock() noexcept
    {
        if (try_lock())
            return;
        std::uint16_t attempts = 1;
        for (;;) {
            if (attempts == 0)
                sched_yield();
            ++attempts; // wraps from 65535 to 0: one yield per 65536 failures
            if (try_lock())
                return;
        }
    }

    // Gives up one level of ownership; the last one frees the lock.
    void unlock() noexcept
    {
        if (owner_thread_id.load(std::memory_order_relaxed) != std::this_thread::get_id())
            broken("recursive_spinlock::unlock(): the calling thread does not hold the lock");
        if (recursive_counter <= 0)
            broken("recursive_spinlock::unlock(): the lock is not held");
        if (--recursive_counter == 0) {
            // Owner first, then the flag: the next owner writes its id only
            // after it has won the flag, so this reset can never overwrite it.
            owner_thread_id.store(std::thread::id(), std::memory_order_relaxed);
            lock_flag.clear(std::memory_order_release);
        }
    }

    // For tests and assertions of the owner: whether the calling thread holds
    // the lock, and at what depth (0 on any other thread).
    bool held_by_this_thread() const noexcept
    {
        return owner_thread_id.load(std::memory_order_acquire) == std::this_thread::get_id();
    }
    std::int32_t depth() const noexcept { return held_by_this_thread() ? recursive_counter : 0; }

private:
    [[noreturn]] static void broken(const char* what) noexcept
    {
        std::fprintf(stderr, "%s\n", what);
        std::fflush(stderr);
        std::abort();
    }

    static_assert(std::atomic<std::thread::id>::is_always_lock_free,
                  "the owner field must be lock-free");

    std::atomic<std::thread::id> owner_thread_id{};
    std::int32_t recursive_counter = 0;
    std::atomic_flag lock_flag = ATOMIC_FLAG_INIT;
};
