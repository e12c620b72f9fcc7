#pragma once

#include "DspTypes.h"
#include "Ks_Clipper.h"
#include "Ks_Limiter.h"

#include <QVector>

// Sums the stereo audio blocks of all receivers (re left, im right, at
// 39062.5 Hz) into one block, applies the master volume with a 50 ms ramp
// and the master mute, then limits (10 ms attack, 100 ms release, 100 ms
// hang, limit 1.0) and hard-clips the sum at +-1. Not locked: the owner
// serialises the setters and process.
class tarvMixerKalyx2
{
public:
    static constexpr unsigned rampLength = 4096; // longest block of one pass

    tarvMixerKalyx2();

    // Linear master gain (0 is silence).
    void setVolume(double gain) { m_volume = static_cast<float>(gain); }
    void setMute(bool state) { m_mute = state; }

    // Mixes the first count samples of each of the n vectors into out
    // (count samples). A shared vector is detached first, so the caller's
    // copies stay untouched; a shorter vector contributes what it holds.
    void process(QVector<COMPLEX>* inputs, COMPLEX* out, unsigned count, unsigned n);
    // The same with n plain arrays of at least count samples.
    void process(COMPLEX** inputs, COMPLEX* out, unsigned count, unsigned n);

    float volume() const { return m_volume; }
    bool mute() const { return m_mute; }
    float currentGain() const { return m_currentGain; }
    const Kestrova::CppDsp::Ks_Limiter<double>& limiter() const { return m_limiter; }

private:
    template <typename Input>
    void run(Input input, COMPLEX* out, unsigned count, unsigned n);
    void fillRamp(float value);
    static bool equalGain(float a, float b);

    bool m_mute = false;
    float m_volume = 0.0f;
    float m_currentGain = 1.0f;
    float m_rampCoefficient;
    float m_rampComplement;
    QVector<COMPLEX> m_ramp;
    Kestrova::CppDsp::Ks_Limiter<double> m_limiter;
    Kestrova::CppDsp::Ks_Clipper<double> m_clipper;
};
