#pragma once

#include "DspTypes.h"
#include "Memory.h"
#include "Spectrum.h"
#include "Window.h"

#include <QList>

// A fixed-shape FFT equalizer of 36 bands mirrored around 0 Hz (18 below,
// 18 above, edges from 47 Hz to 20 kHz), set from 18 gains in dB for the
// positive bands; the negative band m takes the gain of positive band 17 - m.
// The bands' 200-tap responses are summed with their gains, windowed (Hann),
// transformed once, and every block is filtered by overlap-add in passes of
// 512 samples. The output is scaled by 10^(-S/240), S being the sum of the
// positive gains, which keeps a boosted curve's level in check. The filter
// passes the band sum with a gain of about -1 (the signal comes out
// inverted) and a delay of 99 samples. Not locked.
class tarvEqualizer10
{
public:
    static constexpr int bandCount = 36;
    static constexpr int tapCount = 200;
    static constexpr int blockLength = 4096; // longest block of one call
    static constexpr int passLength = 512;

    tarvEqualizer10();

    // Hz; designs the band responses and the combined filter. The
    // equalizer passes nothing useful before the first call.
    void setsampleRate(double rate);
    // At least 18 gains in dB for the positive bands from 0 Hz upwards
    // (false, nothing changed, for fewer); rebuilds the combined filter.
    bool init(QList<int>& gainsDb);
    void setEnable(bool state) { m_enabled = state; }
    // Forgets the history.
    void clear();
    // Filters count (at most 4096) samples in place; false, unchanged,
    // when disabled.
    bool process(COMPLEX* samples, unsigned count);

    bool enable() const { return m_enabled; }
    double sampleRate() const { return m_sampleRate; }
    double outputGain() const { return m_outputGain; }
    // Linear gain of band 0 .. 35.
    double bandGain(int band) const { return m_bandGains.value(band).re; }
    // Lower and upper edge of band 0 .. 35 in Hz.
    static int lowerEdge(int band);
    static int upperEdge(int band);

private:
    void rebuild();
    void pass(COMPLEX* samples, int m);

    bool m_enabled = false;
    double m_sampleRate = 39062.5;
    QList<COMPLEX> m_bandGains;
    sigproc::Buffer<COMPLEX> m_bandTaps[bandCount];
    sigproc::Buffer<COMPLEX> m_filterSpectrum;
    sigproc::Buffer<COMPLEX> m_work;
    sigproc::Buffer<COMPLEX> m_overlap;
    Window m_window;
    Spectrum m_spectrum;
    unsigned m_fftSize = 1024;
    double m_outputGain = 1.0;
};
