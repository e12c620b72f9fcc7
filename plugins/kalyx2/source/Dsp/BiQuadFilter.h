#pragma once

#include "DspTypes.h"

// One second-order section (transposed direct form II) with seven designs,
// the same real coefficients on the real and the imaginary part. Peak and
// shelf designs carry an output gain of 10^(-G/20), so that the peak or the
// shelf stays at unity and the rest of the band lies G dB lower. Disabled at
// construction; enabled before any init it outputs zeros. Not locked.
class BiQuadFilter
{
public:
    enum Type : int {
        LowPass = 0,
        HighPass = 1,
        BandPass = 2, // 0 dB at the centre
        Notch = 3,
        Peak = 4,
        LowShelf = 5,
        HighShelf = 6
    };

    BiQuadFilter() = default;

    // frequency: cycles per sample, 0 .. 0.499 (clamped); quality: below 0.1
    // counts as 0.1 (the shelves do not use it); gainDb: peak or shelf gain.
    // An unknown type keeps the coefficients (with a warning). Keeps z1, z2.
    void init(Type type, double frequency, double quality, double gainDb);
    // Filters in place, then multiplies by 10^(gainDb/20) times the output
    // gain unless the output gain is 1. True while disabled (samples
    // unchanged); false, with a warning, for a null buffer or count below 1.
    bool process(COMPLEX* samples, int count, double gainDb);
    // The same; the output gain is applied only when applyGain is true.
    bool process(COMPLEX* samples, int count, bool applyGain);
    // Filters one sample in place.
    void filtering(COMPLEX& sample);
    // Runs count samples in place through the enabled ones of `sections`
    // in turn, as process(samples, count, false) on each would, but in one
    // pass: every sample goes through all of them before the next, with the
    // same arithmetic in each. Nothing for a null buffer or count below 1.
    static void cascade(BiQuadFilter* const* sections, int number, COMPLEX* samples, int count);
    // Two cascades of the same design side by side: a through `first`, b
    // through `second`, each with the arithmetic of cascade(), both in one
    // pass. When the two differ in a coefficient or a switch, each runs on
    // its own.
    static void cascadePair(BiQuadFilter* const* first, BiQuadFilter* const* second, int number, COMPLEX* a,
                            COMPLEX* b, int count);
    void clear();

    void setEnable(bool state) { m_enabled = state; }
    bool enable() const { return m_enabled; }

    double outputGain() const { return m_outputGain; }
    double b0() const { return m_b0; }
    double b1() const { return m_b1; }
    double b2() const { return m_b2; }
    double a1() const { return m_a1; }
    double a2() const { return m_a2; }
    COMPLEX lastOutput() const { return m_lastOutput; }

private:
    void run(COMPLEX* samples, int count);
    bool outputGainIsOne() const;

    double m_outputGain = 0.0;
    double m_b0 = 0.0, m_b1 = 0.0, m_b2 = 0.0;
    double m_a1 = 0.0, m_a2 = 0.0;
    COMPLEX m_z1{0.0, 0.0};
    COMPLEX m_z2{0.0, 0.0};
    COMPLEX m_lastOutput{0.0, 0.0};
    bool m_enabled = false;
};
