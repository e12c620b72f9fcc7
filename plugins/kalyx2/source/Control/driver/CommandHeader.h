#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <optional>

// The 18-byte header that opens every command-channel datagram, in both
// directions. Multi-byte fields travel little-endian.
struct CommandHeader
{
    static constexpr int size = 18;        // bytes on the wire
    static constexpr quint8 marker = 0xFF; // byte 1 of every datagram
    static constexpr quint8 targetBoot = 0x00;
    static constexpr quint8 targetApplication = 0x01;
    // Longest datagram of the protocol (a boot-loader write or the
    // boot-loader probe); nothing longer is ever a valid reply.
    static constexpr int maxDatagram = 1218;

    quint8 target = targetApplication; // 0x01 application firmware, 0x00 boot loader
    quint16 command = 0;               // command code; a reply repeats its request's
    quint16 payloadLength = 0;         // meaningful bytes behind the header
    quint32 argument = 0;              // command-specific (receiver, flash offset)
    quint32 status = 1;                // requests: 1 application, 0 boot loader
    quint32 parameter = 0;             // command-specific

    // A request of `datagramSize` bytes (at least `size`): this header, then
    // `payload` (cut to fit), then zeros up to the datagram size.
    QByteArray toDatagram(int datagramSize = size, const QByteArray& payload = QByteArray()) const;
    // Writes the 18 header bytes at the start of `out` (which must hold them).
    void write(char* out) const;

    // Reads a header from a received datagram. Refuses (no value) anything
    // shorter than the header, longer than the protocol's longest datagram,
    // without the marker, or whose payload length runs past its end.
    static std::optional<CommandHeader> parse(const QByteArray& datagram);
    // Reads the fields without any check beyond the length; `size` bytes
    // must be readable at `data`.
    static CommandHeader read(const char* data);

    // An application request with the usual fields (status 1), a boot-loader
    // request (status 0).
    static CommandHeader application(quint16 command, quint16 payloadLength = 0, quint32 argument = 0);
    static CommandHeader boot(quint16 command, quint16 payloadLength = 0, quint32 argument = 0);
};

// A command's 32-bit argument as it travels: four bytes, little-endian.
inline QByteArray word32(quint32 value)
{
    QByteArray payload(4, '\0');
    qToLittleEndian<quint32>(value, reinterpret_cast<uchar*>(payload.data()));
    return payload;
}
