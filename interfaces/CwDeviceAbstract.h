#pragma once

#include "ContractGlobal.h"

// A receiver of CW key events that can be attached to the key fan-out.
class TARVOS_CONTRACT_EXPORT CwDeviceAbstract
{
public:
    virtual ~CwDeviceAbstract();

    // Paddle contacts of a transceiver's key source.
    virtual void setKey(uint transceiver, uint source, bool dash, bool dot) = 0;
    // Straight key of a transceiver's key source.
    virtual void setKey(uint transceiver, uint source, bool key) = 0;
};
