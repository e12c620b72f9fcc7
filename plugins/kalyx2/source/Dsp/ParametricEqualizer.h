#pragma once

#include "BiQuadFilter.h"
#include "DspTypes.h"

#include <QVector>

#include <memory>
#include <vector>

// The receive equalizer: 18 biquad sections at fixed frequencies from 31 Hz
// to 16 kHz, a low shelf, 16 peaks (quality 2) and a high shelf, each with
// the user's gain in dB. No level normalisation: a band's gain is its
// setting, the rest of the band stays at unity. Not locked.
class ParametricEqualizer
{
public:
    static constexpr int bands = 18;

    ParametricEqualizer();

    // Exactly 18 gains in dB (false, nothing changed, otherwise); the
    // sections are redesigned at once when enabled.
    bool init(const std::vector<int>& gainsDb);
    // Disabling redesigns every section flat, enabling with its gain.
    void setEnable(bool state);
    // Hz; redesigns when enabled.
    void setSampleRate(double rate);
    // Runs the block through the 18 sections in band order when enabled;
    // always true.
    bool process(COMPLEX* samples, int count);
    // a through `first` and b through `second` as process would, in one
    // pass when both are enabled with the same design (the receiver's two
    // channels share their gains).
    static void processPair(ParametricEqualizer& first, COMPLEX* a, ParametricEqualizer& second, COMPLEX* b,
                            int count);
    // Clears the history of every section.
    void clear();

    bool enable() const { return m_enabled; }
    double sampleRate() const { return m_sampleRate; }
    const std::vector<int>& gains() const { return m_gains; }
    double frequency(int band) const { return m_frequencies.value(band); }

private:
    void design(bool withGains);

    bool m_enabled = false;
    double m_sampleRate = 39062.5;
    std::vector<int> m_gains;
    QVector<double> m_frequencies;
    QVector<double> m_qualities;
    QVector<BiQuadFilter::Type> m_types;
    std::vector<std::unique_ptr<BiQuadFilter>> m_filters;
};
