#pragma once

#include "DspTypes.h"

#include <vector>

namespace Dsp {

// The value of window `type` at point i of n, divided by the window's gain
// (the table's dB figure: a sine window by 10^(-3.93/20), a Hann window by
// 10^(-6/20) and so on; a rectangle is not divided). The triangle is built
// from both ends towards the middle, so for an even n both middle points
// are 1 (before the division).
double windowValue(int type, int i, int n);
// All n values of window `type` into `out` (resized to n).
void windowValues(int type, int n, std::vector<double>& out);

// A window of one length and type, multiplied into blocks of that length
// (float samples). init() with the present length keeps the present window,
// whatever the type; a length below 2 becomes 2.
class Window32
{
public:
    static constexpr int minimumLength = 2;

    void init(int length, int type);
    // In place; the length must be the window's (otherwise a warning, and
    // the samples stay as they are).
    void process(REAL32* samples, int length);
    void process(COMPLEX32* samples, int length);
    void free();

    int length() const { return m_length; }
    const std::vector<float>& values() const { return m_window; }

private:
    bool check(const void* samples, int length, const char* signature) const;

    int m_length = 0;
    std::vector<float> m_window;
    std::vector<float> m_re;
    std::vector<float> m_im;
};

// The same for complex double samples; a length below 32 becomes 32.
class Window64
{
public:
    static constexpr int minimumLength = 32;

    void init(int length, int type);
    void process(COMPLEX* samples, int length);
    void free();

    int length() const { return m_length; }
    const std::vector<double>& values() const { return m_window; }

private:
    int m_length = 0;
    std::vector<double> m_window;
    std::vector<double> m_re;
    std::vector<double> m_im;
};

} // namespace Dsp
