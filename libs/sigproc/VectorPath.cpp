/*
 * Picks how wide the vector loops may run, from a processor probe and the environment, and keeps
 * the answer in one atomic integer. The first vectorPath() call finds -1 there and goes to
 * chooseVectorPath(), which builds the static choice and publishes its path; later calls only load
 * the integer. ScopedVectorPath overwrites that integer but not the choice, so the report and the
 * best path keep describing the start.
 */
#include "VectorPath.h"

#include <cstdlib>
#include <cstring>

namespace sigproc {

namespace detail {
__attribute__((visibility("hidden"))) std::atomic<int> vectorPathInForce{-1};
}

namespace {

VectorPath processorBest() noexcept
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    // clang knows fewer names than GCC; F16C, MOVBE and LZCNT came with
    // AVX2 on every processor that has it.
    const bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi")
                    && __builtin_cpu_supports("bmi2")
#if !defined(__clang__)
                    && __builtin_cpu_supports("f16c") && __builtin_cpu_supports("movbe")
                    && __builtin_cpu_supports("lzcnt")
#endif
        ;
    // V4 includes the V3 test, so a processor that can run one path can run the lower ones too;
    // the numeric comparisons and the loop in vectorPaths() rest on that.
    const bool v4 = v3 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
                    && __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq")
                    && __builtin_cpu_supports("avx512vl");
    return v4 ? VectorPath::V4 : v3 ? VectorPath::V3 : VectorPath::Baseline;
#else
    return VectorPath::Baseline;
#endif
}

struct Choice
{
    VectorPath best;
    VectorPathChoice made;
};

const Choice& choice()
{
    // Initialised once even when threads race here; the environment is read at that moment, and
    // later changes to it have no effect.
    static const Choice c = [] {
        const VectorPath best = processorBest();
        return Choice{best, vectorPathFor(std::getenv("TARVOS2_VECTOR"), best)};
    }();
    return c;
}

} // namespace

VectorPathChoice vectorPathFor(const char* asked, VectorPath best)
{
    const std::string bestName = vectorPathName(best);
    if (asked == nullptr || *asked == '\0')
        return {best, false, "vector path " + bestName + " (the processor's best)"};
    // Stays -1 unless the whole name matches, case included: "V3" falls back.
    int wanted = -1;
    for (int p = 0; p <= int(VectorPath::V4); ++p)
        if (std::strcmp(asked, vectorPathName(VectorPath(p))) == 0)
            wanted = p;
    if (wanted < 0)
        return {best, true,
                "vector path " + bestName + ": TARVOS2_VECTOR=" + asked
                    + " is not one of baseline, v3, v4; the processor's best taken"};
    // On a V3 processor "v4" gives 2 > 1, so V3 is returned with fellBack true; "baseline" gives 0
    // and is honoured.
    if (wanted > int(best))
        return {best, true,
                "vector path " + bestName + ": TARVOS2_VECTOR=" + asked
                    + " is more than the processor has; its best taken"};
    return {VectorPath(wanted), false,
            "vector path " + std::string(asked) + " (TARVOS2_VECTOR; the processor's best is " + bestName + ")"};
}

namespace detail {
int chooseVectorPath() noexcept
{
    // Only -1 is replaced, so a path another thread stored meanwhile survives, and the load below
    // returns whichever value won.
    int expected = -1;
    vectorPathInForce.compare_exchange_strong(expected, int(choice().made.path), std::memory_order_relaxed);
    return vectorPathInForce.load(std::memory_order_relaxed);
}
} // namespace detail

VectorPath bestVectorPath() noexcept { return choice().best; }

std::vector<VectorPath> vectorPaths()
{
    std::vector<VectorPath> paths;
    for (int p = 0; p <= int(bestVectorPath()); ++p)
        paths.push_back(VectorPath(p));
    return paths;
}

const char* vectorPathName(VectorPath path) noexcept
{
    switch (path) {
    case VectorPath::V4:
        return "v4";
    case VectorPath::V3:
        return "v3";
    case VectorPath::Baseline:
        break;
    }
    return "baseline";
}

std::string vectorPathReport() { return choice().made.report; }

bool vectorPathFellBack() { return choice().made.fellBack; }

// Reading vectorPath() first forces the choice, so m_before is never -1 and the destructor
// restores a real path.
ScopedVectorPath::ScopedVectorPath(VectorPath path) : m_before(vectorPath())
{
    const VectorPath best = bestVectorPath();
    detail::vectorPathInForce.store(int(int(path) > int(best) ? best : path), std::memory_order_relaxed);
}

ScopedVectorPath::~ScopedVectorPath() { detail::vectorPathInForce.store(int(m_before), std::memory_order_relaxed); }

} // namespace sigproc
