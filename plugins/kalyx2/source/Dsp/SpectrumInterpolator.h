#pragma once

#include <vector>

// Resamples a line of values (a spectrum in dB) of one length onto another
// with four-point cubic (Lagrange) interpolation. dst[k] is the value at
// source position (k + 3) * srcCount / (dstCount + 3) - 2; positions before
// the line read zeros. Every result is collected first and copied at the end,
// so src and dst may overlap. Each call is independent of the previous ones.
class SpectrumInterpolator
{
public:
    SpectrumInterpolator();

    // Equal counts copy the line. No allocation while dstCount + 10 stays
    // within 65536. An empty source leaves dst unchanged.
    void process(float* src, unsigned int srcCount, float* dst, unsigned int dstCount);
    // The same for doubles: the values are rounded to single precision on
    // entry and the results widened back.
    void process(double* src, unsigned int srcCount, double* dst, unsigned int dstCount);

private:
    template <typename T>
    bool run(const T* src, unsigned int srcCount, unsigned int dstCount);

    double m_phase = 0.0;
    double m_inStep = 0.0;
    double m_outStep = 0.0;
    double m_srcLength = 1.0;
    std::vector<float> m_work;
    float m_history[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double m_coefficients[4] = {0.0, 0.0, 0.0, 0.0};
};
