#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Kestrova {

// A first-in first-out queue between threads: push() from any thread,
// tryPop() waits for an element at most the given time. One mutex and one
// condition variable; no call holds the mutex longer than a copy.
template <typename T>
class QueueConcurrent
{
public:
    // Appends the value and wakes one waiter.
    void push(const T& value)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(value);
        }
        m_ready.notify_one();
    }

    // Moves the front element into value and returns true, or returns false
    // when none came within the time-out (steady clock).
    bool tryPop(T& value, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ready.wait_for(lock, timeout, [this] { return !m_items.empty(); }))
            return false;
        value = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }

    bool empty() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.empty();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<T> m_items;
};

} // namespace Kestrova
