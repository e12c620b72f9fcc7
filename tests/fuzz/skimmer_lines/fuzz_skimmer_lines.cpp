// The skimmer Telnet client's reading of received text. The input is cut at
// byte 0x01 into chunks, each a piece as the connection would hand it: the
// pieces are cut into lines, and each line goes to a client that is not
// connected (its answers go nowhere); the client walks its login steps and
// then reads spot and retune lines.
#include "SpotServer.h"
#include "TelnetClient.h"

#include <QApplication>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
QApplication* g_app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_app = new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    SpotServer::instance()->clear();
    TelnetClient client;
    int retunes = 0;
    QObject::connect(
        &client, &TelnetClient::freq, [&retunes](double hz) {
            if (!std::isfinite(hz) || hz < 0.0)
                std::abort(); // what a VFO would be set to
            ++retunes;
        });
    TelnetClient::LineCutter cutter;
    const auto read = [&client](const QString& text, qint64 more) {
        const TelnetClient::Line line = TelnetClient::parse(text);
        if (line.kind == TelnetClient::Line::Spot && !Spot::isCallsign(line.callsign))
            std::abort();
        // The log's form of the line keeps to its bound.
        if (TelnetClient::logForm(text, more).size() > TelnetClient::LogLineChars + 48)
            std::abort();
        client.onMessage(text);
    };
    qint64 received = 0;
    qint64 accounted = 0;
    for (const QByteArray& chunk : bytes.split('\x01')) {
        const QString piece = QString::fromLocal8Bit(chunk);
        received += piece.size();
        QList<qint64> more;
        const QStringList lines = cutter.feed(piece, &more);
        if (more.size() != lines.size())
            std::abort();
        for (int i = 0; i < lines.size(); ++i) {
            const QString& text = lines.at(i);
            if (text.isEmpty() || text.contains(QLatin1Char('\n')) || text.size() > TelnetClient::LineCutter::MaxLine
                || more.at(i) < 0 || (more.at(i) > 0 && text.size() != TelnetClient::LineCutter::MaxLine))
                std::abort();
            accounted += text.size() + more.at(i);
            read(text, more.at(i));
        }
        if (cutter.rest().contains(QLatin1Char('\n')) || cutter.rest().size() > TelnetClient::LineCutter::MaxLine)
            std::abort();
    }
    qint64 restMore = -1;
    const QString rest = cutter.takeRest(&restMore);
    accounted += rest.size() + restMore;
    // Every character is a line's, counted or dropped as a line end (at most
    // two a line) or an empty line.
    if (restMore < 0 || accounted > received)
        std::abort();
    if (!rest.isEmpty())
        read(rest, restMore);
    for (const Spot& spot : SpotServer::instance()->spots())
        if (spot.mode() != QLatin1String("LSB") || spot.text() != QLatin1String("Telnet"))
            std::abort();
    return 0;
}
