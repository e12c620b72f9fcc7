#pragma once

#include "DspTypes.h"
#include "Memory.h"

#include <vector>

// Look-ahead AGC with a hang timer, in place. The signal is delayed by a
// line of 20 attack times; the gain follows the larger of the newest input
// and the next delayed sample, so it falls before a peak leaves the line.
// Above the threshold the level curve is flattened by the slope (at most
// 0.01); the gain aims at the curve's output relative to its 0 dB point,
// falls at the attack rate, and rises at the decay rate only after the hang
// time. The output fades in over 15 ms once the line has filled. Disabled,
// it applies the fixed gain, smoothed. Levels in dB of full scale (1.0),
// times in ms. Not locked.
class tarvAgc
{
public:
    static constexpr int maxBlock = 8192;
    static constexpr int maxDelay = 32768;

    tarvAgc();

    // ms; the look-ahead line becomes 0.02 * ms * rate samples (at most 32768)
    // and restarts empty.
    void setAttack(double ms);
    void setDecay(double ms);
    void setHangTime(double ms);
    void setTreshold(double dB);
    void setSlope(double slope) { m_slope = slope; }
    void setMaxGain(double dB);
    void setMinGain(double dB);
    void setFixedGain(double dB);
    void setEnable(bool state) { m_enable = state; }
    // Hz, above 0; re-derives every coefficient and restarts the line.
    void setSampleRate(double rate);
    // Empties the line and restarts the fade-in.
    void clear();

    double attack() const { return m_attack; }
    double decay() const { return m_decay; }
    double hangTime() const { return m_hangTime; }
    double treshold() const { return m_threshold; }
    double slope() const { return m_slope; }
    double maxGain() const { return m_maxGainDb; }
    double minGain() const { return m_minGainDb; }
    double fixedGain() const { return m_fixedGainDb; }
    bool enable() const { return m_enable; }
    double sampleRate() const { return m_sampleRate; }
    int delayLength() const { return m_delayLen; }
    double gain() const { return m_gain; }
    double kneeOut() const { return m_kneeOut; }

    // Processes count samples in place, in passes of 8192.
    void process(COMPLEX* samples, unsigned count);

private:
    void pass(COMPLEX* samples, int count);
    void restartLine();
    // 20 * log10(c), quickly and roughly, from the float's bits.
    static float fastDb(double c);
    // 10^(v / 20), quickly and roughly, from the double's bits.
    static double fastFromDb(double v);

    bool m_enable = false;
    double m_sampleRate = 44100.0;
    double m_attack = 1.5;
    double m_decay = 400.0;
    double m_hangTimeMs = 400.0;
    double m_hangTime = 0.4; // s
    double m_threshold = -120.0;
    double m_invThreshold = 1.0 / -120.0;
    double m_slope = 0.0;
    double m_kneeOut = -120.0;
    double m_maxGainDb = 0.0, m_minGainDb = -20.0, m_fixedGainDb = 0.0;
    double m_maxGain = 1.0, m_minGain = 0.1, m_fixedGain = 1.0;
    double m_attackCoef = 0.0, m_attackRest = 1.0;
    double m_decayCoef = 0.0, m_decayRest = 1.0;
    std::vector<COMPLEX> m_delayLine;
    int m_delayLen = 1;
    int m_readIndex = 0;
    int m_writeIndex = 0;
    double m_gain = 1.0;
    int m_hangCount = 0;
    int m_fadeCount = 0;
    double m_fade = 0.0;
    double m_fadeCoef = 0.0, m_fadeRest = 1.0;
    double m_fixedState = 1.0;
    sigproc::Buffer<double> m_magnitudes;      // of the block
    sigproc::Buffer<double> m_delayMagnitudes; // of the line before the block
};
