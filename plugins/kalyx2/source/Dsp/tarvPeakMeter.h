#pragma once

#include "DspTypes.h"

#include <utility>

// Peak level of a block in dB of full scale, limited to -100 .. 10 (a block
// of zeros reads -100). The last result stays readable through dBm().
class tarvPeakMeter
{
public:
    tarvPeakMeter() = default;

    // (level of the largest |re|, level of the largest |im|); keeps the larger
    // of the two. (0, 0), changing nothing, for a null block or count below 1.
    std::pair<double, double> processReal(const COMPLEX* samples, int count);
    // Level of the largest magnitude; keeps it. 0 for a null block or a
    // count below 1.
    double process(const COMPLEX* samples, int count);

    double dBm() const { return m_dBm; }

private:
    double m_dBm = -80.0;
};
