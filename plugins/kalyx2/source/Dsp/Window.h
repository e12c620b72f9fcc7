#pragma once

#include "DspTypes.h"
#include "Memory.h"

// One window function of a chosen type and length, kept in four copies
// (float and double, real and complex with imaginary part 0) so that any
// block type is windowed with one vector multiplication. Not locked: the
// owner serialises init and process.
class Window
{
public:
    // The window types by number. Most are divided by a constant gain so that
    // their windowed spectra line up in level.
    enum WINDOW : int {
        RECTANGULAR = 0,      // 1 (also every number not listed)
        SINE = 1,             // -3.93 dB
        SINC = 2,             // -1.5 dB
        TRIANGULAR = 3,       // -6.0 dB
        HANN = 4,             // -6.0 dB
        HAMMING = 5,          // -5.37 dB
        BLACKMAN = 6,         // -7.54 dB
        BLACKMAN_HARRIS = 7,  // -8.91 dB
        NUTTALL = 8,          // four-term cosine, -9.0 dB
        BLACKMAN_NUTTALL = 9, // -8.8 dB
        FLAT_TOP = 10,        // +1.0 dB
        GAUSS_0_3 = 11,       // sigma factor 0.3, -14.0 dB
        GAUSS_0_5 = 12,       // sigma factor 0.5, -9.48 dB
        GAUSS_1_2 = 13,       // sigma factor 1.2, -5.96 dB
        KAISER_3 = 14         // beta 3, no gain constant
    };

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // size: number of samples, at least 1 (false, nothing changed, below).
    // A window of one sample is the window's peak value.
    bool init(WINDOW type, int size);

    // Multiply the first count values in place by the window (a complex value
    // in both parts). count is limited to size().
    void process(float* data, int count) const;
    void process(double* data, int count) const;
    void process(COMPLEX32* data, int count) const;
    void process(COMPLEX* data, int count) const;

    WINDOW type() const { return m_type; }
    int size() const { return m_size; }
    const float* values32f() const { return m_values32f.data(); }
    const COMPLEX32* values32fc() const { return m_values32fc.data(); }
    const double* values64f() const { return m_values64f.data(); }
    const COMPLEX* values64fc() const { return m_values64fc.data(); }

    // Modified Bessel function I0 by its first ten series terms.
    static double Bessel(double x);
    // I0 by its series run until a term falls below 1e-9 of the sum.
    static double Izero(double x);

private:
    WINDOW m_type = RECTANGULAR;
    int m_size = 0;
    sigproc::Buffer<float> m_values32f;
    sigproc::Buffer<COMPLEX32> m_values32fc;
    sigproc::Buffer<double> m_values64f;
    sigproc::Buffer<COMPLEX> m_values64fc;
};
