/*
 * Prepares the calling thread in its constructor: scheduling class first, then the stack, then the
 * memory locks, and last the log line. A refused step never stops the next one; the outcome is
 * kept in the object. The object must be created on the thread it is meant for, because both the
 * scheduling call and the stack faulting act on the current thread.
 */
#include "Control/driver/Stream/RealTimeThread.h"

#include <QtDebug>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace kalyx2 {
namespace stream {

namespace {

// The names whose first call was logged.
std::mutex reportedLock;
std::set<std::string> reported;

// True once per name in the process; the mutex is needed because several threads may report at the
// same time.
bool firstReport(const char* name)
{
    const std::lock_guard<std::mutex> guard(reportedLock);
    return reported.insert(name).second;
}

// Touches every page of `bytes` below the current stack position.
__attribute__((noinline)) void faultInStack(std::size_t bytes)
{
    if (bytes == 0)
        return;
    // The area is given up on return, but its pages stay mapped. Volatile keeps the writes from
    // being removed, and noinline keeps the area out of the caller's frame.
    auto* area = static_cast<volatile unsigned char*>(alloca(bytes));
    const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    for (std::size_t i = 0; i < bytes; i += static_cast<std::size_t>(page))
        area[i] = 0;
}

// The pages around [p, p + n).
std::pair<void*, std::size_t> pageSpan(const void* p, std::size_t n)
{
    const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    // The mask needs a page size that is a power of two. With 4096-byte pages, p = 0x12345 and n =
    // 0x100 give begin 0x12000 and length 0x445.
    const auto begin = reinterpret_cast<std::uintptr_t>(p) & ~static_cast<std::uintptr_t>(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(p) + n;
    return {reinterpret_cast<void*>(begin), end - begin};
}

} // namespace

// Wanted 8 gives 5 under a limit of 5, and 8 under a limit of 0 or none.
int RealTimeThread::grantablePriority(int wanted, unsigned long rtprioLimit)
{
    if (wanted <= 0)
        return 0;
    if (rtprioLimit == 0 || rtprioLimit == static_cast<unsigned long>(RLIM_INFINITY))
        return wanted;
    return static_cast<int>(std::min<unsigned long>(static_cast<unsigned long>(wanted), rtprioLimit));
}

RealTimeThread::RealTimeThread(int priority, std::vector<Range> ranges, std::size_t stackBytes, const char* name)
    : m_ranges(std::move(ranges))
{
    rlimit limit{};
    const unsigned long soft = getrlimit(RLIMIT_RTPRIO, &limit) == 0 ? static_cast<unsigned long>(limit.rlim_cur) : 0;
    const int wanted = std::min(grantablePriority(priority, soft), sched_get_priority_max(SCHED_FIFO));
    // Stays as the logged reason when no priority was asked for and no call is made.
    int error = EINVAL;
    if (wanted > 0) {
        sched_param param{};
        param.sched_priority = wanted;
        error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        if (error == 0)
            m_priority = wanted;
    }

    faultInStack(stackBytes);
    m_locked = true;
    int lockError = 0;
    for (const Range& r : m_ranges) {
        if (!r.first || r.second == 0)
            continue;
        const auto span = pageSpan(r.first, r.second);
        // A failed range does not end the loop; the log names the last error.
        if (mlock(span.first, span.second) != 0) {
            lockError = errno;
            m_locked = false;
        }
    }

    if (firstReport(name)) {
        if (m_priority > 0)
            qInfo("%s: real-time scheduling (SCHED_FIFO, priority %d)", name, m_priority);
        else
            qInfo("%s: real-time scheduling not granted (%s; RLIMIT_RTPRIO %lu), normal scheduling", name,
                  std::strerror(error), soft);
        if (!m_locked)
            qInfo("%s: its buffers could not be locked in memory (%s)", name, std::strerror(lockError));
    }
}

RealTimeThread::~RealTimeThread()
{
    for (const Range& r : m_ranges) {
        if (!r.first || r.second == 0)
            continue;
        // Memory locks do not nest: one munlock frees a page however often it was locked.
        const auto span = pageSpan(r.first, r.second);
        munlock(span.first, span.second);
    }
}

} // namespace stream
} // namespace kalyx2
