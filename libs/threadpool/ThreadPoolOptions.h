#pragma once

#include <cstddef>

namespace tp {

// Size of a task pool: its worker threads and the cells of each worker's queue.
class ThreadPoolOptions
{
public:
    ThreadPoolOptions() = default;
    ThreadPoolOptions(std::size_t threadCount, std::size_t queueSize)
        : m_threadCount(threadCount), m_queueSize(queueSize)
    {
    }

    void setThreadCount(std::size_t count) { m_threadCount = count; }
    void setQueueSize(std::size_t size) { m_queueSize = size; }
    std::size_t threadCount() const { return m_threadCount; }
    // Cells per worker queue, a power of two.
    std::size_t queueSize() const { return m_queueSize; }

private:
    std::size_t m_threadCount = 1;
    std::size_t m_queueSize = 1024;
};

} // namespace tp
