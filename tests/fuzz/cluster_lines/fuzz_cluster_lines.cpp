// The DX-cluster client's reading of what a server sends: the bytes go
// through the Telnet decoder and the local 8-bit decoding as on the socket,
// in two pieces cut where the first byte says, then into lines
// (ClusterConnect::takeLines) and each line through ClusterConnect::readLine.
// No line holds a line end and the unfinished rest holds none; before the
// login a prompt word makes a prompt of any line, after it no line is a
// prompt; a spot line ("dx" and "de") that is no prompt is read for a spot; a
// spot has a non-empty upper-case
// callsign without blanks that a station may have (Spot::isCallsign), comes
// from a line with a colon, and its frequency
// is what the kHz word after the first colon (after "DX de" where the line
// holds it) gives.
#include "ClusterConnect.h"
#include "Spot.h"
#include "TelnetDecoder.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool holdsLineEnd(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

void check(const QString& line, bool loggedIn)
{
    const ClusterConnect::Line read = ClusterConnect::readLine(line, loggedIn);
    const bool spotLine = line.contains(QLatin1String("dx"), Qt::CaseInsensitive) &&
                          line.contains(QLatin1String("de"), Qt::CaseInsensitive);
    const bool prompt = line.contains(QLatin1String("call"), Qt::CaseInsensitive) ||
                        line.contains(QLatin1String("login"), Qt::CaseInsensitive) ||
                        line.contains(QLatin1String("please enter"), Qt::CaseInsensitive);
    const bool login = prompt && !loggedIn;
    if (login != (read.kind == ClusterConnect::Line::Login))
        std::abort();
    if (ClusterConnect::isPrompt(line) != prompt)
        std::abort();
    if ((spotLine && !login) != (read.kind == ClusterConnect::Line::Spot || read.kind == ClusterConnect::Line::SpotLike))
        std::abort();
    if (read.kind != ClusterConnect::Line::Spot) {
        if (!read.callsign.isEmpty() || read.hz != 0)
            std::abort();
        return;
    }
    if (read.callsign.isEmpty() || read.callsign != read.callsign.toUpper() ||
        read.callsign.contains(QLatin1Char(' ')) || !Spot::isCallsign(read.callsign))
        std::abort();
    const int from = std::max(0, int(line.indexOf(QLatin1String("dx de"), 0, Qt::CaseInsensitive)));
    const int colon = line.indexOf(QLatin1Char(':'), from);
    if (colon < 0)
        std::abort();
    const QStringList words = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3 || words.at(1).toUpper() != read.callsign)
        std::abort();
    const double khz = words.at(0).toDouble();
    if (std::fabs(double(read.hz) - khz * 1000.0) >= 1.0 + khz * 1e-12)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    TelnetDecoder decoder;
    QByteArray replies;
    QString pending;
    QStringList lines;
    for (const auto& [from, count] : {std::pair<size_t, size_t>{0, cut}, {cut, size - cut}}) {
        const QByteArray plain = decoder.decode(reinterpret_cast<const char*>(data + from), int(count), replies);
        pending += QString::fromLocal8Bit(plain);
        lines += ClusterConnect::takeLines(pending);
    }
    if (holdsLineEnd(pending))
        std::abort();
    for (const QString& line : lines) {
        if (line.isEmpty() || holdsLineEnd(line))
            std::abort();
        check(line, false);
        check(line, true);
    }
    check(pending, false);
    check(pending, true);
    return 0;
}
