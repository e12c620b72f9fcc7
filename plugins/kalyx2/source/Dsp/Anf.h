#pragma once

#include "DspTypes.h"
#include "LmsPredictor.h"

// Automatic notch: the linear predictor of the noise reduction
// (LmsPredictor), but each sample is replaced by its prediction error.
// Steady tones, which the filter learns to predict, vanish; speech and noise,
// which do not stay correlated over the delay, pass. Every structural change
// restarts adaptation from zero weights.
// Not locked: the owner serialises the setters and process.
class Anf
{
public:
    Anf() = default;
    Anf(const Anf&) = delete;
    Anf& operator=(const Anf&) = delete;

    // Filters count samples in place; nothing while disabled or for a count
    // below 1.
    void process(COMPLEX* samples, int count);
    // Stores the switch and restarts (weights and history).
    void setEnable(bool state);
    bool enable() const { return m_enabled; }
    // Zero weights and history; the ring position stays.
    void clear() { m_predictor.clear(); }
    // delay: samples, 0 .. 512 (clamped); restarts.
    void setDelay(int delay) { m_predictor.setDelay(delay); }
    // taps: 0 .. 512 (clamped); restarts.
    void setTaps(int taps) { m_predictor.setTaps(taps); }
    // rate: normalised adaptation step, 0 .. 1 (clamped).
    void setRate(double rate) { m_predictor.setRate(rate); }
    // leak: weight leakage, as a share of the rate per step, 0 .. 1 (clamped).
    void setLeak(double leak) { m_predictor.setLeak(leak); }

    int delay() const { return m_predictor.delay(); }
    int taps() const { return m_predictor.taps(); }
    double rate() const { return m_predictor.rate(); }
    double leak() const { return m_predictor.leak(); }

    // a * b.
    static COMPLEX Cmul(const COMPLEX& a, const COMPLEX& b);

private:
    LmsPredictor m_predictor;
    bool m_enabled = false;
};
