#pragma once

#include "Complex.h"

#include <memory>
#include <vector>

class Fft64f;
class Window64f;

// A complex band-pass FIR filter run by FFT overlap-add in blocks of 512
// samples, on double samples. Its pass band has unit gain and keeps the
// sign; the output is delayed by about half the taps.
class FastFir64f
{
public:
    FastFir64f();
    ~FastFir64f();
    FastFir64f(const FastFir64f&) = delete;
    FastFir64f& operator=(const FastFir64f&) = delete;

    // The band [low, high] in cycles per sample (each limited to -0.5 .. 0.5),
    // taps limited to 16 .. 7935. Always true.
    bool init(double low, double high, unsigned int taps);
    // Designs the filter spectrum for the band with `taps` taps.
    void calculate(double low, double high, unsigned int taps);
    // Filters count samples in place, block by block, going on from the
    // previous call. Null or 0 does nothing.
    void process(Kestrova::complex<double>* samples, unsigned int count);
    // Forgets the overlap of earlier calls; the design stays.
    void clear();

    unsigned int fftLength() const { return m_fftLength; }
    unsigned int taps() const { return m_taps; }

    static constexpr unsigned int blockLength = 512;
    static constexpr unsigned int capacity = 16384;

private:
    void processBlock(Kestrova::complex<double>* samples, unsigned int count);

    std::unique_ptr<Fft64f> m_fft;
    std::unique_ptr<Window64f> m_window;
    std::vector<Kestrova::complex<double>> m_spectrum;
    std::vector<Kestrova::complex<double>> m_overlap;
    std::vector<Kestrova::complex<double>> m_work;
    unsigned int m_fftLength = 0;
    unsigned int m_taps = 0;
};
