// One datagram as the discovery search reads it: the reply parser, the
// record it makes and the serial text. Besides the sanitizers, it stops when
// a record comes from anything but a 24-byte reply, or when the record's
// fields disagree with the bytes they came from.
#include "dialogs/SdrSearcher.h"

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024)
        return 0;
    const QByteArray datagram(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const std::optional<TransceiverKalyx2> record = SdrSearcher::parseReply(datagram);
    // Our own request, should it come back, is never a radio.
    check(!record || datagram != SdrSearcher::request());
    (void)SdrSearcher::checksum(datagram);
    if (!record)
        return 0;
    check(datagram.size() == SdrSearcher::datagramBytes);
    const char* d = datagram.constData();
    check(record->port == qFromLittleEndian<quint16>(d + 18));
    check(record->address.toIPv4Address() == qFromBigEndian<quint32>(d + 10));
    check(record->available == (qFromLittleEndian<quint16>(d + 20) == 0));
    const quint16 model = qFromBigEndian<quint16>(d + 8);
    const quint32 serial = qFromLittleEndian<quint32>(d + 4);
    check(record->serial == SdrSearcher::serialText(model, serial));
    // A model's text keeps the label's 14 characters and ends in the serial
    // number's last five digits; a bare serial is its decimal number.
    if (model != 0)
        check(record->serial.size() == 14 && record->serial.endsWith(QString::number(serial).right(5)));
    else
        check(record->serial == QString::number(serial));
    return 0;
}
