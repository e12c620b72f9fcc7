/*
 * Turns paddle and straight-key states into a shaped tone added to audio, with one state object
 * for each stage of keying. setKey() hands a change to the current state, which stores it and may
 * remember it or start a tone. process() draws one sample at a time from the current state, and a
 * state picks its successor itself through go(). The states share the key flags, the enable flag,
 * the running phase and the tables in impl. New settings replace the tables while a state keeps
 * its counter, so counters are compared with the table of the moment.
 */
#include "cw_engine.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// 2 pi as the single-precision value the tone tables are built with.
constexpr float kTwoPi = 6.2831855f;
constexpr float kAmplitude = 0.3f;

// Equal within a relative 1e-5: |a - b| * 100000 <= min(|a|, |b|).
bool nearlyEqual(float a, float b)
{
    // The tolerance grows with the values: against 48000 a new 48000.4 counts as equal (40000 <=
    // 48000), 48000.5 does not. Zero equals only itself, so from 0 dB any other volume counts as a
    // change.
    return std::abs(a - b) * 100000.0f <= std::min(std::abs(a), std::abs(b));
}

// Clamps before comparing, so with pitch 1500 stored a request for 2000 returns false and costs no
// rebuild. A value found equal is not stored, so small steps are measured from the last stored one
// and add up until they count.
bool storeFloat(float& stored, double value, double low, double high)
{
    const float v = static_cast<float>(std::clamp(value, low, high));
    if (nearlyEqual(stored, v))
        return false;
    stored = v;
    return true;
}

// The lower limit also keeps a speed of 0 away from the division in tables::build(): it is stored
// as 1.
bool storeCount(std::uint64_t& stored, unsigned long value, unsigned long low, unsigned long high)
{
    const std::uint64_t v = std::clamp(value, low, high);
    if (v == stored)
        return false;
    stored = v;
    return true;
}

// Values not above zero give 0, because converting a negative double to an unsigned type is
// undefined.
std::uint64_t truncCount(double value)
{
    return value > 0.0 ? static_cast<std::uint64_t>(value) : 0;
}

} // namespace

// ---- settings -----------------------------------------------------------------------

bool cw_engine::settings::setSampleRate(double hz)
{
    return storeFloat(sampleRate, hz, 100.0, 1000000.0);
}

bool cw_engine::settings::setPitch(double hz)
{
    return storeFloat(pitch, hz, 200.0, 1500.0);
}

bool cw_engine::settings::setRamp(double ms)
{
    return storeFloat(ramp, ms, 1.0, 25.0);
}

bool cw_engine::settings::setSpeed(unsigned long wpm)
{
    return storeCount(speed, wpm, 1, 60);
}

bool cw_engine::settings::setDot(unsigned long percent)
{
    return storeCount(dot, percent, 60, 200);
}

bool cw_engine::settings::setDash(unsigned long percent)
{
    return storeCount(dash, percent, 200, 500);
}

bool cw_engine::settings::setPause(unsigned long percent)
{
    return storeCount(pause, percent, 60, 200);
}

bool cw_engine::settings::setIambic(bool on)
{
    if (on == iambic)
        return false;
    iambic = on;
    return true;
}

bool cw_engine::settings::setReversePaddle(bool on)
{
    if (on == reversePaddle)
        return false;
    reversePaddle = on;
    return true;
}

// ---- tables -------------------------------------------------------------------------

cw_engine::tables cw_engine::tables::build(const settings& s)
{
    tables t;
    const double fs = s.sampleRate;
    t.guard = truncCount(0.025 * fs);
    // With the default settings the unit is 0.04 s x 48000 = 1920 samples, the dot 1920, the dash
    // 5760, the pause 1920 and the guard 1200. The weights apply to the already truncated unit.
    t.unit = truncCount(1.2 / double(s.speed) * fs);
    t.dot = truncCount(double(t.unit) * 0.01 * double(s.dot));
    t.dash = truncCount(double(t.unit) * 0.01 * double(s.dash));
    t.pause = truncCount(double(s.pause) * double(t.unit) * 0.01);
    // At most half a dot, so that a dot's rise and fall do not overlap, but at least 2 samples, so
    // that the ramp table is not empty and the division by the length is defined. By default 7 ms
    // gives 336, below the 960 of half a dot.
    const double o = std::max(2.0, std::min(double(s.ramp) * 0.001 * fs, double(t.dot / 2)));
    t.rampLength = static_cast<float>(o);
    t.dotToneLength = truncCount(o + double(t.dot));
    t.dashToneLength = truncCount(o + double(t.dash));
    // The tone outlasts its element by a ramp, and half of that is taken back from the gap.
    // Defaults: dot tone 2256, dash tone 6096, gap 1920 - 168 = 1752.
    t.elementGap = truncCount(double(t.pause) - o / 2.0);

    const float delta = s.pitch * kTwoPi / s.sampleRate;
    // Each table starts at phase zero and does not use the running phase, which belongs to the
    // straight-key path.
    auto tone = [delta](std::vector<float>& table, std::uint64_t length) {
        table.resize(length);
        float phase = 0.0f;
        for (float& v : table) {
            v = kAmplitude * std::sin(phase);
            phase += delta;
        }
    };
    tone(t.dotTone, t.dotToneLength);
    tone(t.dashTone, t.dashToneLength);

    const float rampF = static_cast<float>(o);
    t.rampTable.resize(truncCount(o));
    // x climbs from -1 to just below 0, so the factor rises along half a bell curve from about
    // 0.0006 to nearly 1.
    for (std::size_t i = 0; i < t.rampTable.size(); ++i) {
        const float x = float(i) / rampF - 1.0f;
        t.rampTable[i] = std::exp(-(x * x) / 0.1352f);
    }
    auto shape = [&t](std::vector<float>& table) {
        const std::size_t n = table.size();
        for (std::size_t i = 0; i < t.rampTable.size() && i < n; ++i) {
            table[i] *= t.rampTable[i];
            // The fall is the rise mirrored, from the same table. In a table shorter than two
            // ramps the middle samples get both factors.
            table[n - 1 - i] *= t.rampTable[i];
        }
    };
    shape(t.dotTone);
    shape(t.dashTone);

    // At 48000 Hz this is exp(-1/1440), about 0.9993: after 1440 samples some 63% of a volume step
    // is done.
    t.gainCoefficient = static_cast<float>(std::exp(-1000.0 / (30.0 * fs)));
    t.phaseIncrement = delta;
    return t;
}

// ---- the implementation and its states ----------------------------------------------

struct cw_engine::impl
{
    struct state_t
    {
        explicit state_t(impl& owner) : o(owner) {}
        virtual ~state_t() = default;
        virtual void init() {}
        virtual void finit() {}
        virtual float sample() { return 0.0f; }
        // Only records the paddles. States that do not override this react when they next read the
        // flags, not at the call.
        virtual void setKey(bool dash, bool dot)
        {
            o.dashPaddle = dash;
            o.dotPaddle = dot;
        }
        virtual void setKey(bool key) { o.straightKey = key; }

        impl& o;
    };

    struct idle_state_t : state_t
    {
        using state_t::state_t;
        void setKey(bool dash, bool dot) override
        {
            // A repeated report of the same paddles starts nothing. So a paddle already held when
            // the engine is enabled again, or after reset(), stays silent until either paddle
            // changes.
            if (dash == o.dashPaddle && dot == o.dotPaddle)
                return;
            state_t::setKey(dash, dot);
            if (o.s.iambic) {
                if (!o.enable)
                    return;
                // When both paddles are down the dash comes first.
                if (o.dashPaddle)
                    o.go(&o.dashState);
                else if (o.dotPaddle)
                    o.go(&o.dotState);
                else if (o.straightKey)
                    o.go(&o.keyBegin);
            } else if ((o.dashPaddle || o.dotPaddle) && o.enable) {
                // In straight mode either paddle acts as a straight key and sounds for as long as
                // it is held.
                o.go(&o.keyBegin);
            }
        }
        void setKey(bool key) override
        {
            state_t::setKey(key);
            // Unlike the paddles, a repeated key-down is not filtered out here, so it can start a
            // tone after the engine was enabled again.
            if (key && o.enable)
                o.go(&o.keyBegin);
        }
    };

    // An element: plays its tone table, then its gap (with the opposite
    // element remembered, or not).
    struct element_state_t : state_t
    {
        element_state_t(impl& owner, bool dash) : state_t(owner), isDash(dash) {}
        void init() override
        {
            counter = 0;
            memory = false;
        }
        float sample() override
        {
            const std::vector<float>& table = isDash ? o.t.dashTone : o.t.dotTone;
            float v = 0.0f;
            // The table may have been replaced by a shorter one since the last sample; the element
            // then gives one silent sample and ends.
            if (counter < table.size())
                v = table[counter++];
            // The change comes with the last table sample, so the next call already counts as the
            // gap. The memory flag has to be read here, as the gap states do not see it.
            if (counter >= table.size())
                o.go(isDash ? (memory ? static_cast<state_t*>(&o.dashPauseDot) : &o.dashPause)
                            : (memory ? static_cast<state_t*>(&o.dotPauseDash) : &o.dotPause));
            return v;
        }
        void setKey(bool dash, bool dot) override
        {
            state_t::setKey(dash, dot);
            if (isDash) {
                // In type A a dot touched at sample 600 of a dash and let go again is lost, since
                // 600 is below the guard of 1200. If it is still held when the gap ends, the gap
                // rule plays it anyway.
                if (o.dotPaddle && (o.mode == ModeB || counter >= o.t.guard))
                    memory = true;
            } else if (o.dashPaddle) {
                // The guard does not apply to dots: a dash touched at any point of a dot is
                // remembered in both modes.
                memory = true;
            }
        }

        const bool isDash;
        std::size_t counter = 0;
        bool memory = false;
    };

    // The gap after an element; a touch of the opposite paddle is remembered.
    struct pause_state_t : state_t
    {
        pause_state_t(impl& owner, bool afterDash) : state_t(owner), afterDash(afterDash) {}
        void init() override
        {
            counter = 0;
            memory = false;
        }
        float sample() override
        {
            ++counter;
            // Counting before comparing makes a gap last at least one sample, even with an
            // elementGap of 0.
            if (counter >= o.t.elementGap)
                afterDash ? o.gapRuleAfterDash(memory) : o.gapRuleAfterDot(memory);
            return 0.0f;
        }
        void setKey(bool dash, bool dot) override
        {
            state_t::setKey(dash, dot);
            // Keeps a touch that is released before the gap ends, when the rule would otherwise
            // see only the paddles still held.
            if (afterDash ? o.dotPaddle : o.dashPaddle)
                memory = true;
        }

        const bool afterDash;
        std::uint64_t counter = 0;
        bool memory = false;
    };

    // The gap after an element with the opposite one remembered.
    struct pause_then_state_t : state_t
    {
        pause_then_state_t(impl& owner, bool thenDot) : state_t(owner), thenDot(thenDot) {}
        void init() override { counter = 0; }
        float sample() override
        {
            ++counter;
            if (counter >= o.t.elementGap) {
                // The remembered element is played whatever the paddles show by now, unless the
                // engine was disabled or switched to straight mode in the meantime.
                if (o.s.iambic && o.enable)
                    o.go(thenDot ? static_cast<state_t*>(&o.dotState) : &o.dashState);
                else
                    o.straightRule();
            }
            return 0.0f;
        }

        const bool thenDot;
        std::uint64_t counter = 0;
    };

    struct key_begin_state_t : state_t
    {
        using state_t::state_t;
        void init() override
        {
            counter = 0;
            // Starting at a zero crossing avoids a jump at the onset.
            o.phase = 0.0f;
        }
        float sample() override
        {
            float v = kAmplitude * std::sin(o.phase);
            // The key is not looked at during the rise, so even the shortest tap gets a full ramp.
            // By default that is 336 ramp samples, one here at full level, one in keyProc and 336
            // of fall: 674 samples, about 14 ms.
            if (counter < o.t.rampTable.size())
                v *= o.t.rampTable[counter++];
            else
                o.go(&o.keyProc);
            o.advancePhase();
            return v;
        }

        std::size_t counter = 0;
    };

    struct key_proc_state_t : state_t
    {
        using state_t::state_t;
        float sample() override
        {
            const float v = kAmplitude * std::sin(o.phase);
            o.advancePhase();
            // Disabling the engine ends the tone through the normal fall, just like releasing the
            // last key.
            if (!((o.dashPaddle || o.dotPaddle || o.straightKey) && o.enable))
                o.go(&o.keyEnd);
            return v;
        }
    };

    struct key_end_state_t : state_t
    {
        using state_t::state_t;
        void init() override { counter = 0; }
        float sample() override
        {
            const std::size_t n = o.t.rampTable.size();
            if (counter < n) {
                // Reads the ramp backwards and carries on with the running phase, so the wave
                // continues unbroken from keyProc. A key pressed now waits for endRule().
                const float v = kAmplitude * std::sin(o.phase) * o.t.rampTable[n - 1 - counter];
                ++counter;
                o.advancePhase();
                return v;
            }
            o.advancePhase();
            o.endRule();
            return 0.0f;
        }

        std::size_t counter = 0;
    };

    // Both gains start at 1, which matches the stored volume of 0 dB, so the first tone does not
    // fade in.
    impl()
    {
        t = tables::build(s);
        targetGain = 1.0f;
        gain = 1.0f;
    }

    void go(state_t* next)
    {
        // Going to the state already current is no restart: its counter runs on. An element
        // repeats only because a gap state lies between.
        if (next == current)
            return;
        current->finit();
        current = next;
        current->init();
    }

    void advancePhase()
    {
        // Wrapping keeps the float phase small and so precise. It loops because a step can span
        // several turns: 1500 Hz at a sample rate of 100 is 15 turns per sample.
        phase += t.phaseIncrement;
        while (phase >= kTwoPi)
            phase -= kTwoPi;
        while (phase < 0.0f)
            phase += kTwoPi;
    }

    // Also the way out for an element cut off from iambic keying: a paddle still held goes on as a
    // steady tone.
    void straightRule()
    {
        if ((dashPaddle || dotPaddle || straightKey) && enable)
            go(&keyBegin);
        else
            go(&idle);
    }

    // The opposite element comes first, so holding both paddles alternates dashes and dots. A
    // paddle in turn goes before the straight key.
    void gapRuleAfterDash(bool memory)
    {
        if (!(s.iambic && enable)) {
            straightRule();
        } else if (dotPaddle || memory) {
            go(&dotState);
        } else if (dashPaddle) {
            go(&dashState);
        } else if (straightKey) {
            go(&keyBegin);
        } else {
            go(&idle);
        }
    }

    void gapRuleAfterDot(bool memory)
    {
        if (!(s.iambic && enable)) {
            straightRule();
        } else if (dashPaddle || memory) {
            go(&dashState);
        } else if (dotPaddle) {
            go(&dotState);
        } else if (straightKey) {
            go(&keyBegin);
        } else {
            go(&idle);
        }
    }

    // After a straight-key tone there is no last element to alternate with, so the dash has
    // priority, and the next element follows without a gap.
    void endRule()
    {
        if (!enable) {
            go(&idle);
        } else if (s.iambic) {
            if (dashPaddle)
                go(&dashState);
            else if (dotPaddle)
                go(&dotState);
            else if (straightKey)
                go(&keyBegin);
            else
                go(&idle);
        } else if (dashPaddle || dotPaddle || straightKey) {
            go(&keyBegin);
        } else {
            go(&idle);
        }
    }

    State stateName() const
    {
        if (current == &dashState) return State::Dash;
        if (current == &dashPause) return State::DashPause;
        if (current == &dashPauseDot) return State::DashPauseDot;
        if (current == &dotState) return State::Dot;
        if (current == &dotPause) return State::DotPause;
        if (current == &dotPauseDash) return State::DotPauseDash;
        if (current == &keyBegin) return State::KeyBegin;
        if (current == &keyProc) return State::KeyProc;
        if (current == &keyEnd) return State::KeyEnd;
        return State::Idle;
    }

    Mode mode = ModeA;
    settings s;
    float volume = 0.0f; // dB, -60 ... 0
    bool dotPaddle = false;
    bool dashPaddle = false;
    bool straightKey = false;
    bool enable = true;
    tables t;
    float targetGain = 1.0f;
    float gain = 1.0f;
    float phase = 0.0f;

    idle_state_t idle{*this};
    element_state_t dashState{*this, true};
    pause_state_t dashPause{*this, true};
    pause_then_state_t dashPauseDot{*this, true};
    element_state_t dotState{*this, false};
    pause_state_t dotPause{*this, false};
    pause_then_state_t dotPauseDash{*this, false};
    key_begin_state_t keyBegin{*this};
    key_end_state_t keyEnd{*this};
    key_proc_state_t keyProc{*this};
    state_t* current = &idle;
};

// ---- the engine ---------------------------------------------------------------------

cw_engine::cw_engine() : m_impl(std::make_unique<impl>()) {}

cw_engine::~cw_engine() = default;

void cw_engine::setEnable(bool state)
{
    m_impl->enable = state;
}

bool cw_engine::enable() const
{
    return m_impl->enable;
}

void cw_engine::reset()
{
    m_impl->go(&m_impl->idle);
}

// Rebuilds on the caller's thread, and only when the stored value changed. The state in progress
// goes on with the new tables from its next sample.
#define ZQ_CW_SETTER(name, type)                     \
    void cw_engine::name(type value)                 \
    {                                                \
        if (m_impl->s.name(value))                   \
            m_impl->t = tables::build(m_impl->s);    \
    }

ZQ_CW_SETTER(setSampleRate, double)
ZQ_CW_SETTER(setPitch, double)
ZQ_CW_SETTER(setRamp, double)
ZQ_CW_SETTER(setSpeed, unsigned long)
ZQ_CW_SETTER(setDot, unsigned long)
ZQ_CW_SETTER(setDash, unsigned long)
ZQ_CW_SETTER(setPause, unsigned long)
ZQ_CW_SETTER(setIambic, bool)
ZQ_CW_SETTER(setReversePaddle, bool)

#undef ZQ_CW_SETTER

void cw_engine::setMode(Mode mode)
{
    m_impl->mode = mode;
}

void cw_engine::setVolume(double db)
{
    if (!storeFloat(m_impl->volume, db, -60.0, 0.0))
        return;
    // Amplitude ratio, 10^(dB/20): -60 dB gives 0.001, so the lowest volume is quiet but not
    // silent.
    m_impl->targetGain = static_cast<float>(std::pow(10.0, 0.05 * double(m_impl->volume)));
}

void cw_engine::apply(const settings& s, tables& built)
{
    m_impl->s = s;
    // The swap only exchanges the vectors' buffers. `built` must have been made from the same
    // settings, as nothing here compares them.
    std::swap(m_impl->t, built);
}

void cw_engine::setKey(bool dash, bool dot)
{
    // Swapped before any state sees them, so the stored flags mean elements, not physical paddles.
    // Flags already stored are not swapped when the setting changes.
    if (m_impl->s.reversePaddle)
        std::swap(dash, dot);
    m_impl->current->setKey(dash, dot);
}

void cw_engine::setKey(bool key)
{
    m_impl->current->setKey(key);
}

void cw_engine::process(gsl::span<std::complex<float>> samples)
{
    impl& d = *m_impl;
    const float a = d.t.gainCoefficient;
    for (std::complex<float>& element : samples) {
        // The current state is looked up for each sample, because sample() may have moved on to
        // another one.
        const float v = d.gain * d.current->sample();
        element = std::complex<float>(element.real() + v, element.imag() + v);
        // The gain also glides through silence, so a volume set between elements has largely
        // settled if the pause is long against 30 ms.
        d.gain = (1.0f - a) * d.targetGain + a * d.gain;
    }
}

const cw_engine::settings& cw_engine::current() const
{
    return m_impl->s;
}

const cw_engine::tables& cw_engine::derived() const
{
    return m_impl->t;
}

cw_engine::Mode cw_engine::mode() const
{
    return m_impl->mode;
}

double cw_engine::volume() const
{
    return m_impl->volume;
}

float cw_engine::targetGain() const
{
    return m_impl->targetGain;
}

float cw_engine::gain() const
{
    return m_impl->gain;
}

cw_engine::State cw_engine::state() const
{
    return m_impl->stateName();
}

bool cw_engine::keyed() const
{
    switch (m_impl->stateName()) {
    case State::Dash:
    case State::Dot:
    case State::KeyBegin:
    case State::KeyProc:
    case State::KeyEnd:
        return true;
    default:
        return false;
    }
}

} // namespace zq
