#pragma once

#include "Futex.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace tp {

namespace detail {
// Index of the pool worker running on this thread; all bits set on every
// thread that is not a worker.
inline thread_local std::size_t thread_id = static_cast<std::size_t>(-1) & 0xffffffffu;
} // namespace detail

// One worker thread of a task pool with its own bounded queue. An idle
// worker takes work from its donor's queue; when neither has any it looks
// again for some microseconds (more work usually follows soon) and then
// sleeps on its wake word until a poster wakes it (at most 1 ms at a time
// while its donor is busy, as a fallback; while the donor sleeps too, until
// woken).
//
// Waking is an eventcount: the sleeper announces itself (the pool's count
// of sleepers, then its own flag, both sequentially consistent) and then
// looks at both queues once more, including cells a poster has claimed but
// not yet filled (MPMCBoundedQueue::pending); a poster claims its cell (a
// sequentially consistent read-modify-write it makes anyway), fills it and
// then reads the count and, when somebody sleeps, the flags. Either the
// poster sees the sleeper or the sleeper sees the task, with no fence on
// the poster's side. Only the
// one poster that takes the announcement back sends the wake call, so a
// burst of posts to a worker that is just waking up costs one system call,
// and posts while nobody sleeps cost one load of the pool's sleeper count.
template <typename Task, template <typename> class Queue>
class Worker
{
    using Clock = std::chrono::steady_clock;

public:
    Worker(std::size_t queueSize, std::atomic<int>& sleepers) : m_queue(queueSize), m_sleepers(sleepers) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { stop(); }

    // Starts the thread as worker `id`; idle, it steals from `donor`.
    void start(std::size_t id, Worker* donor) { m_thread = std::thread(&Worker::threadFunc, this, id, donor); }

    // Lets the current task finish, then ends and joins the thread.
    void stop()
    {
        m_running.store(false, std::memory_order_seq_cst);
        wakeIfSleeping();
        // A worker between its last look and its wait returns from the wait
        // at once: its word no longer holds the value it read.
        m_epoch.fetch_add(1, std::memory_order_release);
        futex::wake(m_epoch, 1);
        if (m_thread.joinable())
            m_thread.join();
    }

    template <typename T>
    bool post(T&& task)
    {
        return m_queue.push(std::forward<T>(task));
    }

    // Takes a task out of this worker's queue on behalf of another worker.
    bool steal(Task& task) { return m_queue.pop(task); }

    // After a post and a sequentially consistent read of the pool's sleeper
    // count: wakes the worker when it sleeps. True when this call took the
    // worker's announcement and sent the wake.
    bool wakeIfSleeping()
    {
        if (!m_sleeping.load(std::memory_order_seq_cst))
            return false;
        if (!m_sleeping.exchange(false, std::memory_order_acq_rel))
            return false; // another poster is waking it
        m_sleepers.fetch_sub(1, std::memory_order_relaxed);
        m_epoch.fetch_add(1, std::memory_order_release);
        futex::wake(m_epoch, 1);
        return true;
    }

    bool sleeping() const { return m_sleeping.load(std::memory_order_relaxed); }
    // Tasks this worker found (in either of its queues) only when a long
    // sleep ran out: a wake that should have come did not.
    std::uint64_t missedWakes() const { return m_missedWakes.load(std::memory_order_relaxed); }
    // Tasks found only when a 1 ms fallback wait ran out.
    std::uint64_t lateFinds() const { return m_lateFinds.load(std::memory_order_relaxed); }

private:
    void run(Task& handler)
    {
        try {
            handler();
        } catch (...) {
            // A failing task must never end the worker.
        }
        // Release what the task captured now, not when the next task
        // arrives.
        handler = Task();
    }

    bool take(Task& handler, Worker* donor) { return m_queue.pop(handler) || donor->steal(handler); }

    // Takes the announcement back unless a poster already did (and counted
    // the sleeper off).
    void retract()
    {
        if (m_sleeping.exchange(false, std::memory_order_acq_rel))
            m_sleepers.fetch_sub(1, std::memory_order_relaxed);
    }

    void threadFunc(std::size_t id, Worker* donor)
    {
        detail::thread_id = id;
        Task handler;
        // True after work or a wake: more work is likely, so look for a
        // while before sleeping. A timed-out sleep goes straight back.
        bool lookFirst = false;
        while (m_running.load(std::memory_order_seq_cst)) {
            if (take(handler, donor)) {
                run(handler);
                lookFirst = true;
                continue;
            }
            if (lookFirst) {
                lookFirst = false;
                if (lookAWhile(handler, donor)) {
                    run(handler);
                    lookFirst = true;
                    continue;
                }
            }
            const std::uint32_t epoch = m_epoch.load(std::memory_order_acquire);
            // Counted first, flagged second: a poster that sees the flag and
            // counts the sleeper off never takes the count below the
            // sleepers still flagged (it would hide them from other posts).
            m_sleepers.fetch_add(1, std::memory_order_seq_cst);
            m_sleeping.store(true, std::memory_order_seq_cst);
            if (take(handler, donor)) {
                retract();
                run(handler);
                lookFirst = true;
                continue;
            }
            if (m_queue.pending() || donor->m_queue.pending()) {
                // A poster has claimed a cell and is filling it (it may not
                // have seen the announcement): its task follows at once.
                retract();
                std::this_thread::yield();
                continue;
            }
            // A post to a sleeping donor wakes the donor, a post to a busy
            // one wakes us: the timed wait is only a fallback while the
            // donor works, and an idle pool sleeps until it is given work.
            const Clock::time_point asleep = Clock::now();
            bool ranOut = false;
            bool longSleep = false;
            if (m_running.load(std::memory_order_seq_cst)) {
                longSleep = donor->sleeping();
                ranOut = !futex::wait(m_epoch, epoch, longSleep ? idleWaitNs * 1000 : idleWaitNs);
            }
            // A poster that woke us has taken the announcement back.
            lookFirst = !m_sleeping.load(std::memory_order_relaxed);
            retract();
            adaptLook(lookFirst, Clock::now() - asleep);
            if (ranOut && !lookFirst && m_running.load(std::memory_order_seq_cst) && take(handler, donor)) {
                // Posted while we slept, and nobody woke us.
                (longSleep ? m_missedWakes : m_lateFinds).fetch_add(1, std::memory_order_relaxed);
                run(handler);
                lookFirst = true;
            }
        }
    }

    // A sleep that a post ends within shortSleepNs was not worth its two
    // system calls (the poster's wake costs it more than its task): tasks
    // come in a stream, so the next look lasts twice as long, up to
    // maxLookNs. Any other sleep halves the look again, down to minLookNs:
    // sparse tasks leave the worker looking for 16 us (shorter looks made a
    // stream of tiny tasks cost its poster a wake call every hundred posts
    // or so, where a wake is several microseconds under a hypervisor).
    void adaptLook(bool woken, Clock::duration slept)
    {
        if (woken && slept < std::chrono::nanoseconds(shortSleepNs))
            m_lookNs = m_lookNs * 2 < maxLookNs ? m_lookNs * 2 : maxLookNs;
        else
            m_lookNs = m_lookNs / 2 > minLookNs ? m_lookNs / 2 : minLookNs;
    }

    // Looks for work for m_lookNs, a few pauses between looks: while a
    // poster fills the queue the worker then takes several tasks in a row
    // instead of pulling each cell the moment it is written. Bounded by the
    // clock, not by a count of pauses (a pause takes from a few to over a
    // hundred nanoseconds, more under a hypervisor), and kept short: on a
    // loaded machine a thread that spins uses up its share of the processor
    // and is then preempted with the task in its queue, while a sleeper that
    // is woken runs at once.
    bool lookAWhile(Task& handler, Worker* donor)
    {
        const Clock::time_point end = Clock::now() + std::chrono::nanoseconds(m_lookNs);
        bool found = false;
        for (int pauses = 1; !found; pauses = pauses < maxPauses ? pauses * 2 : maxPauses) {
            for (int i = 0; i < pauses; ++i)
                pause();
            found = take(handler, donor);
            if (!found && Clock::now() > end)
                break;
        }
        return found;
    }

    static constexpr long idleWaitNs = 1000000;
    static constexpr long minLookNs = 16000;
    static constexpr long maxLookNs = 64000;
    static constexpr long shortSleepNs = 100000;
    static constexpr int maxPauses = 8;

    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }

    Queue<Task> m_queue;
    std::atomic<int>& m_sleepers;
    // How long the worker looks for work before it sleeps (its own thread's).
    long m_lookNs = minLookNs;
    std::atomic<bool> m_running{true};
    // Written by the worker as it looks and sleeps, read by posters: on a
    // cache line of their own, away from the queue's positions.
    alignas(64) std::atomic<bool> m_sleeping{false};
    std::atomic<std::uint32_t> m_epoch{0};
    std::atomic<std::uint64_t> m_missedWakes{0};
    std::atomic<std::uint64_t> m_lateFinds{0};
    std::thread m_thread;
};

} // namespace tp
