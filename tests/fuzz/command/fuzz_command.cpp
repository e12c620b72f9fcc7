// One datagram as the command channel receives it from the radio: the same
// bytes from the radio's address, from its IPv4-mapped IPv6 form and from
// another host, then, when well-formed, matched against a queue of typical
// requests and decoded as the channel's callers decode their replies.
// Besides the sanitizers, it stops on any disagreement between the channel's
// intake, its counters and the header parser, and on an information block
// that does not read back to its bytes.
#include "Control/driver/CommandHeader.h"
#include "Control/driver/Kalyx2Codes.h"
#include "Control/driver/UdpCmd2.h"
#include "Control/driver/klx2_header.h"

#include <QByteArray>
#include <QHostAddress>

#include <cstdint>
#include <cstdlib>

namespace {

namespace code = kalyx2::code;

quint64 total(const UdpCmd2::Counters& c)
{
    return c.matched + c.unmatched + c.foreign + c.tooShort + c.tooLong + c.malformed + c.late + c.duplicate;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Requests as the plug-in queues them: the match rules differ by target and,
// for the receiver frequency, by receiver.
const QList<QByteArray>& queue()
{
    static const QList<QByteArray> q = {
        CommandHeader::application(code::information).toDatagram(CommandHeader::size + 1024),
        CommandHeader::application(code::rxFrequency, 8, 0).toDatagram(CommandHeader::size + 8),
        CommandHeader::application(code::rxFrequency, 8, 1).toDatagram(CommandHeader::size + 8),
        CommandHeader::application(code::adcMode).toDatagram(),
        CommandHeader::application(code::readAdminCalibration).toDatagram(),
        CommandHeader::application(code::setAddress, 8).toDatagram(CommandHeader::size + 8),
        CommandHeader::boot(code::boot::readSerial).toDatagram(CommandHeader::size + 1200),
        CommandHeader::boot(code::boot::readRevision).toDatagram(),
        CommandHeader::boot(code::boot::writeFlash, 1024, 4096).toDatagram(CommandHeader::maxDatagram),
    };
    return q;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    // Never opened: it binds and sends nothing, and its queue stays empty,
    // so a well-formed datagram comes out unmatched.
    static UdpCmd2 link;
    static const QHostAddress radio(QStringLiteral("192.168.16.200")); // the channel's default
    static const QHostAddress mapped(QStringLiteral("::ffff:192.168.16.200"));
    static const QHostAddress other(QStringLiteral("192.168.16.201"));
    const QByteArray datagram(reinterpret_cast<const char*>(data), static_cast<int>(size));

    const quint64 before = total(link.counters());
    const UdpCmd2::Intake intake = link.processDatagram(radio, datagram);
    check(link.processDatagram(mapped, datagram) == intake);
    check(link.processDatagram(other, datagram) == UdpCmd2::Intake::Foreign);
    // The radio's address from another port than its command port.
    check(link.processDatagram(radio, quint16(link.port() + 1), datagram) == UdpCmd2::Intake::Foreign);
    check(total(link.counters()) == before + 4);

    const std::optional<CommandHeader> header = CommandHeader::parse(datagram);
    check(header.has_value() == (intake == UdpCmd2::Intake::Unmatched));
    check(intake != UdpCmd2::Intake::Matched);
    if (!header)
        return 0;
    check(header->payloadLength <= datagram.size() - CommandHeader::size);

    int answered = 0;
    for (const QByteArray& request : queue())
        answered += UdpCmd2::replyMatches(request, *header) ? 1 : 0;
    // The queued requests differ in code, target or receiver: a reply answers
    // one of them at most.
    check(answered <= 1);

    // What the callers read from a reply they accept.
    if (header->target == CommandHeader::targetApplication && header->command == code::information
        && datagram.size() >= CommandHeader::size + klx2_header::size) {
        const klx2_header info = klx2_header::fromBytes(datagram.constData() + CommandHeader::size);
        char back[klx2_header::size];
        info.toBytes(back);
        check(QByteArray(back, klx2_header::size) == datagram.mid(CommandHeader::size, klx2_header::size));
    }
    return 0;
}
