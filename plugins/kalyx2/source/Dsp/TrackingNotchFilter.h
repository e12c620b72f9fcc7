#pragma once

#include "DspTypes.h"
#include "Memory.h"

namespace kalyx2 {

// Removes one narrow band around a frequency from complex IQ blocks, in
// place: the block is shifted so that the notch lands on 0 Hz, 0 Hz is
// removed by a one-pole DC blocker whose pole follows from the notch width,
// and the block is shifted back. Both shift tones run on from block to block
// and advance alike, so the shift back undoes the shift down exactly. A
// frequency at or beyond half the sample rate passes blocks unchanged.
// Not locked: the owner serialises the setters and process.
class TrackingNotchFilter
{
public:
    static constexpr int maxBlock = 16384;

    TrackingNotchFilter();

    // Hz, above 0.
    void setSampleRate(double rate);
    // Hz relative to the stream's centre, negative below it.
    void setFrequency(double hz);
    // Full notch width in Hz; half of it is kept, limited to 10 .. 10000.
    void setWidth(double hz);
    void setEnable(bool state) { m_enabled = state; }

    double sampleRate() const { return m_sampleRate; }
    bool enable() const { return m_enabled; }
    double frequency() const { return m_frequency; }
    // The stored half width in Hz.
    double width() const { return m_width; }
    double pole() const { return m_pole; }
    double timeConstant() const { return m_timeConstant; }
    bool valid() const { return m_valid; }

    // Recomputes everything derived and clears the DC blocker (the tone
    // phases stay).
    void update();
    // Filters count (at most 16384) samples in place while enabled and valid.
    void process(COMPLEX* samples, int count);
    // a.process(samplesA, count) and b.process(samplesB, count), with the
    // same results; two running filters' blockers run side by side. The
    // blocks do not overlap.
    static void processPair(TrackingNotchFilter& a, COMPLEX* samplesA, TrackingNotchFilter& b, COMPLEX* samplesB,
                            int count);

private:
    static double step(double cyclesPerSample);

    // A shift tone's rotations between two exactly computed anchors (as
    // sigproc::tone makes them), kept from one block to the next since the
    // frequency changes only in update().
    static constexpr int anchorEvery = 32;
    struct Rotation
    {
        double step = 0.0; // radians per sample
        double re[anchorEvery] = {};
        double im[anchorEvery] = {};
    };
    static void makeRotation(Rotation& r, double cyclesPerSample);
    // The tone of sigproc::tone (magnitude 1) from a kept rotation.
    static void tone(COMPLEX* dst, int n, const Rotation& r, double& phase);
    // Multiplies n samples by the tone of r (made into `tone`).
    static void shift(COMPLEX* tone, const Rotation& r, double& phase, COMPLEX* samples, int n);
    template <int ways>
    static void block(TrackingNotchFilter* const* filters, COMPLEX* const* blocks, int n);

    double m_sampleRate = 39062.5;
    double m_width = 100.0;
    double m_frequency = 0.0;
    double m_downPhase = 0.0;
    double m_downFrequency = 0.0;
    sigproc::Buffer<COMPLEX> m_downTone;
    double m_pole = 0.0;
    double m_timeConstant = 0.0;
    COMPLEX m_previousInput{0.0, 0.0};
    COMPLEX m_previousOutput{0.0, 0.0};
    double m_upPhase = 0.0;
    double m_upFrequency = 0.0;
    sigproc::Buffer<COMPLEX> m_upTone;
    Rotation m_downRotation;
    Rotation m_upRotation;
    bool m_highPass = true;
    bool m_enabled = false;
    bool m_valid = false;
};

} // namespace kalyx2
