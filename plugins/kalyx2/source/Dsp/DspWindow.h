#pragma once

#include "DspTypes.h"
#include "Memory.h"

// The older window of the legacy spectrum: one window in single precision,
// with scratch arrays for windowing complex blocks. The types and their
// gain constants are those of Window (rounded through single precision);
// there is no Kaiser type. Not locked.
class DspWindow
{
public:
    enum Window : int {
        RECTANGULAR = 0,
        SINE = 1,
        SINC = 2,
        TRIANGULAR = 3,
        HANN = 4,
        HAMMING = 5,
        BLACKMAN = 6,
        BLACKMAN_HARRIS = 7,
        NUTTALL = 8,
        BLACKMAN_NUTTALL = 9,
        FLAT_TOP = 10,
        GAUSS_0_3 = 11,
        GAUSS_0_5 = 12,
        GAUSS_1_2 = 13
    };

    DspWindow() = default;
    DspWindow(const DspWindow&) = delete;
    DspWindow& operator=(const DspWindow&) = delete;

    // size: samples, 1 or more. Nothing when both equal the stored ones.
    void setWindow(Window type, int size);
    // A new type for the present size (once a size was set).
    void setWindow(Window type);
    void setSize(int size);
    Window window() const { return m_type; }
    int size() const { return m_size; }
    const float* values() const { return m_values.data(); }

    // Multiply a block of exactly size() values in place; false, with a
    // warning, for a null block, a length below 1 or a wrong length.
    bool process(REAL32* data, int len);
    bool process(COMPLEX32* data, int len);

    // Computes a window of the type into values (size entries); types above
    // 13 leave values unchanged.
    static void calc(float* values, int size, Window type);
    static float fromDb(float db);

private:
    void rebuild();

    int m_size = 0;
    Window m_type = RECTANGULAR;
    sigproc::Buffer<float> m_values;
    sigproc::Buffer<float> m_re;
    sigproc::Buffer<float> m_im;
};
