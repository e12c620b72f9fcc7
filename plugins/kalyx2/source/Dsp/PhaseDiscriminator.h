#pragma once

#include <complex>
#include <vector>

// FM discriminator: the phase step from each complex sample to the next,
// scaled so that a frequency offset of maxFreqDev gives 1.0. The first
// output after construction is 0. The arctangent is a single-precision
// rational approximation (error below 0.005 rad).
class PhaseDiscriminator
{
public:
    // maxFreqDev: the full-scale deviation as a fraction of the sample rate.
    explicit PhaseDiscriminator(double maxFreqDev);

    // out is resized to in.size().
    void process(const std::vector<std::complex<float>>& in, std::vector<double>& out);

    double scale() const { return m_scale; }

private:
    double m_scale;
    std::complex<float> m_prev{0.0f, 0.0f};
};
