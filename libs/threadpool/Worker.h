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
// worker takes work from its donor's queue and otherwise sleeps until a
// poster wakes it (at most 1 ms, so that work left in the donor's queue
// while the donor is busy is found even without a wake).
template <typename Task, template <typename> class Queue>
class Worker
{
public:
    explicit Worker(std::size_t queueSize) : m_queue(queueSize) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { stop(); }

    // Starts the thread as worker `id`; idle, it steals from `donor`.
    void start(std::size_t id, Worker* donor) { m_thread = std::thread(&Worker::threadFunc, this, id, donor); }

    // Lets the current task finish, then ends and joins the thread.
    void stop()
    {
        m_running.store(false, std::memory_order_relaxed);
        wake();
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

    // After a post: wakes the worker when it sleeps. Without sleepers this
    // is a fence and one load; true when a wake was sent.
    bool wakeIfSleeping()
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!m_sleeping.load(std::memory_order_relaxed))
            return false;
        wake();
        return true;
    }

private:
    void wake()
    {
        m_epoch.fetch_add(1, std::memory_order_release);
        futex::wake(m_epoch, 1);
    }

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

    void threadFunc(std::size_t id, Worker* donor)
    {
        detail::thread_id = id;
        Task handler;
        bool worked = false;
        while (m_running.load(std::memory_order_relaxed)) {
            if (m_queue.pop(handler) || donor->steal(handler)) {
                run(handler);
                worked = true;
                continue;
            }
            // Right after work more usually follows: look for a few
            // microseconds before paying for a sleep and a wake. A worker that
            // woke to nothing goes back to sleep at once.
            if (worked) {
                worked = false;
                bool found = false;
                for (int spin = 0; spin < spinRounds && !found; ++spin) {
                    pause();
                    found = m_queue.pop(handler) || donor->steal(handler);
                }
                if (found) {
                    run(handler);
                    worked = true;
                    continue;
                }
            }
            // Announce the sleep, then look once more: a poster either sees
            // the announcement and wakes us, or its task is seen here.
            const std::uint32_t epoch = m_epoch.load(std::memory_order_acquire);
            m_sleeping.store(true, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (m_queue.pop(handler) || donor->steal(handler)) {
                m_sleeping.store(false, std::memory_order_relaxed);
                run(handler);
                worked = true;
                continue;
            }
            if (m_running.load(std::memory_order_relaxed))
                futex::wait(m_epoch, epoch, idleWaitNs);
            m_sleeping.store(false, std::memory_order_relaxed);
        }
    }

    static constexpr long idleWaitNs = 1000000;
    static constexpr int spinRounds = 256;

    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }

    Queue<Task> m_queue;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_sleeping{false};
    std::atomic<std::uint32_t> m_epoch{0};
    std::thread m_thread;
};

} // namespace tp
