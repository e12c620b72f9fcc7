// The TCI parser and its commands on one received text message per input:
// the text goes to the real TciParser::processString with the real command
// table on a state of two transceivers and two channels (spots go to the
// program-wide store, which keeps at most its maximum). Every answer must
// be one report ("word...;", one ';'), the commands may hold cells only
// for keys below the counts, and no frequency told leaves what the radio
// tunes (0..160 MHz; an IF that range's width either way).
#include "TciCommandFrequency.h"
#include "TciCommandOffset.h"
#include "TciCommandReceiver.h"
#include "TciCommandRxLevel.h"
#include "TciCommandSwitch.h"
#include "TciCommandTable.h"
#include "TciCommandTransmit.h"
#include "TciParser.h"
#include "TciTrxState.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qlonglong MaxHz = 160000000;

struct Harness
{
    Kestrova::TciTrxState state{true, nullptr};
    Kestrova::TciTrxState own{false, nullptr};
    QObject owner;
    Kestrova::TciParser parser;
    int answers = 0;

    Harness()
    {
        state.setTrxCount(2);
        state.setChannelsCount(2);
        state.setVfoLimits(0, MaxHz);
        Kestrova::createTciCommands(parser, state, own, &owner);
        QObject::connect(&parser, &Kestrova::TciParser::message, [this](const QString& m) {
            if (!m.endsWith(QLatin1Char(';')) || m.count(QLatin1Char(';')) != 1 || m.contains(QLatin1Char(' ')))
                std::abort();
            const bool isIf = m.startsWith(QLatin1String("if:"));
            if (isIf || m.startsWith(QLatin1String("vfo:")) || m.startsWith(QLatin1String("dds:"))) {
                const QStringList args = m.section(QLatin1Char(':'), 1).chopped(1).split(QLatin1Char(','));
                bool ok = false;
                const qlonglong hz = args.last().toLongLong(&ok);
                if (args.size() >= 2 && (!ok || hz > MaxHz || hz < (isIf ? -MaxHz : 0)))
                    std::abort();
            }
            ++answers;
        });
    }

    int cells() const
    {
        int n = 0;
        for (auto* c : owner.findChildren<Kestrova::TciCommandVfo*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<Kestrova::TciCommandDds*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<Kestrova::TciCommandIf*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<Kestrova::TciCommandModulation*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<Kestrova::TciCommandRxFilter*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<Kestrova::TciCommandRxChannel*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<Kestrova::TciCommandRxLevel*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<Kestrova::TciCommandTransmitSwitch*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<Kestrova::TciCommandSwitch*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<Kestrova::TciCommandOffset*>())
            n += c->cellCount();
        return n;
    }
};

Harness* harness = nullptr;

// Most keys a command set may cell: dds, modulation, filter, trx, tune, the
// six switches and the seven offsets and levels per transceiver (2 each),
// vfo, if, channel enable, volume, balance per channel (4 each).
constexpr int MaxCells = (3 + 2 + 6 + 7) * 2 + 5 * 4;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    harness = new Harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A message is at most 1 MiB on the wire; inputs stay far below.
    if (size > 64 * 1024)
        return 0;
    harness->parser.processString(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    // Deliver what the commands queued (start, stop, the cells' ticks when
    // due), so the setters run too; a long message is worked in slices, one
    // a turn.
    QCoreApplication::processEvents();
    while (harness->parser.backlogItems() > 0)
        QCoreApplication::processEvents();
    if (harness->cells() > MaxCells)
        std::abort();
    return 0;
}
