#pragma once

class QObject;

// What the monitor rule needs of the signal-processing engine. Holders never
// delete through this face.
class MonitorEngineAbstract
{
public:
    // The engine's own transmit monitor on or off.
    virtual void setMonitorEnable(bool on) = 0;
    // The object that emits sTxVoicePlaying(bool) while a recorded voice
    // message starts or stops playing into the transmitter; null when none.
    virtual QObject* voicePlayingNotifier() = 0;

protected:
    ~MonitorEngineAbstract() = default;
};
