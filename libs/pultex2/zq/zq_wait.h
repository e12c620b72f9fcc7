#pragma once

namespace zq {
namespace qt {

// Returns after `milliseconds` (1 when below 2), running the calling
// thread's events meanwhile. The thread needs an event dispatcher (the main
// thread of a QCoreApplication, or a QThread).
void wait(int milliseconds);

} // namespace qt
} // namespace zq
