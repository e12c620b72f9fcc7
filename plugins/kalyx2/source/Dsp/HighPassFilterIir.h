#pragma once

#include <vector>

// Second-order Butterworth high-pass for real blocks (the poles mapped from
// the analog prototype by z = e^s), normalised to a gain of 1 at half the
// sample rate. State carries over from block to block.
class HighPassFilterIir
{
public:
    // cutoff: a fraction of the sample rate, 0 .. 0.5.
    explicit HighPassFilterIir(double cutoff);

    void process(const std::vector<double>& in, std::vector<double>& out);
    void process_inplace(std::vector<double>& samples);

    double b0() const { return m_b0; }
    double b1() const { return m_b1; }
    double b2() const { return m_b2; }
    double a1() const { return m_a1; }
    double a2() const { return m_a2; }

private:
    void run(const double* in, double* out, std::size_t n);

    double m_b0, m_b1, m_b2, m_a1, m_a2;
    double m_x1 = 0.0, m_x2 = 0.0, m_y1 = 0.0, m_y2 = 0.0;
};
