#pragma once

#include "ThreadPoolOptions.h"
#include "Worker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tp {

// A fixed set of worker threads, for any task and queue type, each with a bounded lock-free queue. A
// worker posts to its own queue, any other thread to the workers in turn.
// Posting never blocks and never allocates (waking a sleeping worker is one
// system call that does not wait); a full queue is an error the poster must
// handle. Jobs still queued when the pool is destroyed are
// dropped without being run.
template <typename Task, template <typename> class Queue>
class BasicThreadPool
{
public:
    explicit BasicThreadPool(const ThreadPoolOptions& options = ThreadPoolOptions())
    {
        const std::size_t count = options.threadCount() ? options.threadCount() : 1;
        m_workers.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            m_workers.emplace_back(std::make_unique<WorkerType>(options.queueSize(), m_sleepers));
        for (std::size_t i = 0; i < count; ++i)
            m_workers[i]->start(i, m_workers[(i + 1) % count].get());
    }

    BasicThreadPool(const BasicThreadPool&) = delete;
    BasicThreadPool& operator=(const BasicThreadPool&) = delete;

    ~BasicThreadPool()
    {
        for (auto& worker : m_workers)
            worker->stop();
        while (!m_workers.empty())
            m_workers.pop_back();
    }

    std::size_t size() const { return m_workers.size(); }

    // Workers asleep (announced and not yet woken) at this moment.
    int sleepingWorkers() const { return m_sleepers.load(std::memory_order_relaxed); }

    // Tasks that a worker found (in its own queue or its donor's) only when
    // its long sleep ran out, because no post woke it: 0 while the wake-up
    // handshake holds.
    std::uint64_t missedWakes() const
    {
        std::uint64_t total = 0;
        for (const auto& worker : m_workers)
            total += worker->missedWakes();
        return total;
    }

    // Tasks that a worker found only when its 1 ms fallback wait ran out
    // (while its donor was awake) without a post waking it: each waited up
    // to 1 ms although a worker was free. A benchmark figure, not a
    // guarantee: a poster preempted between its push and its wake call on
    // a loaded machine leaves its task to the fallback as well.
    std::uint64_t lateFinds() const
    {
        std::uint64_t total = 0;
        for (const auto& worker : m_workers)
            total += worker->lateFinds();
        return total;
    }

    // Posts the task; false when the chosen worker's queue is full. When
    // nobody sleeps this adds one load to the push (the handshake with a
    // worker going to sleep rides on the push's claim of its cell, see
    // Worker). Otherwise both workers that may take the task, the chosen
    // one and the one that steals from it, are woken where they sleep, and
    // whichever runs first takes it. Waking the chosen one alone left the
    // task to a single thread: when the scheduler put that thread on a busy
    // processor, the task waited for the thief's fallback wait to run out
    // (1 ms), or for as long as the woken thread stayed off a processor
    // when the thief slept until woken.
    template <typename T>
    bool tryPost(T&& task)
    {
        const std::size_t i = workerIndex();
        WorkerType& chosen = *m_workers[i];
        if (!chosen.post(std::forward<T>(task)))
            return false;
        if (m_sleepers.load(std::memory_order_seq_cst) == 0)
            return true;
        chosen.wakeIfSleeping();
        const std::size_t count = m_workers.size();
        if (count > 1)
            m_workers[(i + count - 1) % count]->wakeIfSleeping();
        return true;
    }

    // Posts the task; throws std::runtime_error("thread pool queue is full")
    // when the chosen worker's queue is full.
    template <typename T>
    void post(T&& task)
    {
        if (!tryPost(std::forward<T>(task)))
            throw std::runtime_error("thread pool queue is full");
    }

private:
    using WorkerType = Worker<Task, Queue>;

    // A worker posts to itself; other threads go round the workers. The
    // turn is a plain load and store, not a locked increment: one poster
    // goes strictly round, several at once may now and then pick the same
    // worker, which only evens out a little later.
    std::size_t workerIndex()
    {
        const std::size_t self = detail::thread_id;
        const std::size_t count = m_workers.size();
        if (self < count)
            return self;
        const unsigned turn = m_nextWorker.load(std::memory_order_relaxed);
        const unsigned next = turn + 1 == count ? 0 : turn + 1;
        m_nextWorker.store(next, std::memory_order_relaxed);
        return turn < count ? turn : 0;
    }

    // Read by every post; written only once at construction.
    std::vector<std::unique_ptr<WorkerType>> m_workers;
    // Workers that announced a sleep and were not yet woken (written by the
    // workers as they sleep and wake, read by every post).
    alignas(64) std::atomic<int> m_sleepers{0};
    // The next worker for a post from outside the pool.
    alignas(64) std::atomic<unsigned> m_nextWorker{0};
};

} // namespace tp
