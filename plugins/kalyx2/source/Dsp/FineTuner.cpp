/*
 * Builds one table of unit phasors in the constructor, then multiplies each incoming sample by the
 * next entry, carrying the table position between calls.
 */
#include "FineTuner.h"

#include "MathConstants.h"

#include <cmath>

FineTuner::FineTuner(unsigned tableSize, int freqShift) : m_table(tableSize == 0 ? 1 : tableSize)
{
    const int n = static_cast<int>(m_table.size());
    for (int i = 0; i < n; ++i) {
        // The product is widened so that it cannot overflow int. A negative shift leaves a
        // negative remainder, which turns the tone the other way: shift -3 at i = 30 of 64 gives
        // -90 % 64 = -26.
        const double phi = sigproc::twoPi * static_cast<double>((static_cast<long long>(i) * freqShift) % n) / n;
        m_table[i] = std::complex<float>(static_cast<float>(std::cos(phi)), static_cast<float>(std::sin(phi)));
    }
}

void FineTuner::process(const std::vector<std::complex<float>>& in, std::vector<std::complex<float>>& out)
{
    out.resize(in.size());
    const unsigned n = static_cast<unsigned>(m_table.size());
    unsigned index = m_index;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::complex<float> a = in[i];
        const std::complex<float> b = m_table[index];
        out[i] = std::complex<float>(a.real() * b.real() - a.imag() * b.imag(),
                                     a.real() * b.imag() + a.imag() * b.real());
        if (++index == n)
            index = 0;
    }
    m_index = index;
}
