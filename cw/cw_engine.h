#pragma once

#include <complex>
#include <cstdint>
#include <gsl/span>

namespace zq {

// Iambic and straight-key keyer with a shaped sidetone generator. It has no
// thread and no lock of its own: the owner serialises every call. Timing is
// derived in a few integer steps, without buffers, so a setter never
// allocates and can run between two audio blocks of a real-time callback.
class cw_engine
{
public:
    enum Mode : int {
        ModeA = 0, // a paddle released during an element is forgotten
        ModeB = 1  // a paddle touched during an element is remembered
    };

    cw_engine();

    // Stored only; the caller tests it before process().
    void setEnable(bool state) { m_enable = state; }
    bool enable() const { return m_enable; }

    // Paddle contacts: first dash, then dot (swapped with reversed paddles).
    void setKey(bool dash, bool dot);
    // Straight key.
    void setKey(bool key);

    // Words per minute, 1 ... 60 (0 becomes 1).
    void setSpeed(unsigned wpm);
    // Dot and element pause in percent of a unit, 60 ... 200.
    void setDot(unsigned percent);
    void setPause(unsigned percent);
    // Dash in percent of a unit, 200 ... 500.
    void setDash(unsigned percent);
    // Rise and fall time in ms, 1 ... 25.
    void setRamp(double ms);
    // Tone in Hz, 200 ... 1500.
    void setPitch(double hz);
    void setIambic(bool state);
    void setReversePaddle(bool state);
    void setMode(Mode mode) { m_mode = mode; }
    // Sidetone level in dB, -60 ... 0.
    void setVolume(double db);
    // Sample rate of the blocks given to process(), Hz.
    void setSampleRate(double hz);

    unsigned speed() const { return m_speed; }
    unsigned dot() const { return m_dot; }
    unsigned dash() const { return m_dash; }
    unsigned pause() const { return m_pause; }
    double ramp() const { return m_ramp; }
    double pitch() const { return m_pitch; }
    bool iambic() const { return m_iambic; }
    bool reversePaddle() const { return m_reverse; }
    Mode mode() const { return m_mode; }
    double volume() const { return m_volumeDb; }
    double sampleRate() const { return m_sampleRate; }

    // True while the keyer holds the tone on (an element or the straight key).
    bool keyed() const;

    // Advances the keyer sample by sample and adds the tone to both parts of
    // every sample (the two channels of a stereo block).
    void process(gsl::span<std::complex<float>> block);

private:
    enum class State { Idle, Element, Gap };
    enum class Element { None, Dot, Dash };

    void derive();
    void startElement(Element element);
    Element nextElement() const;
    void stepKeyer();

    bool m_enable = true;
    double m_sampleRate = 48000.0;
    double m_pitch = 700.0;
    double m_ramp = 7.0;
    double m_volumeDb = 0.0;
    double m_gain = 1.0;
    unsigned m_speed = 30;
    unsigned m_dot = 100;
    unsigned m_dash = 300;
    unsigned m_pause = 100;
    bool m_iambic = true;
    bool m_reverse = false;
    Mode m_mode = ModeA;

    // Derived timing, in samples.
    std::uint32_t m_dotSamples = 0;
    std::uint32_t m_dashSamples = 0;
    std::uint32_t m_pauseSamples = 0;
    double m_rampStep = 0.0;  // envelope change per sample
    double m_phaseStep = 0.0; // tone phase per sample, radians

    // Inputs.
    bool m_dashPaddle = false;
    bool m_dotPaddle = false;
    bool m_straight = false;

    // Keyer.
    State m_state = State::Idle;
    Element m_element = Element::None;
    std::uint32_t m_remaining = 0;
    bool m_dotMemory = false;
    bool m_dashMemory = false;

    // Tone.
    double m_envelope = 0.0; // 0 ... 1 before shaping
    double m_phase = 0.0;
};

} // namespace zq
