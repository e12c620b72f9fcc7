#pragma once

#include <vector>

// Fourth-order Butterworth low-pass for real blocks (two pole pairs mapped
// by z = e^s), all-pole with unity gain at DC. State carries over.
class LowPassFilterIir
{
public:
    // cutoff: a fraction of the sample rate.
    explicit LowPassFilterIir(double cutoff);

    void process(const std::vector<double>& in, std::vector<double>& out);

    double b0() const { return m_b0; }

private:
    double m_b0, m_a1, m_a2, m_a3, m_a4;
    double m_y1 = 0.0, m_y2 = 0.0, m_y3 = 0.0, m_y4 = 0.0;
};
