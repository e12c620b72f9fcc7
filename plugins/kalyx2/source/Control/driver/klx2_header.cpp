/*
 * Converts the 32-byte information block to a struct and back, field by field at fixed offsets.
 * The two methods mirror each other and carry the reserved bytes along, so decoding and encoding
 * again gives the same 32 bytes; an offset or byte order changed in one must change in the other.
 */
#include "Control/driver/klx2_header.h"

#include <QtEndian>

#include <cstring>

klx2_header klx2_header::fromBytes(const char* block)
{
    klx2_header h;
    std::memcpy(h.reserved0, block, sizeof h.reserved0);
    h.version_major = qFromLittleEndian<quint16>(block + 4);
    h.version_minor = qFromLittleEndian<quint16>(block + 6);
    // The one big-endian field: bytes 00 00 00 2A give 42, where a little-endian read would give
    // 0x2A000000.
    h.hw_code = qFromBigEndian<quint32>(block + 8);
    std::memcpy(h.reserved1, block + 12, sizeof h.reserved1);
    h.serial = qFromLittleEndian<quint32>(block + 20);
    h.status = qFromLittleEndian<quint32>(block + 24);
    h.pcb_revision = qFromLittleEndian<quint32>(block + 28);
    return h;
}

void klx2_header::toBytes(char* out) const
{
    std::memcpy(out, reserved0, sizeof reserved0);
    qToLittleEndian<quint16>(version_major, out + 4);
    qToLittleEndian<quint16>(version_minor, out + 6);
    qToBigEndian<quint32>(hw_code, out + 8);
    std::memcpy(out + 12, reserved1, sizeof reserved1);
    qToLittleEndian<quint32>(serial, out + 20);
    qToLittleEndian<quint32>(status, out + 24);
    qToLittleEndian<quint32>(pcb_revision, out + 28);
}
