#include "Futex.h"

#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace tp {
namespace futex {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t), "a futex word is 32 bits");

void wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, long timeoutNs)
{
    timespec timeout{timeoutNs / 1000000000L, timeoutNs % 1000000000L};
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, &timeout, nullptr, 0);
}

void wake(std::atomic<std::uint32_t>& word, int count)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

} // namespace futex

namespace barrier {

namespace detail {
std::atomic<bool> asymmetric{false};
}

namespace {
bool registerProcess()
{
#if defined(SYS_membarrier) && defined(MEMBARRIER_CMD_PRIVATE_EXPEDITED)
    const long supported = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (supported < 0 || !(supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED))
        return false;
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) != 0)
        return false;
    // One barrier that must succeed before the light side may rely on it.
    return syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
    return false;
#endif
}
} // namespace

void init()
{
    static const bool registered = registerProcess();
    if (registered)
        detail::asymmetric.store(true, std::memory_order_seq_cst);
}

void heavy()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
#if defined(SYS_membarrier) && defined(MEMBARRIER_CMD_PRIVATE_EXPEDITED)
    if (detail::asymmetric.load(std::memory_order_relaxed)
        && syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0)
        return;
#endif
    // Without the kernel's barrier the light side fences fully itself.
}

} // namespace barrier
} // namespace tp
