/*
 * A waiter retries an atomic exchange and yields the processor on failed attempts 0, 100, 200 and
 * so on; yields are added to one count shared by all locks.
 */
#include "SpinLock.h"

#include <sched.h>

namespace {
std::atomic<unsigned long long> g_yields{0};
}

void SpinLock::lock() noexcept
{
    unsigned long attempts = 0;
    while (m_flag.exchange(true, std::memory_order_seq_cst)) {
        if (attempts % 100 == 0) {
            g_yields.fetch_add(1, std::memory_order_relaxed);
            sched_yield();
        }
        ++attempts;
    }
}

unsigned long long SpinLock::yieldCount() noexcept
{
    return g_yields.load(std::memory_order_relaxed);
}
