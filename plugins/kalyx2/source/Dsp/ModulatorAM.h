#pragma once

#include "DspTypes.h"

#include <memory>

class tarvFastFir;

// AM modulator (also for SAM): the audio is band limited, then carried on a
// carrier of 0.5: every sample becomes 0.5 * (1 + m * a) in both parts, with
// the modulation index m = 0.9. Until the first setTaps or setBandwidth the
// band filter passes the audio unchanged. Not locked: the owner serialises.
class ModulatorAM
{
public:
    ModulatorAM();
    ~ModulatorAM();
    ModulatorAM(const ModulatorAM&) = delete;
    ModulatorAM& operator=(const ModulatorAM&) = delete;

    // n: filter length, 1 .. 16185 (clamped); designs the filter.
    void setTaps(int n);
    // Band edges in cycles per sample (-0.5 .. 0.5, low below high); designs.
    void setBandwidth(double low, double high);
    // 0 .. 1 is the useful range.
    void setModulateIndex(double index) { m_modulationIndex = index; }
    void clear();
    // In place, any count; true.
    bool process(COMPLEX* samples, unsigned count);

    double modulationIndex() const { return m_modulationIndex; }
    double low() const { return m_low; }
    double high() const { return m_high; }
    int taps() const { return m_taps; }

private:
    void design();

    double m_modulationIndex = 0.9;
    int m_taps = 1537;
    double m_low = -0.0768; // -3000 Hz at 39062.5 Hz
    double m_high = 0.0768;
    std::unique_ptr<tarvFastFir> m_filter;
};
