#pragma once

#include <QtGlobal>

// The standard CRC-32 (IEEE 802.3, ISO-HDLC, as zlib computes it): reflected
// polynomial 0xEDB88320, initial value all ones, result complemented; the
// empty input gives 0. Guards the firmware image and the calibration blocks.
extern const quint32 CrcTable[256];

quint32 Crc32(const unsigned char* data, unsigned int length);
