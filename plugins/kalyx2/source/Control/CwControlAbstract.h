#pragma once

// The radio's keyer as the transmit switching drives it: straight key and
// paddle states, with or without the transceiver they belong to. Implemented
// by the device controller, which turns each call into a keyer command for the
// radio. Holders never delete through this face.
class CwControlAbstract
{
public:
    virtual void setKeyer(unsigned transmitter, bool dash, bool dot) = 0;
    virtual void setKeyer(unsigned transmitter, bool state) = 0;
    virtual void setKeyer(bool dash, bool dot) = 0;
    virtual void setKeyer(bool state) = 0;

protected:
    ~CwControlAbstract() = default;
};
