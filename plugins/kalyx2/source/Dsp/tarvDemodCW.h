#pragma once

#include "DspTypes.h"
#include "Memory.h"

// Moves a block up in frequency by the CW pitch, so that a carrier at 0 Hz
// becomes an audible tone at the pitch. The tone's phase runs on from block
// to block, so the shifted signal has no seams. The result stays complex.
// Not locked: the owner serialises the setter and process.
class tarvDemodCW
{
public:
    static constexpr unsigned toneLength = 4096;

    tarvDemodCW();
    tarvDemodCW(const tarvDemodCW&) = delete;
    tarvDemodCW& operator=(const tarvDemodCW&) = delete;

    // f: shift in cycles per sample (pitch in Hz / rate), -1 .. 1; a
    // negative value is stored as 1 + f, so the stored value lies in [0, 1).
    void setToneFreq(double f);
    // Shifts count samples in place (any count).
    void process(COMPLEX* block, unsigned count);

    double toneFreq() const { return m_toneFreq; }
    double tonePhase() const { return m_tonePhase; }

private:
    double m_toneFreq = 0.0;
    double m_tonePhase = 0.0;
    sigproc::Buffer<COMPLEX> m_tone;
};
