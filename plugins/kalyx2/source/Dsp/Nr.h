#pragma once

#include "DspTypes.h"
#include "LmsPredictor.h"

// Noise reduction by linear prediction (LmsPredictor): each sample is
// replaced by its prediction from samples `delay` and more steps older. What
// stays correlated over the delay (speech, tones) passes; uncorrelated noise
// does not. A slowly adapting gain (2 % per block) then brings each block's
// root-sum-square to half that of its input, aiming at most at 30 times the
// prediction. Every structural change restarts adaptation from zero weights.
// Not locked: the owner serialises the setters and process.
class Nr
{
public:
    Nr() = default;
    Nr(const Nr&) = delete;
    Nr& operator=(const Nr&) = delete;

    // Filters count samples in place; nothing while disabled or for a count
    // below 1.
    void process(COMPLEX* samples, int count);
    // Stores the switch and restarts (weights, history and gain 1).
    void setEnable(bool state);
    bool enable() const { return m_enabled; }
    // Zero weights and history; the ring position and the gain stay.
    void clear() { m_predictor.clear(); }
    // delay: samples, 0 .. 512 (clamped); restarts.
    void setDelay(int delay) { m_predictor.setDelay(delay); }
    // taps: 0 .. 512 (clamped); restarts. With 0 taps the output is silence.
    void setTaps(int taps) { m_predictor.setTaps(taps); }
    // rate: normalised adaptation step, 0 .. 1 (clamped).
    void setRate(double rate) { m_predictor.setRate(rate); }
    // leak: weight leakage, as a share of the rate per step, 0 .. 1 (clamped).
    void setLeak(double leak) { m_predictor.setLeak(leak); }

    int delay() const { return m_predictor.delay(); }
    int taps() const { return m_predictor.taps(); }
    double rate() const { return m_predictor.rate(); }
    double leak() const { return m_predictor.leak(); }
    double gain() const { return m_gain; }

    // a * b.
    static COMPLEX Cmul(const COMPLEX& a, const COMPLEX& b);
    // Root-sum-square of the block; 0 for a null block or a count below 1.
    static double calcRms(const COMPLEX* samples, int count);

private:
    LmsPredictor m_predictor;
    bool m_enabled = false;
    double m_gain = 1.0;
};
