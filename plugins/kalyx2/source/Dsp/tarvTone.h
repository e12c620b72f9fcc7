#pragma once

#include "DspTypes.h"
#include "MathConstants.h"

namespace zq {
namespace Kalyx2 {

// The two-tone (or one-tone) transmit test generator. While enabled it
// fills a block with 0.5 exp(j phase1) + 0.5 exp(j phase2), or with
// exp(j phase1) alone when the second tone is off; both tones lie at
// positive frequencies (the engine mirrors them for LSB). The phases run
// from construction on (kept within one turn). Not locked: the owner serialises.
class tarvTone
{
public:
    tarvTone() = default;

    void setEnable(bool state) { m_enable = state; }
    bool enable() const { return m_enable; }
    void setEnableTone2(bool state) { m_enableTone2 = state; }
    bool enableTone2() const { return m_enableTone2; }
    // Hz at the generator's rate of 39062.5 Hz.
    void setFreq1(double hz) { m_step1 = hz * sigproc::twoPi / m_sampleRate; }
    void setFreq2(double hz) { m_step2 = hz * sigproc::twoPi / m_sampleRate; }
    // Overwrites count samples while enabled; nothing otherwise.
    void process(COMPLEX* samples, unsigned count);

    double step1() const { return m_step1; }
    double step2() const { return m_step2; }

private:
    bool m_enable = false;
    bool m_enableTone2 = true;
    double m_phase1 = 0.0; // radians
    double m_phase2 = 0.0;
    double m_step1 = sigproc::twoPi * 1000.0 / 39062.5; // radians per sample
    double m_step2 = sigproc::twoPi * 1100.0 / 39062.5;
    double m_sampleRate = 39062.5;
};

} // namespace Kalyx2
} // namespace zq
