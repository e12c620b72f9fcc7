#pragma once

#include <QtGlobal>

// The radio's 32-byte information block, the payload of the reply to the
// information request 0x1A (reply bytes 18 to 49). Fields are decoded from
// the wire explicitly, so the struct's own layout plays no part.
struct klx2_header
{
    static constexpr int size = 32;

    quint8 reserved0[4] = {};
    quint16 version_major = 0;  // firmware version, first part
    quint16 version_minor = 0;  // firmware version, second part
    quint32 hw_code = 0;        // hardware code; on the wire most significant byte first
    quint8 reserved1[8] = {};
    quint32 serial = 0;         // serial number
    quint32 status = 0;         // PLL and reference status bits
    quint32 pcb_revision = 0;   // circuit-board revision

    // Decodes `size` bytes at `block`.
    static klx2_header fromBytes(const char* block);
    // Encodes into `size` bytes at `out`.
    void toBytes(char* out) const;
};
