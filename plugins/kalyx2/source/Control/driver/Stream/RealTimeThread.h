#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace kalyx2 {
namespace stream {

// Makes the calling thread a real-time one as far as the system allows:
// SCHED_FIFO at `priority`, lowered to the user's RLIMIT_RTPRIO when that is
// smaller (a process with the right to raise priorities may exceed it);
// the given memory ranges locked and faulted in, and `stackBytes` of the
// thread's stack faulted in, so the thread takes no page fault later. What
// is refused is left as it was: the thread then runs with normal scheduling
// and unlocked memory. The first call for each `name` logs once what was
// granted.
class RealTimeThread
{
public:
    using Range = std::pair<const void*, std::size_t>;

    RealTimeThread(int priority, std::vector<Range> ranges, std::size_t stackBytes,
                   const char* name = "Stream thread");
    // Unlocks the ranges; the thread keeps its scheduling class.
    ~RealTimeThread();
    RealTimeThread(const RealTimeThread&) = delete;
    RealTimeThread& operator=(const RealTimeThread&) = delete;

    bool realTime() const { return m_priority > 0; }
    int priority() const { return m_priority; } // 0: normal scheduling
    bool locked() const { return m_locked; }

    // The priority a thread of this process may have, at most `wanted`:
    // the soft RLIMIT_RTPRIO, or `wanted` when the limit is 0 (for a
    // privileged process the system checks that itself).
    static int grantablePriority(int wanted, unsigned long rtprioLimit);

private:
    std::vector<Range> m_ranges;
    int m_priority = 0;
    bool m_locked = false;
};

} // namespace stream
} // namespace kalyx2
