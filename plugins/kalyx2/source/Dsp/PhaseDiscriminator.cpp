#include "PhaseDiscriminator.h"

#include "DemodSAM.h"
#include "MathConstants.h"

PhaseDiscriminator::PhaseDiscriminator(double maxFreqDev)
    : m_scale(1.0 / (sigproc::twoPi * maxFreqDev))
{
}

void PhaseDiscriminator::process(const std::vector<std::complex<float>>& in, std::vector<double>& out)
{
    out.resize(in.size());
    std::complex<float> prev = m_prev;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::complex<float> s = in[i];
        // s * conj(prev)
        const float re = s.real() * prev.real() + s.imag() * prev.imag();
        const float im = s.imag() * prev.real() - s.real() * prev.imag();
        out[i] = static_cast<double>(DemodSAM::atan2Approx(im, re)) * m_scale;
        prev = s;
    }
    m_prev = prev;
}
