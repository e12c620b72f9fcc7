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
    const auto read = [&client](const QString& text) {
        const TelnetClient::Line line = TelnetClient::parse(text);
        if (line.kind == TelnetClient::Line::Spot && line.callsign.isEmpty())
            std::abort();
        client.onMessage(text);
    };
    for (const QByteArray& chunk : bytes.split('\x01')) {
        for (const QString& text : cutter.feed(QString::fromLocal8Bit(chunk))) {
            if (text.isEmpty() || text.contains(QLatin1Char('\n')) || text.size() > TelnetClient::LineCutter::MaxLine)
                std::abort();
            read(text);
        }
        if (cutter.rest().contains(QLatin1Char('\n')) || cutter.rest().size() > TelnetClient::LineCutter::MaxLine)
            std::abort();
    }
    const QString rest = cutter.takeRest();
    if (!rest.isEmpty())
        read(rest);
    for (const Spot& spot : SpotServer::instance()->spots())
        if (spot.mode() != QLatin1String("LSB") || spot.text() != QLatin1String("Telnet"))
            std::abort();
    return 0;
}
