#pragma once

#include "DspTypes.h"
#include "Kalman1D.h"

// Kalman smoothing of audio: the real and the imaginary parts each pass a
// scalar Kalman filter, then the block is lowered by 15 dB. Off at
// construction. Not locked.
class Nr2
{
public:
    Nr2();

    // Filters count samples in place; nothing while disabled.
    void process(COMPLEX* samples, int count);
    void setEnable(bool state) { m_enabled = state; }
    bool enable() const { return m_enabled; }
    // Keeps the filters' estimates.
    void clear() {}

private:
    bool m_enabled = false;
    Kalman1D m_re{0.08, 0.05, 1.0, 0.15};
    Kalman1D m_im{0.08, 0.05, 1.0, 0.15};
};
