#pragma once

#include <vector>

// Phase-locked loop on the 19 kHz stereo pilot of an FM multiplex. For each
// input sample it puts out the regenerated double-frequency carrier
// sin(2 phase), phase-locked to the pilot. The pilot counts as locked once
// its in-phase amplitude (twice the phasor's in-phase value) stayed above
// minSignal for lockDelay = int(20 / bandwidth) samples; one block with a
// weaker pilot drops the lock at once.
class PilotPhaseLock
{
public:
    // freq, bandwidth: fractions of the sample rate; minSignal: the pilot
    // amplitude needed for lock (the baseband's full scale is 1.0).
    PilotPhaseLock(double freq, double bandwidth, double minSignal);

    // out is resized to in.size().
    void process(const std::vector<double>& in, std::vector<double>& out);

    bool locked() const { return m_lockCount >= m_lockDelay; }
    int lockDelay() const { return m_lockDelay; }
    int lockCount() const { return m_lockCount; }
    // radians per sample
    double freq() const { return m_freq; }
    double minPhasorI() const { return m_minPhasorI; }

private:
    double m_minFreq;
    double m_maxFreq;
    double m_phasorB0;
    double m_phasorA1;
    double m_phasorA2;
    double m_I1 = 0.0, m_I2 = 0.0;
    double m_Q1 = 0.0, m_Q2 = 0.0;
    double m_loopK1;
    double m_loopK2;
    double m_prevErr = 0.0;
    double m_freq;
    double m_phase = 0.0;
    double m_minSignal;
    double m_minPhasorI = 0.0;
    int m_lockDelay;
    int m_lockCount = 0;
};
