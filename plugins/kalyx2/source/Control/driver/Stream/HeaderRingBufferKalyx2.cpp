/*
 * Hands packet pointers from one thread to another under a single mutex, with a condition variable
 * to wake the reader. Whenever the mutex is free, m_free + m_waiting is 255. Those counts, not the
 * indexes, tell full from empty. Stopping changes only how long a read waits: pushes are still
 * accepted.
 */
#include "Control/driver/Stream/HeaderRingBufferKalyx2.h"

#include "Control/driver/Stream/StreamPacketPool.h"

#include <chrono>

void HeaderRingBufferKalyx2::setPool(StreamPacketPool* pool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pool = pool;
}

// On false the caller still owns the packet and has to release it.
bool HeaderRingBufferKalyx2::push(_STRHDR* packet)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free == 0)
            return false;
        // The index wraps from 255 to 0 by itself, which fits the 256 slots.
        m_items[m_write++] = packet;
        --m_free;
        ++m_waiting;
    }
    m_cond.notify_one();
    return true;
}

_STRHDR* HeaderRingBufferKalyx2::read(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto ready = [this] { return m_stopped || m_waiting > 0; };
    if (timeoutMs < 0) {
        m_cond.wait(lock, ready);
    } else if (timeoutMs > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        m_cond.wait_until(lock, deadline, ready);
    }
    if (m_waiting == 0)
        return nullptr;
    _STRHDR* packet = m_items[m_read];
    m_items[m_read++] = nullptr;
    --m_waiting;
    ++m_free;
    return packet;
}

void HeaderRingBufferKalyx2::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_cond.notify_all();
}

void HeaderRingBufferKalyx2::restart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = false;
}

void HeaderRingBufferKalyx2::reset()
{
    // The mutex is not recursive and is held during release(), so the pool must not call back into
    // this queue.
    std::lock_guard<std::mutex> lock(m_mutex);
    while (m_waiting > 0) {
        if (m_pool)
            m_pool->release(m_items[m_read]);
        m_items[m_read++] = nullptr;
        --m_waiting;
    }
    m_free = capacity;
    m_read = m_write;
}

int HeaderRingBufferKalyx2::waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

int HeaderRingBufferKalyx2::freeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_free;
}
