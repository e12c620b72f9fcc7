// One received text message of unknown items and queries ("a;b;c;d;dds:0;"
// repeated: four unknown items to one query), from 10 kB to 1 MiB, parsed
// and answered by the real command table on a state of two transceivers, no
// sockets. Ours: TciParser (one pass, items routed by their word, worked in
// slices on the event loop). Reference: the dispatch it replaced, kept here
// as it was: the message split into a list, each command in table order
// walking over a copy of the list and removing every item it takes from the
// list's start (removeOne), the item then handed to the same command.
// Printed: items, time of each, time per item, answers.
#include "TciCommandTable.h"
#include "TciParser.h"
#include "TciParserCommandAbsract.h"
#include "TciTrxState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVector>

#include <cstdio>

using namespace Kestrova;

namespace {

const QString Unit = QStringLiteral("a;b;c;d;dds:0;");

struct Harness
{
    TciTrxState state{true, nullptr};
    TciTrxState own{false, nullptr};
    QObject owner;
    TciParser parser;
    QList<TciParserCommandAbsract*> commands;
    long answers = 0;

    Harness()
    {
        state.setTrxCount(2);
        createTciCommands(parser, state, own, &owner);
        commands = owner.findChildren<TciParserCommandAbsract*>(QString(), Qt::FindDirectChildrenOnly);
        QObject::connect(&parser, &TciParser::message, [this](const QString&) { ++answers; });
    }
};

// The earlier dispatch: every command walks over a copy of what is left.
void referenceParse(Harness& h, const QString& text)
{
    QStringList items = text.toLower().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (TciParserCommandAbsract* command : qAsConst(h.commands)) {
        if (items.isEmpty())
            break;
        const QString word = command->word();
        if (word.isEmpty())
            continue;
        const QStringList copy = items;
        for (const QString& item : copy) {
            if (!item.contains(word))
                continue;
            const QVector<QStringRef> parts = item.splitRef(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (parts.isEmpty() || parts.first() != word)
                continue;
            items.removeOne(item);
            QStringList one{item};
            command->process(one);
        }
    }
}

void ourParse(Harness& h, const QString& text)
{
    h.parser.processString(text);
    while (h.parser.backlogItems() > 0)
        QCoreApplication::processEvents();
}

template <typename Parse>
double timeOf(const QString& text, long* answers, Parse parse)
{
    Harness h;
    QCoreApplication::processEvents();
    h.answers = 0;
    QElapsedTimer clock;
    clock.start();
    parse(h, text);
    const double seconds = double(clock.nsecsElapsed()) * 1e-9;
    *answers = h.answers;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int sizes[] = {10 * 1000, 32 * 1000, 100 * 1000, 320 * 1000, 1024 * 1024 - 64};
    std::printf("%-10s %9s | %12s %12s %8s | %12s %12s %8s | %8s\n", "bytes", "items", "ours s", "ours ns/item",
                "answers", "ref s", "ref ns/item", "answers", "ref/ours");
    for (const int size : sizes) {
        const QString text = Unit.repeated(size / Unit.size());
        const long items = long(text.count(QLatin1Char(';')));
        long oursAnswers = 0;
        long refAnswers = 0;
        const double ours = timeOf(text, &oursAnswers, ourParse);
        const double ref = timeOf(text, &refAnswers, referenceParse);
        std::printf("%-10d %9ld | %12.4f %12.1f %8ld | %12.4f %12.1f %8ld | %8.1f\n", size, items, ours,
                    ours * 1e9 / double(items), oursAnswers, ref, ref * 1e9 / double(items), refAnswers, ref / ours);
        std::fflush(stdout);
    }
    return 0;
}
