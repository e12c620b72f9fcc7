#pragma once

#include "ContractGlobal.h"
#include "CwParam.h"

#include <QObject>
#include <cstddef>
#include <gsl/span>

// A CW sidetone generator: turns key events into a keyed, shaped tone that it
// mixes into audio blocks as they are played.
class TARVOS_CONTRACT_EXPORT CwCoreAbstract : public QObject
{
    Q_OBJECT
public:
    explicit CwCoreAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~CwCoreAbstract() override;

    // Adds the sidetone to an interleaved stereo block in place.
    virtual bool process(gsl::span<float> block) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    virtual void setBufferSize(size_t frames) = 0;
    // Linear amplitude.
    virtual void setVolume(float volume) = 0;
    virtual void setRamp(size_t ms) = 0;
    // Weights in percent.
    virtual void setDash(size_t percent) = 0;
    virtual void setDot(size_t percent) = 0;
    virtual void setPause(size_t percent) = 0;
    virtual void setPitch(size_t hz) = 0;
    virtual void setIambic(bool on) = 0;
    virtual void setBreakIn(bool on) = 0;
    virtual void setTypeB(bool on) = 0;
    virtual void setBreakInTimeout(size_t ms) = 0;
    // Words per minute.
    virtual void setSpeed(size_t wpm) = 0;
    virtual void setReversePaddle(bool on) = 0;

public slots:
    virtual void dash(bool state) { Q_UNUSED(state) }
    virtual void dot(bool state) { Q_UNUSED(state) }
    // Straight key.
    virtual void key(bool state) { Q_UNUSED(state) }
    virtual void setCwParam(const SDR::CwParam& param) { Q_UNUSED(param) }

public:
    // A key change that happened at atNs of the monotonic clock
    // (std::chrono::steady_clock, ns). A generator that keys its tone at the
    // sample matching that time overrides these; here they act at once.
    virtual void keyAt(bool state, qint64 atNs)
    {
        Q_UNUSED(atNs)
        key(state);
    }
    // A straight-key change told aheadNs before it is due at dueNs: a
    // generator that keys at the sample of each change sounds it at dueNs
    // rather than a lead after it, and a change told again replaces those
    // told for its time and after (see CwStateMachine::keyerAhead). Here it
    // acts at once.
    virtual void keyPlanned(bool state, qint64 dueNs, qint64 aheadNs)
    {
        Q_UNUSED(aheadNs)
        keyAt(state, dueNs);
    }
    virtual void paddleAt(bool dashState, bool dotState, qint64 atNs)
    {
        Q_UNUSED(atNs)
        dash(dashState);
        dot(dotState);
    }
};
