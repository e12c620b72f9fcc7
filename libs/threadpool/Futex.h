#pragma once

#include <atomic>
#include <cstdint>

namespace tp {

// The kernel's wait queue on a 32-bit word of this process: a thread sleeps
// until another wakes it, and a wake costs one system call only when
// somebody sleeps.
namespace futex {

// No time limit for wait().
constexpr long noTimeLimit = -1;

// Sleeps while `word` holds `expected`, at most `timeoutNs` (without limit
// when it is negative: no timer is armed for the sleep); returns at once
// when it does not (also on a spurious wake). False when the time ran out.
bool wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, long timeoutNs);
// Wakes up to `count` threads sleeping on `word`.
void wake(std::atomic<std::uint32_t>& word, int count);

} // namespace futex
} // namespace tp
