#pragma once

#include "DspTypes.h"
#include "Fft.h"
#include "Memory.h"
#include "Window.h"

// Complex FFT of one power-of-two length (16 .. 16384) in single precision,
// with an optional window in front: the panorama's transform. The forward
// transform divides by the length, the inverse does not scale. Not locked:
// the owner serialises init and the transforms.
class Spectrum32f
{
public:
    static constexpr int capacity = 16384;

    Spectrum32f();
    Spectrum32f(const Spectrum32f&) = delete;
    Spectrum32f& operator=(const Spectrum32f&) = delete;

    // size: power of two, 16 .. 16384; useWindow: dFft windows its input;
    // type: the window (also used by magnitude). A size that is not a power
    // of two within range is refused silently and changes nothing.
    bool init(int size, bool useWindow, Window::WINDOW type);
    // Forward transform in place; count must equal fftSize.
    bool dFft(COMPLEX32* data, int count);
    // Forward transform of double-precision samples into out (count
    // values each, count equal to fftSize): the conversion to single
    // precision, the window (when on) and the scale are one pass.
    bool dFft(const COMPLEX* in, COMPLEX32* out, int count);
    // Forward transform of a frame the caller has already multiplied by
    // scaledWindow() (for instance while converting it to single precision)
    // into out; in stays unchanged. count must equal fftSize.
    bool dFftPrepared(const COMPLEX32* in, COMPLEX32* out, int count);
    // The window divided by the length, fftSize values: what dFft
    // multiplies its input by when the window is on.
    const REAL32* scaledWindow() const { return m_scaledWindow.data(); }
    // The same with every value twice (2 fftSize values), a factor for
    // each part of a complex sample (see sigproc::convertScaledParts).
    const REAL32* scaledWindowParts() const { return m_scaledWindowParts.data(); }
    // Inverse transform in place, unscaled; count must equal fftSize.
    bool iFft(COMPLEX32* data, int count);
    // Windowed magnitude spectrum in dB, 20*log10(|X| + 1e-10), into out,
    // zero frequency at index count / 2; data stays unchanged.
    bool magnitude(COMPLEX32* data, REAL32* out, int count);

    int size() const { return m_fftSize; }
    bool usesWindow() const { return m_useWindow; }

private:
    int m_fftSize = 0;
    bool m_useWindow = false;
    sigproc::Fft<float> m_fft;
    sigproc::Buffer<COMPLEX32> m_input;
    sigproc::Buffer<COMPLEX32> m_output;
    sigproc::Buffer<REAL32> m_magnitudes;
    // The window divided by the length: the forward transform's scale
    // rides on the window pass.
    sigproc::Buffer<REAL32> m_scaledWindow;
    sigproc::Buffer<REAL32> m_scaledWindowParts;
    Window m_window;
};
