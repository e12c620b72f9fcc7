#pragma once

#include "Complex.h"
#include "Ks_Biquad.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace Kestrova {
namespace CppDsp {

// A chain of biquad bands, band 0 a low shelf, the last band a high shelf
// and every band between a peak, followed by an overall gain that moves to
// its target with a 50 ms time constant. Not locked.
template <typename T>
class Ks_Equalizer
{
public:
    struct Param
    {
        T frequency = T(0.1); // Hz
        T gain = 0;           // dB
        T quality = T(0.707);
    };

    Ks_Equalizer() : params(7), sections(7) {}

    void setEnable(bool state) { enabled = state; }
    bool enable() const { return enabled; }

    // dB, applied after the bands (no limit here).
    void setGain(T dB)
    {
        gainDb = dB;
        linearGain = std::pow(T(10), dB / T(20));
    }
    T gain() const { return gainDb; }
    T targetGain() const { return linearGain; }
    // The smoothed gain applied to the last sample.
    T appliedGain() const { return currentGain; }
    void resetGain() { currentGain = 1; }

    // Hz, above 0. Call init() to redesign.
    void setSampleRate(T rate) { sampleRate = rate; }
    T rate() const { return sampleRate; }

    // Number of bands; bands added start flat at (0.1 Hz, 0 dB, 0.707).
    void setBandCount(unsigned count)
    {
        params.resize(static_cast<int>(count));
        init();
    }
    unsigned bandCount() const { return static_cast<unsigned>(params.size()); }

    // frequency in Hz (20 .. sampleRate / 2), gain in dB (-15 .. 15),
    // quality 0.1 .. 50, each clamped; a band beyond the band count is
    // ignored. Redesigns every band.
    void setParam(unsigned band, T frequency, T gainDb_, T quality)
    {
        if (band >= bandCount())
            return;
        Param& p = params[static_cast<int>(band)];
        p.frequency = frequency > sampleRate / 2 ? sampleRate / 2 : (frequency < 20 ? T(20) : frequency);
        p.gain = std::clamp(gainDb_, T(-15), T(15));
        p.quality = std::clamp(quality, T(0.1), T(50));
        init();
    }
    Param param(unsigned band) const { return band < bandCount() ? params[static_cast<int>(band)] : Param{}; }

    // Designs every band from its parameters and derives the gain smoothing.
    void init()
    {
        const int n = params.size();
        while (sections.size() < n)
            sections.append(Ks_Biquad<T>());
        sections.resize(n);
        for (int i = 0; i < n; ++i) {
            const FilterType type = i == 0 ? LowShelf : (i == n - 1 ? HighShelf : Peak);
            sections[i].setParam(type, params[i].frequency / sampleRate, params[i].quality, params[i].gain);
        }
        retain = std::exp(T(-1000) / (sampleRate * T(50)));
        approach = 1 - retain;
    }

    void process(complex<T>* samples, unsigned count)
    {
        if (!enabled || samples == nullptr || count == 0)
            return;
        for (auto& section : sections)
            if (section.enabled)
                section.process(samples, count);
        T g = currentGain;
        for (unsigned i = 0; i < count; ++i) {
            g = g * retain + linearGain * approach;
            samples[i].re *= g;
            samples[i].im *= g;
        }
        currentGain = g;
    }

    void clear()
    {
        for (auto& section : sections)
            section.clear();
    }

    bool enabled = false;
    T gainDb = 0;
    T sampleRate = 48000;
    T linearGain = 1;
    T currentGain = 1;
    T approach = T(0.01);
    T retain = T(0.99);
    QVector<Param> params;
    QVector<Ks_Biquad<T>> sections;
};

} // namespace CppDsp
} // namespace Kestrova
