#pragma once

#include <QMetaType>
#include <QtGlobal>

// One receiver's state as the synchronisation service exchanges it: 53 bytes,
// packed, little-endian, sent byte for byte.
#pragma pack(push, 1)
struct eSyncDatagram
{
    enum Kind : quint8 { State = 0, ResendAll = 1, Request = 2 };
    static constexpr quint8 Marker = 0xE2;

    quint8 marker = Marker; // in a stored record: the send flag (0 = nothing to send)
    quint8 kind = State;
    quint8 receiver = 0;
    double vfoA = 1800000.0; // Hz
    double vfoB = 1800000.0; // Hz
    quint8 modulation = 0;   // the service's mode code
    quint8 transmit = 0;     // non-zero while transmitting
    quint8 ritOn = 0;
    qint64 ritOffset = 0;    // Hz
    qint64 filterLow = -5000;  // Hz
    qint64 filterHigh = 5000;  // Hz
    quint8 reserved[7] = {0, 0, 0, 0, 0, 0, 0};
};
#pragma pack(pop)

static_assert(sizeof(eSyncDatagram) == 53, "the record is 53 bytes on the wire");

Q_DECLARE_METATYPE(eSyncDatagram)
