#pragma once

#include "DspTypes.h"
#include "Memory.h"
#include "Spectrum.h"
#include "Window.h"

// Band filter for blocks of complex samples by fast convolution
// (overlap-add): the taps, a Blackman-Nuttall windowed sinc shifted to the
// band centre, are transformed once; every pass transforms a block,
// multiplies it bin by bin, transforms back and adds the tail into the
// running overlap. Blocks of any length follow one another without a seam.
// The filter spectrum is scaled so that its largest real or imaginary
// component is 1, which gives the passband a gain of -1 (the signal comes out
// inverted) and a group delay of taps / 2 - 1 samples.
// Not locked: the owner serialises the setters and process.
class FastFirWFM
{
public:
    static constexpr unsigned capacity = 16384;

    FastFirWFM();
    FastFirWFM(const FastFirWFM&) = delete;
    FastFirWFM& operator=(const FastFirWFM&) = delete;

    // low, high: band edges in cycles per sample (-0.5 .. 0.5, clamped),
    // low below high. taps: 0 (filter off) .. capacity - signalLength + 1
    // (clamped). Keeps the overlap; call clear() where the history must go.
    bool init(double low, double high, unsigned taps);
    // length: samples per transform pass, 1 .. 8192 (clamped); false when it
    // equals the present length, otherwise redesigns with the stored band.
    bool setSignalLength(unsigned length);
    // The design itself, as init calls it.
    void calculate(double low, double high, unsigned taps);
    // Filters count samples in place (any count, in passes of signalLength);
    // false, changing nothing, for a null buffer, count 0 or no taps.
    bool process(COMPLEX* samples, unsigned count);
    // Forgets the history (the overlap of earlier blocks).
    void clear();

    double low() const { return m_low; }
    double high() const { return m_high; }
    unsigned taps() const { return m_taps; }
    unsigned fftSize() const { return m_fftSize; }
    unsigned signalLength() const { return m_signalLength; }

private:
    void pass(COMPLEX* samples, unsigned m);

    unsigned m_signalLength = 200;
    Spectrum m_spectrum;
    Window m_window;
    double m_low = -0.01;
    double m_high = 0.01;
    unsigned m_fftSize = 0;
    unsigned m_taps = 0;
    sigproc::Buffer<COMPLEX> m_filterSpectrum;
    sigproc::Buffer<COMPLEX> m_overlap;
    sigproc::Buffer<COMPLEX> m_work;
};
