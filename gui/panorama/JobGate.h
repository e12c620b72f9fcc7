#pragma once

#include <cstdint>
#include <mutex>

// The meeting point of an object and the task-pool jobs it has posted. Each
// job holds the gate through a shared pointer and runs its work through
// enter(); the owner's destructor calls close(), which waits for a job that
// is inside and turns every later one away, so a job queued before the
// owner died never touches it. Qt-free, so it can be checked on its own
// under ThreadSanitizer.
class JobGate
{
public:
    JobGate() = default;
    JobGate(const JobGate&) = delete;
    JobGate& operator=(const JobGate&) = delete;

    // Runs work() unless the gate is closed; true when it ran. Jobs enter
    // one at a time.
    template <typename Work>
    bool enter(Work&& work)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_closed) {
            ++m_turnedAway;
            return false;
        }
        work();
        return true;
    }

    // Returns once no job is inside; from then on enter() runs nothing.
    void close()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_closed = true;
    }

    bool isClosed() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_closed;
    }

    // Jobs that arrived after close().
    std::uint64_t turnedAway() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_turnedAway;
    }

private:
    mutable std::mutex m_mutex;
    bool m_closed = false;
    std::uint64_t m_turnedAway = 0;
};
