#pragma once

#include "DeviceFunctionsAbstract.h"

// The calls the transmit switching makes on the signal-processing engine.
// The engine implements them; holders never delete through this face.
class TxEngineAbstract
{
public:
    // With `active` true, makes `trx` the transmitter and gives it the mode of
    // receiver `trx`; false does nothing.
    virtual void setActiveTransmitter(unsigned trx, bool active) = 0;
    // Switches between receive and transmit; an unchanged state is ignored
    // unless `forced`. Switching to transmit lifts a microphone mute.
    virtual void setRxTxMode(bool transmit, bool forced) = 0;
    // The transmit chain sends the tune tone instead of the microphone.
    virtual void setTxToneMode(bool on) = 0;
    // Silences the microphone audio at once, until the next switch to transmit.
    virtual void setTxMute() = 0;
    // The transmit audio comes from the virtual audio cable.
    virtual void setVacPtt(bool on) = 0;
    // CW break-in is being sent in an SSB mode.
    virtual void setTxCwInSsb(bool on) = 0;
    // The current mode of transceiver `trx` (0 or 1).
    virtual DeviceFunctionsAbstract::Mode mode(unsigned trx) = 0;

protected:
    ~TxEngineAbstract() = default;
};
