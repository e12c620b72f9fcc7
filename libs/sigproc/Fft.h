#pragma once

#include "Complex.h"

namespace sigproc {

// Complex FFT of one power-of-two length on FFTW3, in float or double.
// The forward transform divides by the length, the inverse does not scale,
// so inverse(forward(x)) returns x. Plans are made once per length and
// direction for the whole process (under one lock, because FFTW's planner is
// not thread-safe) and shared by every object of that length; executing them
// is thread-safe, so one object may serve several threads at once. Measuring
// a length's plans takes up to a few tenths of a second: init() makes them
// at once, for objects that transform right away or must not plan later on
// a thread that keeps time; initAtFirstUse() leaves them to the length's
// first transform, for an object set up at start that is used only once the
// radio runs.
template <typename T>
class Fft
{
public:
    static constexpr int maxSize = 16384;

    // size: a power of two from 2 to maxSize; false, with the object
    // unchanged, for anything else. May block while a plan is made.
    bool init(int size);
    // As init, but makes no plan: the first transform of the length makes
    // them (measured, or taken from the wisdom read at start).
    bool initAtFirstUse(int size);
    // As init, for any size from 2 to maxSize whose only prime factors are
    // 2, 3 and 5, the lengths FFTW transforms about as fast as powers of two
    // per point; false, with the object unchanged, for any other.
    bool initSmooth(int size);
    // True for the sizes initSmooth takes.
    static bool isSmooth(int size);
    int size() const { return m_size; }

    // in and out: size() elements each, two different arrays; arrays from
    // sigproc::allocate run the vector code, others a slower plan. After
    // initAtFirstUse, the first transform of a length in the process may
    // block while its plans are made, and a plan FFTW cannot make then
    // leaves zeros in `out`.
    void forward(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;
    void inverse(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;
    // True when `p` has the alignment of the vector plans.
    static bool isAligned(const void* p);
    // The forward transform without the division by the length, for a
    // caller that folds 1/size into a pass it makes anyway (a window).
    void forwardUnscaled(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;

    // The plans of this length from the process-wide table (made by init or
    // at the first transform; shared by every object of the length); opaque
    // to callers.
    struct Plans;

private:
    bool prepare(int size, bool now);
    void execute(bool forward, const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;

    Plans* m_plans = nullptr;
    int m_size = 0;
};

extern template class Fft<float>;
extern template class Fft<double>;

} // namespace sigproc
