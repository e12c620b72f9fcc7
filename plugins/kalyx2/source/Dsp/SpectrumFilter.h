#pragma once

// Smoothing of one spectrum bin, in dB. Each new level moves the state
// towards it by a weight 1 - exp(-0.2 x), x being the level over -140 dB
// held within 0.25 .. 1: a bin near the -140 dB floor follows within a few
// lines, a strong bin over some twenty lines, and none ever freezes.
class SpectrumFilter
{
public:
    SpectrumFilter() = default;

    void reset() { m_state = -140.0f; }
    // 1 - exp(-0.2 x).
    float gain(float x) const;
    // Takes a level in dB and returns the new smoothed state.
    float process(float level);

    float state() const { return m_state; }
    float coefficient() const { return m_coefficient; }

private:
    float m_coefficient = 0.0f;
    float m_state = -140.0f;
};
