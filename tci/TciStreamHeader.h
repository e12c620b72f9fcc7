#pragma once

#include "Complex.h"

#include <QByteArray>
#include <QVector>

#include <cstdint>

namespace Kestrova {

// The 64-byte header at the start of every binary TCI frame: sixteen 32-bit
// unsigned words, little-endian on the wire. The payload that follows is
// `length` 32-bit floats, re and im of each sample in turn.
struct TciStreamHeader
{
    quint32 receiver = 0;
    quint32 sampleRate = 0; // Hz
    quint32 format = 0;
    quint32 codec = 0;
    quint32 crc = 0;
    quint32 length = 0; // floats in the payload (two per sample); requested floats in a chrono frame
    quint32 type = 0;
    quint32 reserved[9] = {};
};

static_assert(sizeof(TciStreamHeader) == 64, "the frame header is sixteen words");

namespace TciStream {

enum Type : quint32 { Iq = 0, RxAudio = 1, TxAudio = 2, TxChrono = 3 };

// The payload is 32-bit IEEE floats.
constexpr quint32 FormatFloat32 = 3;
constexpr int HeaderSize = 64;
// Samples per IQ frame.
constexpr int IqBlock = 2048;

// Samples per receive-audio frame at an audio rate: 4096 at 48000 Hz, 2048
// at 24000 Hz, 1024 at any other rate.
int audioBlock(quint32 audioRate);
// Floats requested by a transmit chrono frame at an audio rate: 4096 at
// 48000 Hz, 2048 at 24000 Hz, 1024 at any other rate.
quint32 chronoLength(quint32 audioRate);

// Builds an IQ or receive-audio frame of `count` samples in `frame`, whose
// capacity is reused: 64 + 8 * count bytes.
void buildSamples(QByteArray& frame, quint32 type, quint32 receiver, quint32 sampleRate,
                  const complex<double>* samples, int count);
// Builds the 64-byte transmit chrono frame.
void buildChrono(QByteArray& frame, quint32 receiver, quint32 audioRate);

// Reads the header of a frame; false when it is shorter than 64 bytes.
bool readHeader(const char* data, int size, TciStreamHeader& header);

// Decodes a transmit-audio frame from a client. Returns the number of
// samples placed in `out` (length / 2 of them, the last odd float unused)
// with the frame's receiver in `receiver`, or -1 when the frame is dropped:
// shorter than the header, a receiver not below `served`, a type other
// than transmit audio, a length of 0, or a length that promises more floats
// than the frame holds.
int decodeTransmit(const char* data, int size, quint32 served, QVector<complex<double>>& out, quint32& receiver);

} // namespace TciStream
} // namespace Kestrova
