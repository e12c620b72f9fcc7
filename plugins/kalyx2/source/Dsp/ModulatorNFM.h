#pragma once

#include "DspTypes.h"
#include "Memory.h"

#include <memory>

class tarvFastFir;
class tarvIirFilter;
class tarvEqualizer10;
class FastFirWFM;

// Narrow-band FM modulator. Per block: the band filter limits the audio to
// the NFM band, the pre-emphasis raises the highs (0 dB up to 850 Hz, rising
// to +12 dB at 9.1 .. 13.6 kHz, with the equalizer's overall level trim),
// an optional CTCSS tone is added under the voice (which then has its lows
// below 300 Hz removed and is halved with the tone), an optional burst tone
// replaces the voice while on, and the phase integrates the imaginary part:
// a modulating value of 1 deviates the carrier by `deviation` Hz. The
// output filter keeps +-deviation. Blocks of any length (in chunks of
// 4096). Not locked: the owner serialises.
class ModulatorNFM
{
public:
    static constexpr int maxBlock = 4096;

    ModulatorNFM();
    ~ModulatorNFM();
    ModulatorNFM(const ModulatorNFM&) = delete;
    ModulatorNFM& operator=(const ModulatorNFM&) = delete;

    // Hz, above 0; designs the CTCSS high pass and the output filter (the
    // phase step follows with the next setDiviation).
    void setSampleRate(double rate);
    // Hz, peak deviation for a modulating value of 1, 1 .. rate / 2 (clamped).
    void setDiviation(double hz);
    // Band of the modulating audio in cycles per sample (-0.5 .. 0.5,
    // symmetric about 0 for real audio); designs the band filter.
    void setBandwidth(double low, double high);
    // n: band filter length, 1 .. 16185 (clamped); designs.
    void setTaps(int n);
    void setEnableCTCSS(bool on) { m_ctcssEnable = on; }
    // Index into Kestrova::CTCSS, 0 .. 41 (clamped).
    void setToneCTCSS(int index);
    // Tone amplitude in per cent of full scale before the halving.
    void setLevelCTCSS(int percent) { m_ctcssLevel = percent * 0.01; }
    // Each change sets the burst share to 1; switching off silences the
    // tone, and the voice then returns as 1 - 0.98^k.
    void setBurstToneEnable(bool on);
    // Hz.
    void setBurstToneFreq(double hz);
    // Restarts the phases and every filter's history.
    void clear();
    // In place; true.
    bool process(COMPLEX* samples, unsigned count);

    // The first-order pre-emphasis 0.8604 (1 - z^-1) / (1 - 0.7208 z^-1),
    // kept as an alternative curve; the modulator's own pre-emphasis is the
    // equalizer.
    void preemphasis(COMPLEX* samples, int count);
    void filtering(COMPLEX& sample);

    double sampleRate() const { return m_sampleRate; }
    double deviation() const { return m_deviation; }
    double phaseStep() const { return m_phaseStep; }
    double low() const { return m_low; }
    double high() const { return m_high; }
    int taps() const { return m_taps; }
    bool ctcssEnable() const { return m_ctcssEnable; }
    int ctcssTone() const { return m_ctcssTone; }
    double ctcssLevel() const { return m_ctcssLevel; }
    bool burstEnable() const { return m_burstEnable; }
    double burstFreq() const { return m_burstFreq; }
    double burstMix() const { return m_burstMix; }

private:
    void chunk(COMPLEX* samples, int n);
    void designBand();

    double m_sampleRate = 39062.5;
    double m_deviation = 6250.0;
    double m_phaseStep;
    double m_phase = 0.0;
    int m_taps = 500;
    double m_low = -0.2176; // -8500 Hz at 39062.5 Hz
    double m_high = 0.2176;
    std::unique_ptr<tarvFastFir> m_bandFilter;
    std::unique_ptr<tarvIirFilter> m_highPass;
    std::unique_ptr<tarvEqualizer10> m_preEmphasis;
    std::unique_ptr<FastFirWFM> m_outputFilter;
    sigproc::Buffer<COMPLEX> m_ctcssBuffer;
    bool m_ctcssEnable = false;
    int m_ctcssTone = 0;
    double m_ctcssPhase = 0.0;
    bool m_burstEnable = false;
    double m_burstFreq = 1750.0;
    double m_burstPhase = 0.0;
    sigproc::Buffer<COMPLEX> m_burstBuffer;
    double m_burstMix = 0.0;
    double m_ctcssLevel = 0.15;
    COMPLEX m_emphasisState{0.0, 0.0};
};
