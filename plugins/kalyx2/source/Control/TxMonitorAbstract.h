#pragma once

#include "DeviceFunctionsAbstract.h"

// The monitor inputs the transmit switching sets at every start and end of a
// transmission. Holders never delete through this face.
class TxMonitorAbstract
{
public:
    // Mode of the transmitting transceiver (or of the main one).
    virtual void setMode(DeviceFunctionsAbstract::Mode mode) = 0;
    // The tune tone is being sent.
    virtual void setToneMode(bool state) = 0;
    // The transmission takes its audio from the virtual audio cable.
    virtual void setVacTxEnable(bool state) = 0;

protected:
    ~TxMonitorAbstract() = default;
};
