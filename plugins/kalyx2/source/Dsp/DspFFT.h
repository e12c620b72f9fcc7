#pragma once

#include "DspTypes.h"
#include "Fft.h"
#include "Memory.h"

// The older in-place complex FFT of the legacy spectrum, in single
// precision, for power-of-two lengths from 2 to 262144. The forward
// transform divides by the length, the inverse does not scale. Lengths above
// the primitive layer's 16384 are split into up to 16 interleaved transforms
// of 16384 joined by direct small transforms. Not locked.
class DspFFT
{
public:
    enum Type : int { Forward = 0, Inverse = 1 };
    static constexpr int maxSize = 262144;

    DspFFT() = default;
    DspFFT(const DspFFT&) = delete;
    DspFFT& operator=(const DspFFT&) = delete;

    // True at once for the present size; otherwise prepares the new one
    // (false, with a warning and size 0, for anything but a power of two
    // from 2 to maxSize).
    bool setSize(int size);
    int size() const { return m_size; }

    // In place over exactly size() values: forward for type 0, inverse for
    // any other. False, with a warning, for a null block, a wrong length or
    // before a size was set.
    bool process(COMPLEX32* data, int size, Type type);

private:
    void transform(COMPLEX32* data, bool inverse);

    int m_status = 0;
    int m_size = 0;
    int m_radix = 1;     // interleaved sub-transforms
    int m_subSize = 0;   // their length
    sigproc::Fft<float> m_plan;
    sigproc::Buffer<COMPLEX32> m_buffer;
    sigproc::Buffer<COMPLEX32> m_sub;
    sigproc::Buffer<COMPLEX> m_twiddles; // exp(-j 2 pi r k / size), r < radix, k < subSize
};
