#pragma once

#include <complex>
#include <vector>

// Shifts a complex block in frequency by a whole number of table steps: the
// block is multiplied by a tone read from a table of N entries, entry i
// being exp(j 2 pi ((i * shift) mod N) / N). The table position runs on from
// block to block. A shift of 0 passes blocks unchanged.
class FineTuner
{
public:
    FineTuner(unsigned tableSize, int freqShift);

    // out is resized to in.size().
    void process(const std::vector<std::complex<float>>& in, std::vector<std::complex<float>>& out);

    const std::vector<std::complex<float>>& table() const { return m_table; }

private:
    std::vector<std::complex<float>> m_table;
    unsigned m_index = 0;
};
