#pragma once

#include "ContractGlobal.h"

#include <QMetaType>

namespace SDR {

// The CW keyer parameters, edited in the transceiver windows, kept by the
// state hub and sent to the radio, which keys CW itself. Copied whole by value.
struct TARVOS_CONTRACT_EXPORT CwParam
{
    quint16 speed = 30;         // words per minute, 1 ... 60
    quint16 spare1 = 30;        // no control edits it; keeps its default
    quint16 breakInDelay = 100; // ms, at most 1000
    quint16 pttDelay = 0;       // ms, at most 50
    quint16 spare2 = 10;        // no control edits it; keeps its default
    quint16 pitch = 700;        // Hz, 200 ... 1500
    quint16 dot = 100;          // dot weight, %, 60 ... 200
    quint16 dash = 300;         // dash weight, %, 200 ... 500
    quint16 pause = 100;        // pause weight, %, 60 ... 200
    quint16 spare3 = 300;       // no control edits it; keeps its default
    quint16 ramp = 7;           // rise and fall time, ms, 1 ... 25
    // Filled by the transmit switching just before the record goes to the
    // radio (whether the radio's own keyer may key the transmitter); it is
    // not a user setting, so equality does not look at it.
    quint8 keyerEnable = 0;
    bool breakIn = false;
    bool iambic = true;
    bool reversePaddle = false;
    bool typeB = false;         // iambic mode B instead of A

    // Field by field, every field but keyerEnable; padding plays no part.
    bool operator==(const CwParam& other) const
    {
        return speed == other.speed && spare1 == other.spare1 && breakInDelay == other.breakInDelay
            && pttDelay == other.pttDelay && spare2 == other.spare2 && pitch == other.pitch
            && dot == other.dot && dash == other.dash && pause == other.pause
            && spare3 == other.spare3 && ramp == other.ramp && breakIn == other.breakIn
            && iambic == other.iambic && reversePaddle == other.reversePaddle
            && typeB == other.typeB;
    }
    bool operator!=(const CwParam& other) const { return !(*this == other); }
};

} // namespace SDR

Q_DECLARE_METATYPE(SDR::CwParam)
