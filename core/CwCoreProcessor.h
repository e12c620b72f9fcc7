#pragma once

#include "CwCoreAbstract.h"
#include "SpinLock.h"
#include "cw_engine.h"

#include <array>
#include <cstdint>
#include <mutex>

// One CW sidetone core: owns one keyer and tone engine, hands it the keyer
// parameters and the key changes, and mixes the sidetone into the 48 kHz
// stereo blocks given to process() while it is open.
//
// process() runs on the sound device's callback thread while key events and
// parameters arrive on other threads. Every engine call is made under one
// spin lock. A parameter that changes the engine's tables has them built
// before the lock is taken (the setters are serialised among themselves by
// a mutex that process() never takes) and swapped in under it; the old ones
// are freed after it. So the work under the lock never allocates, and the
// audio callback waits at most for a few assignments.
//
// Timed key changes (keyAt, paddleAt) carry the monotonic time at which the
// key changed. They wait in a small queue and are applied at the sample that
// matches their time, so an element sounds as long as it was keyed, whatever
// the block size and however the calls fall between the blocks. A change is
// placed a lead (two blocks and 2 ms) after its time: late enough that it is
// queued before the block that holds it is made (and at most the lead after
// the frame that was next when it came, should blocks be made faster than
// they are played). Within a keying (changes
// less than KeyingNs apart) each change keeps its distance, in samples, from
// the change before it; the clock of process() places the first one, and
// one that would come more than the lead before, or MaxBehindNs after, where
// the clock puts it. A change that comes too late for its sample is applied
// at the start of the block, and the changes after it keep their distance
// from it. A planned change (keyPlanned) is told ahead of its time by as
// much as, or more than, the lead, and is placed at its time. The untimed slots (dash, dot, key) act at the next sample, after
// any timed change still queued (which then acts at once too).
class CwCoreProcessor : public CwCoreAbstract
{
    Q_OBJECT
public:
    explicit CwCoreProcessor(QObject* parent = nullptr);
    ~CwCoreProcessor() override;

    bool process(gsl::span<float> block) override;
    // process() as if called at nowNs of the monotonic clock (tests).
    bool process(gsl::span<float> block, std::int64_t nowNs);
    void open() override;
    void close() override;
    bool isOpen() override;
    void setBufferSize(size_t frames) override;
    void setVolume(float volume) override;
    void setRamp(size_t ms) override;
    void setDash(size_t percent) override;
    void setDot(size_t percent) override;
    void setPause(size_t percent) override;
    void setPitch(size_t hz) override;
    void setIambic(bool on) override;
    void setBreakIn(bool on) override;
    void setTypeB(bool on) override;
    void setBreakInTimeout(size_t ms) override;
    void setSpeed(size_t wpm) override;
    void setReversePaddle(bool on) override;
    void keyAt(bool state, qint64 atNs) override;
    void paddleAt(bool dashState, bool dotState, qint64 atNs) override;
    // Placed at dueNs by the clock, less nothing, when told at least the
    // lead ahead; told less ahead than the lead, it comes the difference
    // later (the same for every change so told, so their distances hold).
    // It first drops the planned changes still queued for dueNs or after.
    void keyPlanned(bool state, qint64 dueNs, qint64 aheadNs) override;

    // Timed changes that can wait for their sample; one more applies the
    // oldest at once.
    static constexpr std::size_t TimedCapacity = 64;
    // The largest block whose lead is followed, frames.
    static constexpr std::size_t MaxLeadFrames = 4096;
    // Changes further apart are each placed by the clock, ns.
    static constexpr std::int64_t KeyingNs = 2000000000;
    // How far a keying may fall behind the clock and keep its lengths, ns.
    static constexpr std::int64_t MaxBehindNs = 250000000;
    // How long after its time a timed change sounds, for blocks of `frames`.
    static std::int64_t leadNs(std::size_t frames, double sampleRate);

    // Calls f(const zq::cw_engine&) under the lock and returns its result,
    // for inspection.
    template <typename F>
    auto inspect(F f) const
    {
        SpinLocker locker(m_lock);
        return f(static_cast<const zq::cw_engine&>(m_engine));
    }

public slots:
    void dash(bool state) override;
    void dot(bool state) override;
    void key(bool state) override;
    void setCwParam(const SDR::CwParam& param) override;

private:
    // A key change waiting for its sample.
    struct Timed
    {
        std::int64_t ns = 0;
        std::uint64_t frame = 0; // the next frame to be made when it came
        bool paddle = false;
        bool a = false; // dash, or the straight key
        bool b = false; // dot
        // Told ahead: sounds `ahead` ns of the lead earlier.
        bool planned = false;
        std::int64_t ahead = 0;
    };

    // With m_setup held: builds the tables of m_settings and swaps them in.
    void rebuild();
    // With m_lock held.
    void apply(const Timed& change);
    void queue(const Timed& change);
    // Applies every queued change at once, in order.
    void flush();

    // Serialises the setters; guards m_settings.
    std::mutex m_setup;
    zq::cw_engine::settings m_settings;

    mutable SpinLock m_lock;
    zq::cw_engine m_engine;
    // Paddle and key states last passed on (under m_lock).
    bool m_dash = false;
    bool m_dot = false;
    bool m_key = false;

    // Under m_lock: the timed changes in order, the frames made so far, the
    // last change placed (its frame and time), the largest block seen.
    std::array<Timed, TimedCapacity> m_timed{};
    std::size_t m_timedHead = 0;
    std::size_t m_timedCount = 0;
    std::uint64_t m_frame = 0;
    bool m_anchored = false;
    std::uint64_t m_anchorFrame = 0;
    std::int64_t m_anchorNs = 0;
    std::size_t m_blockFrames = 256;
};
