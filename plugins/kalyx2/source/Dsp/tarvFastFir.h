#pragma once

#include "DspTypes.h"
#include "Memory.h"
#include "Spectrum.h"
#include "Window.h"

// Fast-convolution (overlap-add) filter for blocks of complex samples in
// passes of 200, with a choice of filter type. Taps are a Blackman-Nuttall
// windowed sinc; the filter spectrum is scaled so that its largest real or
// imaginary component in absolute value is 1. The band-pass thus has a
// passband gain of -1 (the signal inverted), the others +1.
// Not locked: the owner serialises init, clear and process.
class tarvFastFir
{
public:
    static constexpr unsigned capacity = 16384;
    static constexpr unsigned blockLength = 200;

    enum FiterType : int {
        LowPass = 0,  // cut-off f1
        HighPass = 1, // cut-off f1
        BandPass = 2, // f1 .. f2
        BandStop = 3  // rejects f1 .. f2
    };

    tarvFastFir();
    tarvFastFir(const tarvFastFir&) = delete;
    tarvFastFir& operator=(const tarvFastFir&) = delete;

    // f1, f2: cycles per sample (-0.5 .. 0.5; f1 below f2 for the band
    // types). taps: 1 .. capacity - 199 (clamped). False, with the filter off
    // (blocks pass unchanged), for an unknown type. Keeps the overlap.
    bool init(FiterType type, double f1, double f2, unsigned taps);
    // Filters count samples in place; nothing happens before a successful init.
    void process(COMPLEX* samples, int count);
    // Forgets the history (the overlap of earlier blocks).
    void clear();
    // The largest absolute value of any real or imaginary part; 0 for none.
    static double absMax(const COMPLEX* samples, unsigned count);

    bool ready() const { return m_ready; }
    unsigned fftSize() const { return m_fftSize; }
    unsigned taps() const { return m_taps; }
    FiterType filterType() const { return m_filterType; }

private:
    void pass(COMPLEX* samples, int m);

    bool m_ready = false;
    unsigned m_fftSize = 0;
    unsigned m_taps = 2;
    FiterType m_filterType = LowPass;
    double m_f1 = 0.0;
    double m_f2 = 0.0;
    Window m_window;
    Spectrum m_spectrum;
    sigproc::Buffer<COMPLEX> m_filterSpectrum;
    sigproc::Buffer<COMPLEX> m_overlap;
    sigproc::Buffer<COMPLEX> m_work;
};
