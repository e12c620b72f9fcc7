#pragma once

#include "DspTypes.h"
#include "Memory.h"

// Impulse blanker for complex IQ blocks, in place, before any filtering.
// Both methods compare each sample's power with a slowly moving mean power
// (0.1 % per sample):
// - NB1 delays the signal by 2 samples and, when a sample's power exceeds
//   thresholdNb1 times the mean, zeroes 7 output samples: the 2 before the
//   impulse, the impulse and the 4 after it. No new trigger is tested while
//   it blanks.
// - NB2 replaces a sample whose power exceeds thresholdNb2 times the mean by
//   a running smoothed sample (a quarter of each new sample).
// With both on, NB2 works on NB1's output. Both use the powers of the block
// as it came in. Thresholds are given as amplitude ratios (init and setters
// alike) and kept as power ratios, their squares. State carries across
// blocks. Not locked: the owner serialises the setters and process.
class NoiseBlanker
{
public:
    static constexpr int delayLength = 8;
    static constexpr int powerLength = 4096; // longer blocks run in passes

    NoiseBlanker();
    NoiseBlanker(const NoiseBlanker&) = delete;
    NoiseBlanker& operator=(const NoiseBlanker&) = delete;

    // Switches both methods, sets both thresholds (amplitude ratios, above
    // 0) and restarts every state. Always true.
    bool init(bool nb1, bool nb2, double thresholdNb1, double thresholdNb2);
    void onNb1(bool state) { m_nb1 = state; }
    void onNb2(bool state) { m_nb2 = state; }
    // x: amplitude ratio above the mean level, 0.01 .. 20 in the options; the
    // blanker keeps x * x.
    void setThresholdNb1(double x);
    void setThresholdNb2(double x);
    // Empties the delay line only (two zero samples follow).
    void clear();
    // Blanks count samples in place; false for a null block or a count below
    // 1, true otherwise (also with both methods off: nothing changes).
    bool process(COMPLEX* samples, int count);
    // a.process(samplesA, count) and b.process(samplesB, count), with the
    // same results; two blankers with the same methods on run side by side.
    // The blocks do not overlap.
    static void processPair(NoiseBlanker& a, COMPLEX* samplesA, NoiseBlanker& b, COMPLEX* samplesB, int count);

    bool nb1() const { return m_nb1; }
    bool nb2() const { return m_nb2; }
    // The stored power ratios.
    double thresholdNb1() const { return m_thresholdNb1; }
    double thresholdNb2() const { return m_thresholdNb2; }
    double meanPower() const { return m_meanPower; }

private:
    template <int ways>
    static void passes(NoiseBlanker* const* blankers, COMPLEX* const* blocks, int count);

    double m_thresholdNb1 = 1.65;
    double m_thresholdNb2 = 2.48;
    double m_meanPower = 1.0;
    COMPLEX m_smoothed{0.0, 0.0};
    COMPLEX m_delayLine[delayLength] = {};
    int m_readIndex = 2;
    int m_writeIndex = 0;
    int m_blankCount = 0;
    bool m_nb1 = false;
    bool m_nb2 = false;
    sigproc::Buffer<double> m_power;
};
