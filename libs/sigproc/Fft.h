#pragma once

#include "Complex.h"

namespace sigproc {

// Complex FFT of one power-of-two length on FFTW3, in float or double.
// The forward transform divides by the length, the inverse does not scale,
// so inverse(forward(x)) returns x. Plans are made once per length and
// direction for the whole process (under one lock, because FFTW's planner is
// not thread-safe) and shared by every object of that length; executing them
// is thread-safe, so one object may serve several threads at once.
template <typename T>
class Fft
{
public:
    static constexpr int maxSize = 16384;

    // size: a power of two from 2 to maxSize; false, with the object
    // unchanged, for anything else. May block while a plan is made.
    bool init(int size);
    // As init, for any size from 2 to maxSize whose only prime factors are
    // 2, 3 and 5, the lengths FFTW transforms about as fast as powers of two
    // per point; false, with the object unchanged, for any other.
    bool initSmooth(int size);
    // True for the sizes initSmooth takes.
    static bool isSmooth(int size);
    int size() const { return m_size; }

    // in and out: size() elements each, two different arrays; arrays from
    // sigproc::allocate run the vector code, others a slower plan.
    void forward(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;
    void inverse(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;
    // True when `p` has the alignment of the vector plans.
    static bool isAligned(const void* p);
    // The forward transform without the division by the length, for a
    // caller that folds 1/size into a pass it makes anyway (a window).
    void forwardUnscaled(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;

private:
    bool prepare(int size);
    void execute(const void* plan, const void* unalignedPlan, const Kestrova::complex<T>* in,
                 Kestrova::complex<T>* out) const;

    const void* m_forward = nullptr;
    const void* m_inverse = nullptr;
    const void* m_forwardUnaligned = nullptr;
    const void* m_inverseUnaligned = nullptr;
    int m_size = 0;
};

extern template class Fft<float>;
extern template class Fft<double>;

} // namespace sigproc
