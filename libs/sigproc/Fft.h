#pragma once

#include "Complex.h"

namespace sigproc {

// Complex FFT of one power-of-two length on FFTW3, in float or double.
// The forward transform divides by the length, the inverse does not scale,
// so inverse(forward(x)) returns x. Plans are made once per length and
// direction for the whole process (under one lock, because FFTW's planner is
// not thread-safe) and shared by every object of that length; executing them
// is thread-safe, so one object may serve several threads at once. A length's
// plans are made when it is first transformed, not at init(): measuring
// them takes up to a few tenths of a second, which an object set up at start
// but used only once the radio runs does not hold up the start for.
template <typename T>
class Fft
{
public:
    static constexpr int maxSize = 16384;

    // size: a power of two from 2 to maxSize; false, with the object
    // unchanged, for anything else. Makes no plan.
    bool init(int size);
    int size() const { return m_size; }

    // in and out: size() elements each, two different arrays; arrays from
    // sigproc::allocate run the vector code, others a slower plan. The first
    // transform of a length in the process may block while its plans are
    // made (measured, or taken from the wisdom read at start); a plan FFTW
    // cannot make leaves zeros in `out`.
    void forward(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;
    void inverse(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;
    // True when `p` has the alignment of the vector plans.
    static bool isAligned(const void* p);
    // The forward transform without the division by the length, for a
    // caller that folds 1/size into a pass it makes anyway (a window).
    void forwardUnscaled(const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;

    // The plans of this length from the process-wide table (made at first
    // use; shared by every object of the length); opaque to callers.
    struct Plans;

private:
    void execute(bool forward, const Kestrova::complex<T>* in, Kestrova::complex<T>* out) const;

    Plans* m_plans = nullptr;
    int m_size = 0;
};

extern template class Fft<float>;
extern template class Fft<double>;

} // namespace sigproc
