#pragma once

// Which copy of the vector loops runs (see VectorClones.h): chosen once, at
// the first call, from what the processor has; the environment variable
// TARVOS2_VECTOR ("baseline", "v3" or "v4") may set it lower. A value above
// what the processor has, or one that is not a path, gives the best the
// processor has, and vectorPathReport() says why.
#include <atomic>
#include <string>
#include <vector>

namespace sigproc {

// The copies, the narrowest first: the x86-64 baseline, x86-64-v3 (AVX2,
// FMA, BMI1/2, F16C, MOVBE, LZCNT) and x86-64-v4 (AVX-512 F, BW, CD, DQ, VL).
enum class VectorPath : int
{
    Baseline = 0,
    V3 = 1,
    V4 = 2
};

namespace detail {
// The path in force; -1 until the first call chooses it. Each program and
// plug-in has its own (they choose alike).
extern std::atomic<int> vectorPathInForce __attribute__((visibility("hidden")));
inline int pathInForce() noexcept { return vectorPathInForce.load(std::memory_order_relaxed); }
// Chooses the path (once) and returns it.
__attribute__((cold)) int chooseVectorPath() noexcept;
} // namespace detail

// The path the vector kernels take.
inline VectorPath vectorPath() noexcept
{
    const int path = detail::pathInForce();
    return VectorPath(__builtin_expect(path >= 0, 1) ? path : detail::chooseVectorPath());
}

// The widest path the processor can run (whatever TARVOS2_VECTOR says).
VectorPath bestVectorPath() noexcept;
// Every path the processor can run, the baseline first.
std::vector<VectorPath> vectorPaths();
// "baseline", "v3" or "v4".
const char* vectorPathName(VectorPath path) noexcept;
// One line for the program's log: the path chosen at start and, when
// TARVOS2_VECTOR asked for another, why it was not taken.
std::string vectorPathReport();
// True when TARVOS2_VECTOR asked for a path that was not taken.
bool vectorPathFellBack();

// The choice for a value of TARVOS2_VECTOR (null: unset) on a processor
// whose best path is `best`, and the log line that tells it.
struct VectorPathChoice
{
    VectorPath path;
    bool fellBack; // asked for a path that was not taken
    std::string report;
};
VectorPathChoice vectorPathFor(const char* asked, VectorPath best);

// For tests and benchmarks: the kernels of the whole process take `path`
// (or the best the processor has, if that is lower) while this lives, then
// the path before. One at a time, from one thread, with no vector work
// running on other threads.
class ScopedVectorPath
{
public:
    explicit ScopedVectorPath(VectorPath path);
    ~ScopedVectorPath();
    ScopedVectorPath(const ScopedVectorPath&) = delete;
    ScopedVectorPath& operator=(const ScopedVectorPath&) = delete;

private:
    const VectorPath m_before;
};

} // namespace sigproc
