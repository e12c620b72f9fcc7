#pragma once

#include "DspTypes.h"
#include "Memory.h"

// Look-ahead AGC with a fast and a slow gain and preset speeds, in place.
// The gain applied to each delayed sample is the smaller of the two gains,
// both driven by the newest input's level against the static curve (a
// threshold and a slope). A gain falls at its attack rate, and rises at its
// decay rate (in linear and logarithmic terms, whichever is slower) only
// after its hang time. Mode 0 applies the fixed gain, smoothed. Levels in dB
// of full scale (1.0), times in ms. Not locked.
class cppAgc
{
public:
    // 0 off, 1 long, 2 slow, 3 medium, 4 fast, 5 user.
    enum AGCMODE : int { Off = 0, Long = 1, Slow = 2, Medium = 3, Fast = 4, User = 5 };
    static constexpr int bufferLength = 16384; // a block may hold this minus the delay

    cppAgc();

    // A preset mode sets attack, decay and hang times; any other value is
    // only stored (the AGC then runs with the coefficients it has).
    void setMode(AGCMODE mode);
    AGCMODE mode() const { return m_mode; }
    // ms, above 0.
    void setAttack(double ms);
    void setDecay(double ms);
    void setHangTime(double ms);
    // The user preset; applied at once in mode 5.
    void setAttackUser(double ms);
    void setDecayUser(double ms);
    void setHangTimeUser(double ms);
    void setMaxGain(double dB);
    void setMinGain(double dB);
    void setFixedGain(double dB);
    void setTreshold(double dB) { m_threshold = dB; }
    void setSlope(double slope) { m_slope = slope; }
    void setHangThreshold(double value) { m_hangThreshold = value; }
    void setHangThresholdUser(double value) { m_hangThresholdUser = value; }
    // Hz, above 0; empties the line and re-derives the coefficients.
    void setSampleRate(double rate);
    void clear();
    void reset();
    // Both gains back to unity.
    void resetNowGain();

    // The static curve's output for an input level, without its 0 dB offset.
    double getOutGain(double dB) const;
    static double toDb(double x);
    static double fromDb(double x);

    double sampleRate() const { return m_sampleRate; }
    double attack() const { return m_attack; }
    double decay() const { return m_decay; }
    double hangTime() const { return m_hangTime * 1000.0; }
    double attackUser() const { return m_attackUser; }
    double decayUser() const { return m_decayUser; }
    double hangTimeUser() const { return m_hangTimeUser; }
    double maxGain() const { return toDb(m_maxGain); }
    double minGain() const { return toDb(m_minGain); }
    double fixedGain() const { return toDb(m_fixedGain); }
    double treshold() const { return m_threshold; }
    double slope() const { return m_slope; }
    int delayLength() const { return m_delayLen; }
    double attackCoef() const { return m_attackCoef; }
    double decayCoef() const { return m_decayCoef; }
    double fastGain() const { return m_fastGain; }
    double slowGain() const { return m_slowGain; }

    // Always true. count is limited to bufferLength - delayLength().
    bool process(COMPLEX* samples, unsigned count);

private:
    void derive();

    AGCMODE m_mode = Off;
    double m_sampleRate = 39062.5;
    double m_attack = 2.5;
    double m_decay = 750.0;
    double m_attackCoef = 0.0, m_attackRest = 1.0;
    double m_decayCoef = 0.0, m_decayRest = 1.0;
    double m_slowAttackCoef = 0.0, m_slowAttackRest = 1.0;
    double m_slowDecayCoef = 0.0, m_slowDecayRest = 1.0;
    double m_hangTime = 0.75;      // s
    double m_slowHangTime = 0.075; // s
    int m_hangCount = 0;
    int m_slowHangCount = 0;
    double m_maxGain = 1e6;
    double m_minGain = 0.1;
    double m_fixedGain = 1.0;
    double m_fastGain = 1.0;
    double m_slowGain = 1.0;
    double m_fixedState = 1.0;
    int m_delayLen = 0;
    sigproc::Buffer<COMPLEX> m_buffer;
    sigproc::Buffer<double> m_magnitudes;
    sigproc::Buffer<double> m_gains;
    double m_attackUser = 1.0;
    double m_decayUser = 500.0;
    double m_hangTimeUser = 500.0;
    double m_threshold = -120.0;
    double m_slope = 0.1;
    double m_hangThreshold = 0.0;
    double m_hangThresholdUser = 0.0;
};
