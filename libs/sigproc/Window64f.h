#pragma once

#include "Complex.h"

#include <vector>

// The symmetric four-term Blackman-Nuttall window, scaled so that its mean
// over many points is 1, for blocks of one size (at least 32 points).
class Window64f
{
public:
    // Builds the window for max(n, 32) points, unless n is the present size.
    void init(unsigned int n);
    // The first n values of v (which holds at least n) become the window of
    // n points.
    static void calc(std::vector<double>& v, unsigned int n);
    // In place, when count equals size().
    void process(Kestrova::complex<double>* samples, unsigned int count);
    void process(double* samples, unsigned int count);

    unsigned int size() const { return m_size; }
    const std::vector<double>& coefficients() const { return m_window; }

private:
    unsigned int m_size = 0;
    std::vector<double> m_window;
    std::vector<double> m_re;
    std::vector<double> m_im;
};
