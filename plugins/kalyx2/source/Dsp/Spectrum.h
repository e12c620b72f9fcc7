#pragma once

#include "DspTypes.h"
#include "Fft.h"
#include "Memory.h"
#include "SpinLock.h"
#include "Window.h"

// Complex FFT of one power-of-two length (16 .. 16384) in double precision,
// with an optional window in front. The forward transform divides by the
// length, the inverse does not scale. May be shared between threads: a spin
// lock serialises init and the transforms.
class Spectrum
{
public:
    static constexpr int capacity = 16384;

    Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // size: power of two, 16 .. 16384; useWindow: dFft windows its input;
    // type: the window (also used by magnitude). A refused size leaves the
    // object unusable (fftSize 0) until a later init succeeds.
    bool init(int size, bool useWindow, Window::WINDOW type);
    // Forward transform in place; count must equal fftSize.
    bool dFft(COMPLEX* data, int count);
    // Inverse transform in place, unscaled; count must equal fftSize.
    bool iFft(COMPLEX* data, int count);
    // Windowed magnitude spectrum in dB, 20*log10(|X| + 1e-10), into out,
    // zero frequency at index count / 2; data stays unchanged.
    bool magnitude(COMPLEX* data, REAL* out, int count);

    int size() const { return m_fftSize; }
    bool usesWindow() const { return m_useWindow; }

private:
    int m_fftSize = 0;
    bool m_useWindow = false;
    sigproc::Fft<double> m_fft;
    sigproc::Buffer<COMPLEX> m_input;
    sigproc::Buffer<COMPLEX> m_output;
    sigproc::Buffer<REAL> m_magnitudes;
    // The window divided by the length: the forward transform's scale
    // rides on the window pass.
    sigproc::Buffer<REAL> m_scaledWindow;
    Window m_window;
    SpinLock m_lock;
};
