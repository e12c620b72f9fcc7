/*
 * Converts command headers to and from their 18 bytes on the wire. Requests start from application
 * or boot and become bytes in toDatagram; received data goes through parse, which checks size and
 * marker before read touches the fields.
 */
#include "Control/driver/CommandHeader.h"

#include <QtEndian>

#include <cstring>

// Fields are placed one by one since the struct has no marker member and its memory layout may
// contain padding.
void CommandHeader::write(char* out) const
{
    out[0] = static_cast<char>(target);
    out[1] = static_cast<char>(marker);
    qToLittleEndian<quint16>(command, out + 2);
    qToLittleEndian<quint16>(payloadLength, out + 4);
    qToLittleEndian<quint32>(argument, out + 6);
    qToLittleEndian<quint32>(status, out + 10);
    qToLittleEndian<quint32>(parameter, out + 14);
}

// payloadLength is not derived from payload, so the caller sets it to match. A size of 20 leaves
// room for 2 payload bytes.
QByteArray CommandHeader::toDatagram(int datagramSize, const QByteArray& payload) const
{
    QByteArray datagram(qMax(datagramSize, size), '\0');
    write(datagram.data());
    const int room = datagram.size() - size;
    std::memcpy(datagram.data() + size, payload.constData(), static_cast<size_t>(qMin(room, payload.size())));
    return datagram;
}

CommandHeader CommandHeader::read(const char* data)
{
    CommandHeader h;
    h.target = static_cast<quint8>(data[0]);
    h.command = qFromLittleEndian<quint16>(data + 2);
    h.payloadLength = qFromLittleEndian<quint16>(data + 4);
    h.argument = qFromLittleEndian<quint32>(data + 6);
    h.status = qFromLittleEndian<quint32>(data + 10);
    h.parameter = qFromLittleEndian<quint32>(data + 14);
    return h;
}

std::optional<CommandHeader> CommandHeader::parse(const QByteArray& datagram)
{
    if (datagram.size() < size || datagram.size() > maxDatagram)
        return std::nullopt;
    if (static_cast<quint8>(datagram.at(1)) != marker)
        return std::nullopt;
    const CommandHeader h = read(datagram.constData());
    // Trailing bytes are allowed: 22 bytes received accept any length from 0 to 4.
    if (h.payloadLength > datagram.size() - size)
        return std::nullopt;
    return h;
}

CommandHeader CommandHeader::application(quint16 command, quint16 payloadLength, quint32 argument)
{
    CommandHeader h;
    h.target = targetApplication;
    h.command = command;
    h.payloadLength = payloadLength;
    h.argument = argument;
    h.status = 1;
    return h;
}

CommandHeader CommandHeader::boot(quint16 command, quint16 payloadLength, quint32 argument)
{
    // Only target and status differ from an application request.
    CommandHeader h = application(command, payloadLength, argument);
    h.target = targetBoot;
    h.status = 0;
    return h;
}
