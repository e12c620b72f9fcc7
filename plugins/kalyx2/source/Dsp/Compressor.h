#pragma once

#include "DspTypes.h"
#include "Memory.h"

// Static-curve compressor with a fixed soft knee of +-6 dB around the
// threshold, in place and without time constants: above the knee a level L
// becomes L / ratio + threshold - threshold / ratio, inside it a quadratic
// Bezier joins the two lines. The output is raised by the makeup gain that
// brings 0 dB back to 0 dB. Levels in dB of full scale. Not locked.
class Compressor
{
public:
    static constexpr int maxBlock = 4096;

    Compressor();

    void setEnable(bool state) { m_enable = state; }
    void setSampleRate(double rate) { m_sampleRate = rate; }
    void setAttack(double value) { m_attack = value; }
    void setDecay(double value) { m_decay = value; }
    // ratio: 1 .. 10 (clamped).
    void setCompress(double ratio);
    void setThreshold(double dB);
    // Recomputes the knee's control points.
    void initBezier();
    void clear() {}

    // The static curve (with the knee), dB in, dB out.
    double out(double dB) const;
    // The curve without the knee.
    double out2(double dB) const;
    // The gain for a linear magnitude x: 10^(out(20 log10 x) / 20) / x.
    double calcGain(double x) const;
    // The knee: position u (0 .. 1) of a level across it, and the curve there.
    double posX(double dB) const;
    double calcBezier(double u) const;

    bool enable() const { return m_enable; }
    double sampleRate() const { return m_sampleRate; }
    double attack() const { return m_attack; }
    double decay() const { return m_decay; }
    double compress() const { return m_ratio; }
    double threshold() const { return m_threshold; }
    // 10^(-out(0) / 20): the makeup factor.
    double makeupGain() const;

    // Processes count samples in place while enabled, in passes of 4096.
    void process(COMPLEX* samples, unsigned count);

private:
    void derive();

    bool m_enable = false;
    double m_attack = 0.01;
    double m_decay = 0.1;
    double m_threshold = -180.0;
    double m_ratio = 1.0;
    double m_sampleRate = 39062.5;
    double m_invRatio = 1.0;
    double m_thresholdOverRatio = -180.0;
    double m_kneeWidth = 6.0;
    double m_kneeStart = -186.0, m_kneeMid = -180.0, m_kneeEnd = -174.0;
    double m_kneeStartOut = -186.0, m_kneeMidOut = -180.0, m_kneeEndOut = -174.0;
    sigproc::Buffer<double> m_magnitudes;
};
