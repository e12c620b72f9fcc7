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

// The sample formats a frame's header may name. The frames this program
// sends are 32-bit IEEE floats; a client's transmit frame may carry any of
// the four, little-endian, full scale at 1.0.
constexpr quint32 FormatInt16 = 0;
constexpr quint32 FormatInt24 = 1;
constexpr quint32 FormatInt32 = 2;
constexpr quint32 FormatFloat32 = 3;
// Bytes per value of a format; 0 for one the protocol does not define.
int formatBytes(quint32 format);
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

// Why decodeTransmit dropped a frame.
enum class Refused { None, Malformed, Format, Rate };

// Decodes a transmit-audio frame from a client. Returns the number of
// samples placed in `out` (length / 2 of them, the last odd value unused),
// converted to full scale 1.0 from the header's format, with the frame's
// receiver in `receiver`, or -1 when the frame is dropped: shorter than the
// header, a receiver not below `served`, a type other than transmit audio,
// a length of 0, or a length that promises more values than the frame holds
// (Refused::Malformed); a format the protocol does not define
// (Refused::Format); a rate other than `rate` where both are given, 0 in
// the header standing for the connection's rate (Refused::Rate). `why`, if
// given, tells which.
int decodeTransmit(const char* data, int size, quint32 served, QVector<complex<double>>& out, quint32& receiver,
                   quint32 rate = 0, Refused* why = nullptr);

} // namespace TciStream
} // namespace Kestrova
