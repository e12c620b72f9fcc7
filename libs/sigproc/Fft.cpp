#include "Fft.h"

#include "FftPlanner.h"
#include "Vector.h"

#include "SigProc.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace sigproc {

std::mutex& fftPlannerLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

// A bound on measuring one plan, in wall-clock seconds. With a bound FFTW
// first makes its estimated plan and then measures; a measurement that runs
// past the bound is dropped whole and the estimated plan kept, which at 4096
// and above is up to twice as slow as the measured one, for as long as the
// process runs. Measuring takes about 0.1 s of processor time at 1024 and
// 0.4-0.7 s at 16384, and the bound counts wall-clock time, so on a busy
// machine that grants a fraction of a core it takes several times that
// (2 s did not suffice at a load of 15 per core): the bound only cuts
// planning short on a machine so swamped that it would hold up the start
// for a long time.
constexpr double planningSeconds = 10.0;

template <typename T>
struct Fftw;

template <>
struct Fftw<double>
{
    using plan = fftw_plan;
    using cpx = fftw_complex;
    static plan make(int n, cpx* in, cpx* out, int sign, unsigned flags)
    {
        return fftw_plan_dft_1d(n, in, out, sign, flags);
    }
    static void run(plan p, cpx* in, cpx* out) { fftw_execute_dft(p, in, out); }
    static void limitPlanning(double seconds) { fftw_set_timelimit(seconds); }
    static void* alloc(int n) { return fftw_malloc(sizeof(cpx) * static_cast<size_t>(n)); }
    static void release(void* p) { fftw_free(p); }
    static int alignmentOf(const void* p) { return fftw_alignment_of(reinterpret_cast<double*>(const_cast<void*>(p))); }
};

template <>
struct Fftw<float>
{
    using plan = fftwf_plan;
    using cpx = fftwf_complex;
    static plan make(int n, cpx* in, cpx* out, int sign, unsigned flags)
    {
        return fftwf_plan_dft_1d(n, in, out, sign, flags);
    }
    static void run(plan p, cpx* in, cpx* out) { fftwf_execute_dft(p, in, out); }
    static void limitPlanning(double seconds) { fftwf_set_timelimit(seconds); }
    static void* alloc(int n) { return fftwf_malloc(sizeof(cpx) * static_cast<size_t>(n)); }
    static void release(void* p) { fftwf_free(p); }
    static int alignmentOf(const void* p) { return fftwf_alignment_of(reinterpret_cast<float*>(const_cast<void*>(p))); }
};

} // namespace

// The four plans of one length and precision: measured forward and inverse
// for arrays of the vector alignment, estimated ones for other arrays.
// Made once, under the planner lock, by init() or the first transform of
// the length; `made` is set after they are, so a transform that finds it set
// uses them without the lock.
template <typename T>
struct Fft<T>::Plans
{
    std::atomic<bool> made{false};
    typename Fftw<T>::plan forward = nullptr;
    typename Fftw<T>::plan inverse = nullptr;
    typename Fftw<T>::plan forwardUnaligned = nullptr;
    typename Fftw<T>::plan inverseUnaligned = nullptr;
};

namespace {

// One plan, or null when FFTW cannot make it. Must be called with the
// planner lock held.
template <typename T>
typename Fftw<T>::plan makePlan(int size, int sign, bool unaligned)
{
    using F = Fftw<T>;
    // Measuring overwrites the arrays: plan on scratch memory of FFTW's own
    // alignment, which arrays of sigproc::allocate share.
    auto* in = static_cast<typename F::cpx*>(F::alloc(size));
    auto* out = static_cast<typename F::cpx*>(F::alloc(size));
    if (!in || !out) {
        F::release(in);
        F::release(out);
        return nullptr;
    }
    const unsigned flags = unaligned ? (FFTW_ESTIMATE | FFTW_UNALIGNED) : FFTW_MEASURE;
    // Measuring picks the fastest of many algorithms by running them. The
    // bound is FFTW's process-wide setting: set here before every plan.
    F::limitPlanning(planningSeconds);
    typename F::plan p = F::make(size, in, out, sign, flags);
    F::release(in);
    F::release(out);
    return p;
}

// The process-wide entry of one length and precision, made empty the first
// time the length is asked for. The table is never destroyed: an Fft of
// static storage may still run its plans while the process exits.
template <typename T>
typename Fft<T>::Plans* plansFor(int size)
{
    static auto& table = *new std::map<int, typename Fft<T>::Plans>;
    std::lock_guard<std::mutex> guard(fftPlannerLock());
    return &table[size];
}

// The plans of an entry, made now when no transform has made them yet.
template <typename T>
const typename Fft<T>::Plans& madePlans(typename Fft<T>::Plans& plans, int size)
{
    if (plans.made.load(std::memory_order_acquire))
        return plans;
    // Planners of other copies of this layer in the process (a plug-in
    // carries its own) take FFTW's lock as well once init() has run.
    init();
    std::lock_guard<std::mutex> guard(fftPlannerLock());
    if (!plans.made.load(std::memory_order_relaxed)) {
        plans.forward = makePlan<T>(size, FFTW_FORWARD, false);
        plans.inverse = makePlan<T>(size, FFTW_BACKWARD, false);
        plans.forwardUnaligned = makePlan<T>(size, FFTW_FORWARD, true);
        plans.inverseUnaligned = makePlan<T>(size, FFTW_BACKWARD, true);
        plans.made.store(true, std::memory_order_release);
    }
    return plans;
}

} // namespace

template <typename T>
bool Fft<T>::init(int size)
{
    if (size < 2 || size > maxSize || (size & (size - 1)) != 0)
        return false;
    return prepare(size, true);
}

template <typename T>
bool Fft<T>::initAtFirstUse(int size)
{
    if (size < 2 || size > maxSize || (size & (size - 1)) != 0)
        return false;
    return prepare(size, false);
}

template <typename T>
bool Fft<T>::isSmooth(int size)
{
    if (size < 2 || size > maxSize)
        return false;
    for (int f : {2, 3, 5})
        while (size % f == 0)
            size /= f;
    return size == 1;
}

template <typename T>
bool Fft<T>::initSmooth(int size)
{
    if (!isSmooth(size))
        return false;
    return prepare(size, true);
}

// The table's entry of the length; with `now`, its plans are made before
// this returns, and a length FFTW cannot plan leaves the object unchanged.
template <typename T>
bool Fft<T>::prepare(int size, bool now)
{
    Plans* plans = plansFor<T>(size);
    if (now) {
        const Plans& made = madePlans<T>(*plans, size);
        if (!made.forward || !made.inverse || !made.forwardUnaligned || !made.inverseUnaligned)
            return false;
    }
    m_plans = plans;
    m_size = size;
    return true;
}

template <typename T>
void Fft<T>::execute(bool forward, const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const
{
    using F = Fftw<T>;
    const Plans& plans = madePlans<T>(*m_plans, m_size);
    const bool aligned = F::alignmentOf(in) == 0 && F::alignmentOf(out) == 0;
    typename F::plan p = forward ? (aligned ? plans.forward : plans.forwardUnaligned)
                                 : (aligned ? plans.inverse : plans.inverseUnaligned);
    if (!p) {
        std::fill_n(out, m_size, Kestrova::complex<T>{});
        return;
    }
    F::run(p, reinterpret_cast<typename F::cpx*>(const_cast<Kestrova::complex<T>*>(in)),
           reinterpret_cast<typename F::cpx*>(out));
}

template <typename T>
void Fft<T>::forward(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const
{
    if (m_size == 0)
        return;
    execute(true, in, out);
    scale(out, static_cast<T>(1.0 / m_size), m_size);
}

template <typename T>
bool Fft<T>::isAligned(const void* p)
{
    return Fftw<T>::alignmentOf(p) == 0;
}

template <typename T>
void Fft<T>::forwardUnscaled(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const
{
    if (m_size == 0)
        return;
    execute(true, in, out);
}

template <typename T>
void Fft<T>::inverse(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const
{
    if (m_size == 0)
        return;
    execute(false, in, out);
}

template class Fft<float>;
template class Fft<double>;

} // namespace sigproc
