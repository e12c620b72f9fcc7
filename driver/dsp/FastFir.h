#pragma once

#include "DspTypes.h"
#include "FFT.h"
#include "Window.h"

#include <vector>

namespace Dsp {

// A complex band-pass FIR filter run by FFT overlap-add in blocks of at most
// 256 samples. The band runs from f2 to f1 in cycles per sample (each
// limited to -0.5 .. 0.5); the taps are windowed (BlackmanNuttall) when
// there are at least 32 of them, and the kernel's spectrum is scaled so
// that its largest real or imaginary part is 1.
class FastFir
{
public:
    static constexpr int blockLength = 256;
    static constexpr int capacity = 16384;
    static constexpr int minimumTaps = 16;
    static constexpr int maximumTaps = 7935;

    FastFir();

    // Limits the band and taps, sizes the FFT (the smallest power of two
    // not below taps + 255, at most 8192) and designs the kernel.
    void init(double f1, double f2, int taps);
    void calculate(double f1, double f2, int taps);
    // In place, going on from the previous call; longer inputs are filtered
    // in blocks of 256 and a remainder.
    void process(COMPLEX* samples, int length);
    // Forgets the overlap of earlier calls.
    void clear();

    int fftLength() const { return m_fftLength; }
    int taps() const { return m_taps; }
    int status() const { return m_status; }

private:
    void processBlock(COMPLEX* samples, int n);

    int m_status = 0;
    FFT64 m_fft;
    Window64 m_window;
    int m_fftLength = 0;
    int m_taps = 0;
    std::vector<COMPLEX> m_kernel;
    std::vector<COMPLEX> m_overlap;
    std::vector<COMPLEX> m_work;
};

} // namespace Dsp
