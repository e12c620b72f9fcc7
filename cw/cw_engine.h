#pragma once

#include <complex>
#include <cstdint>
#include <gsl/span>
#include <memory>
#include <vector>

namespace zq {

// A sample-by-sample CW keyer for paddles (iambic type A or B, with dot and
// dash memory and reversible paddles, or straight mode) and a straight key,
// adding a shaped sidetone of amplitude 0.3 to an audio block. Elements are
// whole precomputed tone tables (element plus ramp, both ends shaped by the
// ramp table); the straight-key path computes a sine per sample and ramps
// its start and end. The volume glides to a new setting with a 30 ms time
// constant.
//
// The engine takes no lock: the owner serialises every call. The tables are
// rebuilt by each setter that changes them; an owner whose process() must
// never wait for an allocation builds them apart with tables::build() and
// swaps them in with apply().
class cw_engine
{
public:
    enum Mode : int {
        ModeA = 0, // type A: a dot touched in the first 25 ms of a dash is forgotten
        ModeB = 1  // type B: a paddle touched during an element is remembered
    };

    // The values the derived lengths and tables come from. Each setter
    // clamps, compares with the stored value (the float ones within a
    // relative 1e-5) and returns whether the value changed, i.e. whether the
    // tables must be rebuilt.
    struct settings
    {
        float sampleRate = 48000.0f; // Hz, 100 ... 1000000
        float pitch = 700.0f;        // Hz, 200 ... 1500
        float ramp = 7.0f;           // ms, 1 ... 25
        std::uint64_t speed = 30;    // wpm, 1 ... 60
        std::uint64_t dot = 100;     // % of a unit, 60 ... 200
        std::uint64_t dash = 300;    // % of a unit, 200 ... 500
        std::uint64_t pause = 100;   // gap after an element, % of a unit, 60 ... 200
        bool iambic = true;          // false: straight mode
        bool reversePaddle = false;  // swaps the paddles

        bool setSampleRate(double hz);
        bool setPitch(double hz);
        bool setRamp(double ms);
        bool setSpeed(unsigned long wpm);
        bool setDot(unsigned long percent);
        bool setDash(unsigned long percent);
        bool setPause(unsigned long percent);
        bool setIambic(bool on);
        bool setReversePaddle(bool on);
    };

    // Everything derived from the settings, lengths in samples.
    struct tables
    {
        std::uint64_t guard = 0;          // type-A guard, 25 ms
        std::uint64_t unit = 0;
        std::uint64_t dot = 0;
        std::uint64_t dash = 0;
        std::uint64_t pause = 0;
        float rampLength = 0.0f;          // real number of samples
        std::uint64_t dotToneLength = 0;  // dot plus ramp
        std::uint64_t dashToneLength = 0; // dash plus ramp
        std::uint64_t elementGap = 0;     // pause minus half a ramp
        float gainCoefficient = 0.0f;     // per sample, 30 ms time constant
        float phaseIncrement = 0.0f;      // radians per sample
        std::vector<float> dotTone;
        std::vector<float> dashTone;
        std::vector<float> rampTable;

        // Allocates the tables; call it where an allocation may wait.
        static tables build(const settings& s);
    };

    // Names of the ten states, for inspection.
    enum class State { Idle, Dash, DashPause, DashPauseDot, Dot, DotPause, DotPauseDash, KeyBegin, KeyProc, KeyEnd };

    // Idle, enabled, type A, 48000 Hz, everything derived.
    cw_engine();
    ~cw_engine();
    cw_engine(const cw_engine&) = delete;
    cw_engine& operator=(const cw_engine&) = delete;

    // Setting the flag changes no state by itself: disabled, the machine goes
    // idle at its next decision and new presses start nothing.
    void setEnable(bool state);
    bool enable() const;
    // Leaves the current state for idle.
    void reset();

    void setSampleRate(double hz);
    void setPitch(double hz);
    void setRamp(double ms);
    void setSpeed(unsigned long wpm);
    void setDot(unsigned long percent);
    void setDash(unsigned long percent);
    void setPause(unsigned long percent);
    void setIambic(bool on);
    void setReversePaddle(bool on);
    void setMode(Mode mode);
    // Decibels, -60 ... 0; the output glides to it.
    void setVolume(double db);

    // Settings and their tables built apart: both are taken over without an
    // allocation; the old tables are left in `built` for the caller to free.
    // The current state, its counter and the running phase stay.
    void apply(const settings& s, tables& built);

    // Paddle states (swapped with reverse paddle set).
    void setKey(bool dash, bool dot);
    // Straight-key state.
    void setKey(bool key);

    // Adds the sidetone to both parts of every element in place.
    void process(gsl::span<std::complex<float>> samples);

    const settings& current() const;
    const tables& derived() const;
    std::uint64_t speed() const { return current().speed; }
    std::uint64_t dot() const { return current().dot; }
    std::uint64_t dash() const { return current().dash; }
    std::uint64_t pause() const { return current().pause; }
    double ramp() const { return current().ramp; }
    double pitch() const { return current().pitch; }
    double sampleRate() const { return current().sampleRate; }
    bool iambic() const { return current().iambic; }
    bool reversePaddle() const { return current().reversePaddle; }
    Mode mode() const;
    double volume() const;
    float targetGain() const;
    float gain() const;
    State state() const;
    // True in the states that sound: the elements and the straight-key path.
    bool keyed() const;

private:
    struct impl;
    std::unique_ptr<impl> m_impl;
};

} // namespace zq
