#pragma once

#include "DspTypes.h"
#include "FastFirWFM.h"
#include "Memory.h"

// Binaural CW: spreads the CW audio between the ears. One band filter passes
// 0 Hz .. pitch and feeds the left channel (the real part), a second passes
// pitch .. 2 * pitch and feeds the right channel (the imaginary part), so a
// signal below the pitch is heard on one side, one above it on the other and
// one at the pitch in the middle; `swap` exchanges the sides. Only the real
// parts of the filtered copies are used. The filters' history carries across
// blocks; a pitch or tap change redesigns without clearing it, a rate change
// clears it. Not locked: the owner serialises the setters and process.
class SurrounfCW
{
public:
    static constexpr unsigned blockLength = 4096; // longer blocks run in passes

    SurrounfCW();
    SurrounfCW(const SurrounfCW&) = delete;
    SurrounfCW& operator=(const SurrounfCW&) = delete;

    void setEnable(bool state) { m_enabled = state; }
    bool enable() const { return m_enabled; }
    // hz: CW pitch, above 0 and below a quarter of the rate.
    void setPitch(double hz);
    // n: taps of both filters, 1 .. 8192 (clamped; the options offer 20 .. 200).
    void setTaps(int n);
    // rate: Hz, above 0 (others are ignored). Clears both filters.
    void setSampleRate(double rate);
    void setSwap(bool state) { m_swap = state; }
    bool swap() const { return m_swap; }
    void clear();
    double sampleRate() const { return m_sampleRate; }
    double pitch() const { return m_pitch; }
    int taps() const { return m_taps; }
    // Spreads count samples in place; nothing while disabled; a warning and
    // nothing for a null block or a count below 1.
    void process(COMPLEX* samples, int count);

private:
    void design();
    void pass(COMPLEX* samples, int count);

    bool m_enabled = false;
    double m_sampleRate = 39062.5;
    double m_pitch = 700.0;
    int m_taps = 140;
    bool m_swap = false;
    FastFirWFM m_lowerFilter;
    FastFirWFM m_upperFilter;
    sigproc::Buffer<COMPLEX> m_lowerBlock;
    sigproc::Buffer<COMPLEX> m_upperBlock;
};
