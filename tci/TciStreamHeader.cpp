/*
 * Writes and reads the binary frames of a TCI connection in both directions. Outgoing frames are
 * built by buildSamples and buildChrono, which size the caller's buffer and leave the header to
 * putHeader, so the two kinds cannot differ in layout. Incoming transmit audio goes through
 * decodeTransmit: readHeader unpacks the words, the checks run from header to format to rate to
 * size, and then valueAt turns each value into a double. Nothing is kept between calls, so the
 * functions depend on their arguments alone.
 */
#include "TciStreamHeader.h"

#include <QtEndian>

#include <cstring>

namespace Kestrova {
namespace TciStream {

namespace {

inline void putWord(char* at, quint32 value)
{
    qToLittleEndian<quint32>(value, at);
}

inline quint32 getWord(const char* at)
{
    return qFromLittleEndian<quint32>(at);
}

inline void putFloat(char* at, double value)
{
    const float f = static_cast<float>(value);
    quint32 bits;
    // The bits are copied rather than reached through a cast pointer, which would break the
    // aliasing rules; putWord then fixes the byte order on any host.
    std::memcpy(&bits, &f, sizeof bits);
    putWord(at, bits);
}

inline double getFloat(const char* at)
{
    const quint32 bits = getWord(at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The header is built aside and copied in, so the frame's buffer is only
// written by one copy of known size.
void putHeader(char* at, quint32 receiver, quint32 sampleRate, quint32 length, quint32 type)
{
    // Zeroed first, so the words not set below (codec, crc and the nine reserved ones) go out as
    // 0.
    char head[HeaderSize] = {};
    putWord(head + 0, receiver);
    putWord(head + 4, sampleRate);
    putWord(head + 8, FormatFloat32);
    putWord(head + 20, length);
    putWord(head + 24, type);
    std::memcpy(at, head, HeaderSize);
}

} // namespace

int audioBlock(quint32 audioRate)
{
    return audioRate == 48000 ? 4096 : audioRate == 24000 ? 2048 : 1024;
}

quint32 chronoLength(quint32 audioRate)
{
    return audioRate == 48000 ? 4096 : audioRate == 24000 ? 2048 : 1024;
}

void buildSamples(QByteArray& frame, quint32 type, quint32 receiver, quint32 sampleRate,
                  const complex<double>* samples, int count)
{
    // A null pointer or a negative count still yields a valid frame: the bare header with a length
    // of 0.
    if (count < 0 || samples == nullptr)
        count = 0;
    frame.resize(HeaderSize + 8 * count);
    char* at = frame.data();
    // The length counts floats, not samples: 2048 samples give 4096 and a frame of 64 + 16384
    // bytes.
    putHeader(at, receiver, sampleRate, static_cast<quint32>(2 * count), type);
    at += HeaderSize;
    for (int i = 0; i < count; ++i, at += 8) {
        putFloat(at, samples[i].re);
        putFloat(at + 4, samples[i].im);
    }
}

void buildChrono(QByteArray& frame, quint32 receiver, quint32 audioRate)
{
    frame.resize(HeaderSize);
    putHeader(frame.data(), receiver, audioRate, chronoLength(audioRate), TxChrono);
}

bool readHeader(const char* data, int size, TciStreamHeader& header)
{
    if (data == nullptr || size < HeaderSize)
        return false;
    header.receiver = getWord(data + 0);
    header.sampleRate = getWord(data + 4);
    header.format = getWord(data + 8);
    header.codec = getWord(data + 12);
    header.crc = getWord(data + 16);
    header.length = getWord(data + 20);
    header.type = getWord(data + 24);
    for (int i = 0; i < 9; ++i)
        header.reserved[i] = getWord(data + 28 + 4 * i);
    return true;
}

int formatBytes(quint32 format)
{
    switch (format) {
    case FormatInt16: return 2;
    case FormatInt24: return 3;
    case FormatInt32:
    case FormatFloat32: return 4;
    default: return 0;
    }
}

namespace {

// One value of a format at `at`, full scale 1.0.
inline double valueAt(const char* at, quint32 format)
{
    const auto* b = reinterpret_cast<const uchar*>(at);
    switch (format) {
    case FormatInt16: return qFromLittleEndian<qint16>(b) / 32768.0;
    case FormatInt24: {
        // Sign-extended from its top byte.
        const qint32 v = qint32(b[0]) | qint32(b[1]) << 8 | qint32(b[2] & 0x7f) << 16;
        // The top bit was masked off above, so a negative value gets 2^23 taken away: bytes ff ff
        // ff give 8388607 - 8388608 = -1, which becomes -1 / 8388608.
        return ((b[2] & 0x80) ? v - 8388608 : v) / 8388608.0;
    }
    case FormatInt32: return qFromLittleEndian<qint32>(b) / 2147483648.0;
    default: return getFloat(at);
    }
}

} // namespace

int decodeTransmit(const char* data, int size, quint32 served, QVector<complex<double>>& out, quint32& receiver,
                   quint32 rate, Refused* why)
{
    const auto refuse = [why](Refused reason) {
        if (why)
            *why = reason;
        return -1;
    };
    TciStreamHeader header;
    if (!readHeader(data, size, header))
        return refuse(Refused::Malformed);
    if (header.receiver >= served || header.type != TxAudio || header.length == 0)
        return refuse(Refused::Malformed);
    const int bytes = formatBytes(header.format);
    if (bytes == 0)
        return refuse(Refused::Format);
    // A 0 on either side skips the comparison.
    if (rate != 0 && header.sampleRate != 0 && header.sampleRate != rate)
        return refuse(Refused::Rate);
    // The values that really arrived; a frame that promises more is dropped.
    const quint64 held = static_cast<quint64>(size - HeaderSize) / static_cast<quint64>(bytes);
    // Counted in whole values: 100 payload bytes of 24-bit audio hold 33, so a length of 34 is
    // refused. This bound keeps the loop below inside the frame.
    if (header.length > held)
        return refuse(Refused::Malformed);
    const int n = static_cast<int>(header.length / 2);
    // The outputs are first touched here, after the last check, so a refused frame leaves `out`
    // and `receiver` as they were.
    out.resize(n);
    const char* at = data + HeaderSize;
    for (int k = 0; k < n; ++k, at += 2 * bytes) {
        out[k].re = valueAt(at, header.format);
        out[k].im = valueAt(at + bytes, header.format);
    }
    receiver = header.receiver;
    if (why)
        *why = Refused::None;
    return n;
}

} // namespace TciStream
} // namespace Kestrova
