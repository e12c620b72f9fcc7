#pragma once

#include <vector>

// One-pole low-pass y = a y + (1 - a) x with a = exp(-1 / timeConstant),
// the de-emphasis of broadcast FM. State carries over from block to block.
class LowPassFilterRC
{
public:
    // timeConstant: in samples, above 0.
    explicit LowPassFilterRC(double timeConstant);

    void process(const std::vector<double>& in, std::vector<double>& out);
    void process_inplace(std::vector<double>& samples);

    double timeConstant() const { return m_timeConstant; }

private:
    double m_timeConstant;
    double m_y1 = 0.0;
};
