/*
 * Sleeping and waking go straight to the futex system call, in its process-private form.
 */
#include "Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace tp {
namespace futex {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t), "a futex word is 32 bits");

bool wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, long timeoutNs)
{
    timespec timeout{timeoutNs / 1000000000L, timeoutNs % 1000000000L};
    // A changed word (EAGAIN) or a signal (EINTR) also returns true, so callers must recheck their
    // condition; a negative timeout passes null, leaving the split value unused.
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
                   timeoutNs < 0 ? nullptr : &timeout, nullptr, 0) == 0
        || errno != ETIMEDOUT;
}

void wake(std::atomic<std::uint32_t>& word, int count)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

} // namespace futex
} // namespace tp
