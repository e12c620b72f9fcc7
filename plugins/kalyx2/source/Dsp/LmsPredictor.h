#pragma once

#include "DspTypes.h"
#include "Memory.h"

// The adaptive linear predictor that noise reduction and the automatic notch
// share: a leaky normalised complex LMS filter of `taps` weights that predicts
// each new sample x from the samples `delay` .. `delay` + `taps` - 1 steps
// older than x:
//   y = sum conj(w[k]) * r[k],  e = x - y,
//   w[k] = (1 - rate * leak) * w[k] + rate / P * conj(e) * r[k],
// with P the power of the regressor r. History and weights carry across
// blocks. Not locked: the owner serialises the setters and the runs.
class LmsPredictor
{
public:
    static constexpr int ringLength = 1024; // history; delay + taps never exceed it
    static constexpr int maxDelay = 512;
    static constexpr int maxTaps = 512;

    // What replaces each sample.
    enum class Output { Prediction, Error };

    LmsPredictor();
    LmsPredictor(const LmsPredictor&) = delete;
    LmsPredictor& operator=(const LmsPredictor&) = delete;

    // Runs count samples in place; each becomes its prediction y (with the
    // step rate / (P + 1e-10)) or its prediction error e (with the step
    // rate / max(P, 1e-10)).
    void run(COMPLEX* samples, int count, Output output);
    // Zero weights and history; the ring position stays.
    void clear();
    // delay: 0 .. 512 (clamped); ring position to 0 and clear.
    void setDelay(int delay);
    // taps: 0 .. 512 (clamped); ring position to 0 and clear.
    void setTaps(int taps);
    // rate: 0 .. 1 (clamped).
    void setRate(double rate);
    // leak: 0 .. 1 (clamped).
    void setLeak(double leak);

    int delay() const { return m_delay; }
    int taps() const { return m_taps; }
    double rate() const { return m_rate; }
    double leak() const { return m_leak; }

private:
    int m_index = 0;
    // The history is written twice, at i and i + ringLength, so that every
    // regressor is one contiguous run of the array.
    sigproc::Buffer<COMPLEX> m_ring;
    sigproc::Buffer<COMPLEX> m_weights;
    int m_delay = 64;
    double m_rate = 0.0007;
    double m_leak = 1e-05;
    int m_taps = 60;
};
