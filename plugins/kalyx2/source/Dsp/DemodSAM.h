#pragma once

#include "DcBlock.h"
#include "DspTypes.h"
#include "FastFirWFM.h"

// Synchronous AM detector: a second-order phase-locked loop follows the
// carrier, the block is turned back by the loop's phase, and the in-phase
// component is the audio. Then the DC blocker removes the carrier and a
// 500-tap band filter limits the audio to +-fc. The audio is written into
// both parts of every sample (the band filter inverts its sign).
// The loop has a natural frequency of 15 Hz and critical damping after
// init(), so a carrier some tens of hertz off pulls in within a fraction of a
// second. Not locked: the owner serialises the setters and process.
class DemodSAM
{
public:
    DemodSAM();
    DemodSAM(const DemodSAM&) = delete;
    DemodSAM& operator=(const DemodSAM&) = delete;

    // sampleRate: Hz, above 0. Sets the loop gains and the frequency limits
    // and redesigns the audio filter; false, changing nothing, for any other
    // value. The loop's phase and frequency carry on.
    bool init(double sampleRate);
    // fc: audio cut-off in Hz (the larger band edge of the receive filter).
    void setFc(double fc);
    // Clears the DC blocker and the audio filter; the loop keeps its lock.
    void clear();
    // Demodulates count samples in place; false, with a warning, for a null
    // block or a count below 1.
    bool process(COMPLEX* block, int count);

    double sampleRate() const { return m_sampleRate; }
    double fc() const { return m_fc; }
    double alpha() const { return m_alpha; }
    double beta() const { return m_beta; }
    // The loop oscillator: phase in radians, frequency in radians per sample.
    double phase() const { return m_phase; }
    double freq() const { return m_freq; }

    // Four-quadrant arctangent of y / x in radians (-pi .. pi), a rational
    // approximation in single precision (error below 0.005 rad) shared by the
    // FM and synchronous AM detectors. 0 for x = y = 0.
    static float atan2Approx(float y, float x);

private:
    void design();

    double m_sampleRate = 39062.5;
    double m_phase = 0.0;
    double m_freq = 0.0;
    double m_minFreq = 0.0;
    double m_maxFreq = 0.0;
    double m_alpha = 0.0;
    double m_beta = 0.0;
    double m_fc = 3000.0;
    DcBlock m_dcBlock{0.995};
    FastFirWFM m_lowPass;
};
