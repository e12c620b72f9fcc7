#pragma once

#include "CwCoreAbstract.h"
#include "SpinLock.h"
#include "cw_engine.h"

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
class CwCoreProcessor : public CwCoreAbstract
{
    Q_OBJECT
public:
    explicit CwCoreProcessor(QObject* parent = nullptr);
    ~CwCoreProcessor() override;

    bool process(gsl::span<float> block) override;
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
    // With m_setup held: builds the tables of m_settings and swaps them in.
    void rebuild();

    // Serialises the setters; guards m_settings.
    std::mutex m_setup;
    zq::cw_engine::settings m_settings;

    mutable SpinLock m_lock;
    zq::cw_engine m_engine;
    // Paddle and key states last passed on (under m_lock).
    bool m_dash = false;
    bool m_dot = false;
    bool m_key = false;
};
