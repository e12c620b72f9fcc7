/*
 * Computes the checksum a byte at a time from a 256-entry table. The table is worked out at
 * compile time and copied into the plain array the header declares, so it is ready before any
 * start-up code runs. The checksum function keeps no state between calls.
 */
#include "Control/driver/Crc32.h"

#include <array>

namespace {

constexpr std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        // Entry n is byte n put through eight one-bit steps: 128 shifts down to 1 in seven, and
        // the eighth gives 0xEDB88320.
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kTable = makeTable();

} // namespace

const quint32 CrcTable[256] = {
#define TARV_CRC_ROW(i) kTable[i], kTable[i + 1], kTable[i + 2], kTable[i + 3], \
                        kTable[i + 4], kTable[i + 5], kTable[i + 6], kTable[i + 7]
    TARV_CRC_ROW(0),   TARV_CRC_ROW(8),   TARV_CRC_ROW(16),  TARV_CRC_ROW(24),
    TARV_CRC_ROW(32),  TARV_CRC_ROW(40),  TARV_CRC_ROW(48),  TARV_CRC_ROW(56),
    TARV_CRC_ROW(64),  TARV_CRC_ROW(72),  TARV_CRC_ROW(80),  TARV_CRC_ROW(88),
    TARV_CRC_ROW(96),  TARV_CRC_ROW(104), TARV_CRC_ROW(112), TARV_CRC_ROW(120),
    TARV_CRC_ROW(128), TARV_CRC_ROW(136), TARV_CRC_ROW(144), TARV_CRC_ROW(152),
    TARV_CRC_ROW(160), TARV_CRC_ROW(168), TARV_CRC_ROW(176), TARV_CRC_ROW(184),
    TARV_CRC_ROW(192), TARV_CRC_ROW(200), TARV_CRC_ROW(208), TARV_CRC_ROW(216),
    TARV_CRC_ROW(224), TARV_CRC_ROW(232), TARV_CRC_ROW(240), TARV_CRC_ROW(248)
#undef TARV_CRC_ROW
};

quint32 Crc32(const unsigned char* data, unsigned int length)
{
    // With length 0 the loop never reads data.
    quint32 crc = 0xFFFFFFFFu;
    for (unsigned int i = 0; i < length; ++i)
        crc = CrcTable[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
