#include "LowPassFilterRC.h"

#include <cmath>

LowPassFilterRC::LowPassFilterRC(double timeConstant) : m_timeConstant(timeConstant) {}

void LowPassFilterRC::process(const std::vector<double>& in, std::vector<double>& out)
{
    out = in;
    process_inplace(out);
}

void LowPassFilterRC::process_inplace(std::vector<double>& samples)
{
    const double a = std::exp(-1.0 / m_timeConstant);
    const double b = 1.0 - a;
    double y = m_y1;
    for (double& x : samples) {
        y = a * y + b * x;
        x = y;
    }
    m_y1 = y;
}
