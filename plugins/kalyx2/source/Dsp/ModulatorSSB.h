#pragma once

#include "DspTypes.h"

#include <memory>

class tarvFastFir;

// Sideband modulator: a complex band pass over real audio (the same value in
// both parts). A band above 0 Hz keeps the upper sideband, one below 0 Hz the
// lower sideband, one symmetric about 0 Hz both (DSB). Until the first
// setTaps or setBandwidth blocks pass unchanged. Not locked: the owner
// serialises.
class ModulatorSSB
{
public:
    ModulatorSSB();
    ~ModulatorSSB();
    ModulatorSSB(const ModulatorSSB&) = delete;
    ModulatorSSB& operator=(const ModulatorSSB&) = delete;

    // n: filter length, 1 .. 16185 (clamped); designs the filter.
    void setTaps(int n);
    // Band edges in cycles per sample (-0.5 .. 0.5, low below high); designs.
    void setBandwidth(double low, double high);
    void setBandwidth(double low, double high, unsigned taps);
    // Forgets the filter's history.
    void clear();
    // In place, any count; true.
    bool process(COMPLEX* samples, unsigned count);

    double low() const { return m_low; }
    double high() const { return m_high; }
    int taps() const { return m_taps; }
    bool designed() const;

private:
    void design();

    int m_taps = 1537;
    std::unique_ptr<tarvFastFir> m_filter;
    double m_low = 0.000256; // 10 Hz at 39062.5 Hz
    double m_high = 0.0768;  // 3000 Hz
};
