#pragma once

#include "Futex.h"

#include <atomic>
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
// again for a short while (more work usually follows soon) and then sleeps
// on its wake word until a poster wakes it (at most 1 ms at a time while its
// donor is busy, as a fallback; while the donor sleeps too, until woken).
//
// Waking is an eventcount: the sleeper announces itself (its own flag and
// the pool's count of sleepers) and then looks at the queues once more; a
// poster pushes its task and then reads the announcement. Either the poster
// sees the sleeper or the sleeper sees the task. Only the one poster that
// takes the announcement back sends the wake call, so a burst of posts to a
// worker that is just waking up costs one system call, and posts to busy
// workers cost no more than one atomic load of the pool's sleeper count (the
// store-load order of the handshake costs the posters only a compiler
// barrier where the kernel fences for the sleeper, see barrier::heavy).
template <typename Task, template <typename> class Queue>
class Worker
{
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
        m_running.store(false, std::memory_order_relaxed);
        barrier::heavy();
        wakeIfSleeping();
        // A worker between its last look and its wait sleeps at most one
        // timed wait more; this wake shortens that.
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

    // After a post (and barrier::light()): wakes the worker when it sleeps. True
    // when this call took the worker's announcement and sent the wake.
    bool wakeIfSleeping()
    {
        if (!m_sleeping.load(std::memory_order_relaxed))
            return false;
        if (!m_sleeping.exchange(false, std::memory_order_acq_rel))
            return false; // another poster is waking it
        m_sleepers.fetch_sub(1, std::memory_order_relaxed);
        m_epoch.fetch_add(1, std::memory_order_release);
        futex::wake(m_epoch, 1);
        return true;
    }

    bool sleeping() const { return m_sleeping.load(std::memory_order_relaxed); }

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
            m_sleeping.store(true, std::memory_order_relaxed);
            m_sleepers.fetch_add(1, std::memory_order_relaxed);
            barrier::heavy();
            if (take(handler, donor)) {
                retract();
                run(handler);
                lookFirst = true;
                continue;
            }
            // A post to a sleeping donor wakes the donor, a post to a busy
            // one wakes us: the timed wait is only a fallback while the
            // donor works, and an idle pool sleeps until it is given work.
            if (m_running.load(std::memory_order_seq_cst))
                futex::wait(m_epoch, epoch, donor->sleeping() ? idleWaitNs * 1000 : idleWaitNs);
            // A poster that woke us has taken the announcement back.
            lookFirst = !m_sleeping.load(std::memory_order_relaxed);
            retract();
        }
    }

    // Looks for work for about spinRounds pauses (some microseconds), at
    // growing intervals: while a poster fills the queue the worker then
    // takes several tasks in a row instead of pulling each cell the moment it
    // is written. Kept short: on a loaded machine a thread that spins uses up
    // its share of the processor and is then preempted with the task in its
    // queue, while a sleeper that is woken runs at once.
    bool lookAWhile(Task& handler, Worker* donor)
    {
        for (int interval = 8; interval <= spinRounds / 2; interval *= 2) {
            for (int i = 0; i < interval; ++i)
                pause();
            if (take(handler, donor))
                return true;
        }
        return false;
    }

    static constexpr long idleWaitNs = 1000000;
    static constexpr int spinRounds = 1024;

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
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_sleeping{false};
    std::atomic<std::uint32_t> m_epoch{0};
    std::thread m_thread;
};

} // namespace tp
