#pragma once

#include <atomic>
#include <cstdint>

namespace tp {

// The kernel's wait queue on a 32-bit word of this process: a thread sleeps
// until another wakes it, and a wake costs one system call only when
// somebody sleeps.
namespace futex {

// Sleeps while `word` holds `expected`, at most `timeoutNs`; returns at once
// when it does not (also on a spurious or timed-out wake).
void wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, long timeoutNs);
// Wakes up to `count` threads sleeping on `word`.
void wake(std::atomic<std::uint32_t>& word, int count);

} // namespace futex

// A store-then-load handshake between a frequent side (a poster: store a
// task, then read whether anyone sleeps) and a rare side (a worker going to
// sleep: store its announcement, then look for tasks). Where the kernel
// offers process-wide memory barriers the frequent side needs only a
// compiler barrier and the rare side asks the kernel to fence every running
// thread of the process; elsewhere both sides use a full fence.
namespace barrier {

namespace detail {
extern std::atomic<bool> asymmetric;
}

// Registers this process for the kernel's barriers; idempotent. Call before
// the first use of either side (a pool does in its constructor).
void init();

inline void light()
{
    if (detail::asymmetric.load(std::memory_order_relaxed))
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

void heavy();

} // namespace barrier
} // namespace tp
