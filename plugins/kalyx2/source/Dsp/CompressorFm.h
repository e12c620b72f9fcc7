#pragma once

#include "DspTypes.h"

// Feed-forward compressor for demodulated FM audio: the larger of |re| and
// |im| of each sample is taken as its level in dB, a static curve (hard knee,
// or a soft knee drawn as a quadratic Bezier curve) gives the wanted output
// level, and the make-up gain brings a 0 dB input back to 0 dB. The gain
// follows its target with the attack time when it has to fall and with the
// decay time when it may rise. Disabled at construction. Not locked.
class CompressorFm
{
public:
    enum Knee : int { Hard = 0, Soft = 1 };

    CompressorFm() = default;

    void setEnable(bool state) { m_enable = state; }
    bool enable() const { return m_enable; }
    // rate: Hz, above 0 (others are ignored). Resets the gain to 1 and
    // re-times attack and decay.
    void setSampleRate(double rate);
    // ms: 0.1 .. 5 (clamped).
    void setAttack(double ms);
    // ms: 10 .. 3000 (clamped).
    void setDecay(double ms);
    // Below 0 counts as hard, 2 and above as soft.
    void setKnee(int knee);
    // dB: 1 .. 40 (clamped); half the width of the soft knee.
    void setKneeSize(double dB);
    // ratio: 1 .. 15 (clamped).
    void setCompress(double ratio);
    // dB: -80 .. 0 (clamped).
    void setThreshold(double dB);
    // Gain back to 1.
    void reset() { m_gain = 1.0; }
    // Compresses count samples in place; nothing while disabled.
    void process(COMPLEX* block, unsigned count);

    double sampleRate() const { return m_sampleRate; }
    double attack() const { return m_attack; }
    double decay() const { return m_decay; }
    double gain() const { return m_gain; }
    double ratio() const { return m_ratio; }
    double threshold() const { return m_threshold; }
    Knee knee() const { return m_knee; }
    double kneeSize() const { return m_kneeSize; }
    double attackCoef() const { return m_attackCoef; }
    double decayCoef() const { return m_decayCoef; }
    double makeup() const { return m_makeup; }
    double kneeStart() const { return m_kneeStart; }
    double kneeEnd() const { return m_kneeEnd; }
    double kneeStartOut() const { return m_kneeStartOut; }
    double kneeMidOut() const { return m_kneeMidOut; }
    double kneeEndOut() const { return m_kneeEndOut; }

    // The static curve: output level in dB for an input level in dB.
    double curve(double levelDb) const;

private:
    double hardCurve(double levelDb) const;
    void updateKnee();

    bool m_enable = false;
    double m_sampleRate = 48000.0;
    double m_attack = 10.0;
    double m_decay = 20.0;
    double m_gain = 1.0;
    double m_ratio = 3.0;
    double m_threshold = -60.0;
    Knee m_knee = Hard;
    double m_kneeSize = 10.0;
    double m_attackCoef = 0.002081164700700744;
    double m_attackPole = 0.9979188352992993;
    double m_decayCoef = 0.0010411243202754772;
    double m_decayPole = 0.9989588756797245;
    double m_invRatio = 1.0 / 3.0;
    double m_makeup = 40.0;
    double m_kneeStart = -70.0;
    double m_kneeEnd = -50.0;
    double m_kneeStartOut = -70.0;
    double m_kneeMidOut = -60.0;
    double m_kneeEndOut = -56.666666666666664;
};
