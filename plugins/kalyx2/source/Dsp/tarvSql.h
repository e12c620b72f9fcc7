#pragma once

#include "DspTypes.h"

// Level squelch: mutes (zeroes) a block while the measured level lies more
// than 3 dB below the threshold. Off at construction. Not locked.
class tarvSql
{
public:
    tarvSql() = default;

    void setEnable(bool state) { m_enabled = state; }
    bool enable() const { return m_enabled; }
    // threshold: dB on the scale of the level passed to process.
    void setTreshold(double threshold) { m_threshold = threshold; }
    double treshold() const { return m_threshold; }
    // Zeroes the count samples when enabled and threshold > level + 3.
    // Always true.
    bool process(COMPLEX* samples, int count, double level);

private:
    bool m_enabled = false;
    double m_threshold = 0.01;
};
