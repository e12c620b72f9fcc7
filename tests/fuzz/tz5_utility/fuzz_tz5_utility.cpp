// The TZ5 utility link's codec on what the utility program sends. The input
// is cut into reads at each byte 0xFF; every read is added and followed by
// one decoding tick 50 ms after the last, then two more ticks drain what is
// kept. Every report must come from a whole "<id>:<value>" part with id 0..2,
// and nothing may stay buffered afterwards.
#include "Parser.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {
QCoreApplication* g_app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_app = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace std::chrono_literals;
    Parser parser;
    Parser::Stamp t = Parser::now() + 1s;
    int reports = 0;
    const auto count = [&reports](bool) { ++reports; };
    QObject::connect(&parser, &Parser::soundSdrChanged, count);
    QObject::connect(&parser, &Parser::soundPcChanged, count);
    QObject::connect(&parser, &Parser::speakerChanged, count);

    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    int colons = 0;
    for (const QByteArray& read : input.split(char(0xFF))) {
        colons += read.count(':');
        parser.addBytes(read);
        parser.decode(t);
        t += 50ms;
    }
    parser.decode(t);
    parser.decode(t + 50ms);
    if (!parser.pending().isEmpty())
        std::abort();
    // A report needs a part with exactly one colon.
    if (reports > colons)
        std::abort();
    return 0;
}
