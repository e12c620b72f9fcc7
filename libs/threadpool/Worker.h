#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

namespace tp {

namespace detail {
// Index of the pool worker running on this thread; all bits set on every
// thread that is not a worker.
inline thread_local std::size_t thread_id = static_cast<std::size_t>(-1) & 0xffffffffu;
} // namespace detail

// One worker thread of a task pool with its own bounded queue. An idle
// worker takes work from its donor's queue and otherwise sleeps 1 ms.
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

private:
    void threadFunc(std::size_t id, Worker* donor)
    {
        detail::thread_id = id;
        Task handler;
        while (m_running.load(std::memory_order_relaxed)) {
            if (m_queue.pop(handler) || donor->steal(handler)) {
                try {
                    handler();
                } catch (...) {
                    // A failing task must never end the worker.
                }
                // Release what the task captured now, not when the next
                // task arrives.
                handler = Task();
            } else {
                std::this_thread::sleep_for(std::chrono::nanoseconds(1000000));
            }
        }
    }

    Queue<Task> m_queue;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

} // namespace tp
