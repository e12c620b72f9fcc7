#pragma once

#include "Control/driver/klx2_header.h"

#include <QString>
#include <QtGlobal>

// What the program makes of the transceiver's information block: the text
// of the information dialog and the firmware version check.
class DeviceInformation
{
public:
    // The firmware this program is made for.
    static constexpr quint16 expectedMajor = 72;
    static constexpr quint16 expectedMinor = 8;

    // Outcome of the version check.
    enum Version : int {
        NoAnswer = -2,        // the device could not be asked
        ProgramTooOld = -1,   // the firmware is newer than this program knows
        UpToDate = 0,         // exactly the expected firmware
        OlderMajor = 1,       // older firmware: first part behind
        OlderMinorOnly = 2,   // older firmware: same first part, second part behind
        OlderBoth = 3,        // older firmware: both parts behind
    };

    // Compares the firmware version with the expected one as a pair (first
    // part, then second part). An update is due only for an older firmware;
    // any newer one means this program is too old for the device.
    static int classify(quint16 major, quint16 minor);
    // The uploader's mode for a device at this version: 1 when the first
    // part differs from the expected one, plus 2 when the second part does.
    static unsigned int updateMode(quint16 major, quint16 minor);

    // The device reports a hardware code (bytes 8 and 9 of the block not
    // both zero): its serial is shown composed and its current reading exists.
    static bool hasHardwareCode(const klx2_header& header);
    // The serial number as the information dialog shows it.
    static QString serialText(const klx2_header& header);
    // The whole information text.
    static QString text(const klx2_header& header);
};
