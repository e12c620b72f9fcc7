// The DX-cluster client's reading of a block from the server: the bytes go
// through the Telnet decoder and the local 8-bit decoding as on the socket,
// then ClusterConnect::readBlock. A prompt word anywhere makes a login; a
// spot has a non-empty upper-case callsign without blanks or colons, comes
// only from a block with "dx", "de" and exactly one colon run, and its
// frequency is what its kHz word gives.
#include "ClusterConnect.h"
#include "TelnetDecoder.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    TelnetDecoder decoder;
    QByteArray replies;
    const QByteArray plain = decoder.decode(reinterpret_cast<const char*>(data), int(size), replies);
    const QString block = QString::fromLocal8Bit(plain);

    const ClusterConnect::Block read = ClusterConnect::readBlock(block);
    const bool prompt = block.contains(QLatin1String("call"), Qt::CaseInsensitive) ||
                        block.contains(QLatin1String("login"), Qt::CaseInsensitive) ||
                        block.contains(QLatin1String("please enter"), Qt::CaseInsensitive);
    if (prompt != (read.kind == ClusterConnect::Block::Login))
        std::abort();
    if (read.kind != ClusterConnect::Block::Spot) {
        if (!read.callsign.isEmpty() || read.hz != 0)
            std::abort();
        return 0;
    }
    if (read.callsign.isEmpty() || read.callsign != read.callsign.toUpper() ||
        read.callsign.contains(QLatin1Char(' ')) || read.callsign.contains(QLatin1Char(':')))
        std::abort();
    if (!block.contains(QLatin1String("dx"), Qt::CaseInsensitive) ||
        !block.contains(QLatin1String("de"), Qt::CaseInsensitive))
        std::abort();
    const QStringList parts = block.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        std::abort();
    const double khz = parts.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts).at(0).toDouble();
    if (std::fabs(double(read.hz) - khz * 1000.0) >= 1.0 + khz * 1e-12)
        std::abort();
    return 0;
}
