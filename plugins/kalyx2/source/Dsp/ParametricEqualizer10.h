#pragma once

#include "DspTypes.h"
#include "Ks_Equalizer.h"

#include <QVector>

// The transmit equalizer: 10 bands (31 Hz to 1 kHz at construction) with
// settable frequency, gain and quality, and an overall gain that reaches its
// setting with a 50 ms time constant. Not locked.
class ParametricEqualizer10
{
public:
    static constexpr unsigned bands = 10;

    ParametricEqualizer10();

    // Resets the applied overall gain to unity on every change.
    void setEnable(bool state);
    // dB, -30 .. 30 (clamped).
    void setGain(double dB);
    // band 0 .. 9 (others ignored); dB truncated to an integer; Hz; quality.
    void setBandGain(unsigned band, double dB);
    void setBandFreq(unsigned band, double hz);
    void setBandQuality(unsigned band, double q);
    // Hz; redesigns and resets the applied overall gain.
    void setSampleRate(double rate);
    bool process(COMPLEX* samples, unsigned count);
    void clear();

    bool enable() const { return m_enabled; }
    double gain() const { return m_gain; }
    double sampleRate() const { return m_sampleRate; }
    int bandGain(unsigned band) const { return m_gains.value(static_cast<int>(band)); }
    double bandFreq(unsigned band) const { return m_frequencies.value(static_cast<int>(band)); }
    double bandQuality(unsigned band) const { return m_qualities.value(static_cast<int>(band)); }
    const Kestrova::CppDsp::Ks_Equalizer<double>& equalizer() const { return m_equalizer; }

private:
    void apply(unsigned band);

    bool m_enabled = false;
    double m_sampleRate = 39062.5;
    double m_gain = 0.0;
    QVector<int> m_gains;
    QVector<double> m_frequencies;
    QVector<double> m_qualities;
    Kestrova::CppDsp::Ks_Equalizer<double> m_equalizer;
};
