#pragma once

#include "CwCoreAbstract.h"
#include "SpinLock.h"
#include "cw_engine.h"

// One CW sidetone core: filters the key events down to real changes and
// hands them, with the keyer parameters, to its keyer and tone engine, which
// mixes the sidetone into the 48 kHz stereo blocks given to process().
//
// process() runs on the sound device's callback thread while key events and
// parameters arrive on other threads. Every engine call is made under one
// spin lock; the engine's work under it is a few integer steps and never
// allocates, so the audio callback waits at most for one such step.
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

    // A copy of the engine's settings and state, for inspection.
    zq::cw_engine engine() const;

public slots:
    void dash(bool state) override;
    void dot(bool state) override;
    void key(bool state) override;
    void setCwParam(const SDR::CwParam& param) override;

private:
    void paddle(bool dash, bool dot);

    mutable SpinLock m_lock;
    zq::cw_engine m_engine;
    bool m_dash = false;
    bool m_dot = false;
    bool m_key = false;
    bool m_sentDash = false;
    bool m_sentDot = false;
    bool m_sentKey = false;
};
