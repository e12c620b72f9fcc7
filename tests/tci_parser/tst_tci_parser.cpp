/*
 * Drives the TCI parser with semicolon-separated text and compares the messages it emits, as exact
 * ordered lists, with what the transceiver state should report. Text goes in through processString
 * or a full dump is asked for with sendStatus; the commands read or change the state, and their
 * reports come back through the parser's message signal. Some reports need a turn of the event
 * loop, so the tests spin it before comparing. Expected answers follow the order of the command
 * table first and the order of the text second.
 */
#include "TciCommandInfo.h"
#include "TciCommandTable.h"
#include "TciParser.h"
#include "TciTrxState.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Kestrova;

namespace {

// A state with two transceivers, the parser and the command table on it.
struct Harness
{
    // Members are destroyed in reverse order, so both states outlive the commands under owner,
    // which work on them.
    TciTrxState state{true, nullptr};
    TciTrxState own{false, nullptr};
    QObject owner;
    TciParser parser;
    QStringList messages;

    Harness()
    {
        // The state is set up before the message connection exists, so these changes leave nothing
        // in messages. Transceiver 1 gets its own frequency so that its answers differ from those
        // of transceiver 0, which stays at 1800000.
        state.setTrxCount(2);
        state.setDdsFreq(1, 3500000);
        createTciCommands(parser, state, own, &owner);
        QObject::connect(&parser, &TciParser::message, [this](const QString& m) { messages << m; });
    }
};

} // namespace

// Qt Test calls a slot ending in _data first and then runs its partner once for each row. Every
// run builds fresh objects, so no row depends on what an earlier one left behind.
class TstTciParser : public QObject
{
    Q_OBJECT

private slots:
    void items_data();
    void items();
    void statusDump();
    void slices_data();
    void slices();
    void powerWordsAskOnce_data();
    void powerWordsAskOnce();
    void filterReportFollowsLater();
    void filterReportEndsWithItsCommand();
};

void TstTciParser::items_data()
{
    // The order of these columns is the order of the values streamed into every row below.
    QTest::addColumn<bool>("startedBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("startedAfter");

    QTest::newRow("empty") << false << "" << QStringList() << false;
    QTest::newRow("only separators") << false << ";;;" << QStringList() << false;
    QTest::newRow("upper case start") << false << "START" << QStringList{"start;"} << true;
    QTest::newRow("mixed case start") << false << "StArT;" << QStringList{"start;"} << true;
    // Start is answered before stop whichever comes first in the text, so this row and the next
    // give the same answers and the same final state.
    QTest::newRow("stop then start ends stopped") << false << "stop;start" << QStringList{"start;", "stop;"} << false;
    QTest::newRow("start then stop ends stopped") << false << "start;stop;" << QStringList{"start;", "stop;"} << false;
    QTest::newRow("start while started") << true << "start" << QStringList() << true;
    // Only the first dds:0 counts: the second has a blank before its word and the third item has
    // no argument. The smeter answer comes first although it was asked last, because its word is
    // earlier in the table.
    QTest::newRow("leading blank and bare word dropped")
        << false << "dds:0; dds:0;dds;rx_smeter:0,1" << QStringList{"rx_smeter:0,1,-130;", "dds:0,1800000;"} << false;
    QTest::newRow("unknown word dropped") << false << "frobnicate:1;dds:0" << QStringList{"dds:0,1800000;"} << false;
    QTest::newRow("empty items between") << false << ";;dds:0;;" << QStringList{"dds:0,1800000;"} << false;
    QTest::newRow("upper case query") << false << "DDS:0" << QStringList{"dds:0,1800000;"} << false;
    // Index -1 stands for every transceiver here. With two of them the valid indexes are 0 and 1,
    // so the next row's dds:2 is the first one past the end and gets silence, not an error
    // message.
    QTest::newRow("dds all transceivers") << false << "dds:-1"
                                          << QStringList{"dds:0,1800000;", "dds:1,3500000;"} << false;
    QTest::newRow("dds at the count") << false << "dds:2" << QStringList() << false;
    QTest::newRow("dds far beyond") << false << "dds:5" << QStringList() << false;
    QTest::newRow("dds three arguments") << false << "dds:0,1,2" << QStringList() << false;
    // An extra colon part makes vfo drop the item, while rx_volume further down still answers with
    // one. The tolerance belongs to the single command, not to the parser as a whole.
    QTest::newRow("vfo three colon parts") << false << "vfo:0:0,0,7000000" << QStringList() << false;
    QTest::newRow("vfo one argument") << false << "vfo:0" << QStringList() << false;
    QTest::newRow("vfo every channel") << false << "vfo:0,-1" << QStringList{"vfo:0,0,0;", "vfo:0,1,0;"} << false;
    // These words do occur in the status dump, apart from that they cannot be queried.
    QTest::newRow("information words get no answer") << false << "trx_count;device;protocol;ready" << QStringList()
                                                     << false;
    // Unlike dds, this word does not take -1 as all transceivers.
    QTest::newRow("channel enable unreadable index") << false << "rx_channel_enable:-1" << QStringList() << false;
    QTest::newRow("channel enable per channel")
        << false << "rx_channel_enable:0" << QStringList{"rx_channel_enable:0,0,true;", "rx_channel_enable:0,1,false;"}
        << false;
    QTest::newRow("rx enable query") << false << "rx_enable:0" << QStringList{"rx_enable:0,true;"} << false;
    QTest::newRow("rx enable bare") << false << "rx_enable" << QStringList() << false;
    QTest::newRow("volume extra colon part") << false << "rx_volume:x:0,0" << QStringList{"rx_volume:0,0,0;"} << false;
    QTest::newRow("volume one argument") << false << "rx_volume:0" << QStringList() << false;
    QTest::newRow("smeter second channel") << false << "rx_smeter:0,1" << QStringList{"rx_smeter:0,1,-130;"} << false;
    QTest::newRow("smeter beyond channels") << false << "rx_smeter:0,2" << QStringList() << false;
    QTest::newRow("smeter one argument") << false << "rx_smeter:0" << QStringList() << false;
    // The modulation item is first in the text, yet dds is answered first. The next row shows that
    // items sharing a word do keep their text order.
    QTest::newRow("table order, not text order")
        << false << "modulation:0;dds:0" << QStringList{"dds:0,1800000;", "modulation:0,am;"} << false;
    QTest::newRow("same word in text order")
        << false << "dds:1;dds:0" << QStringList{"dds:1,3500000;", "dds:0,1800000;"} << false;
}

void TstTciParser::items()
{
    QFETCH(bool, startedBefore);
    QFETCH(QString, text);
    QFETCH(QStringList, answers);
    QFETCH(bool, startedAfter);

    Harness h;
    if (startedBefore)
        h.state.start();
    // Lets reports caused by start() arrive now, so that the clear below removes them and only
    // answers to the text are compared.
    QCoreApplication::processEvents();
    h.messages.clear();
    QCOMPARE(h.state.isStart(), startedBefore);
    h.parser.processString(text);
    // Delivers whatever the commands left for the event loop before the list is compared.
    QCoreApplication::processEvents();
    QCOMPARE(h.messages, answers);
    QCOMPARE(h.state.isStart(), startedAfter);
}

void TstTciParser::statusDump()
{
    Harness h;
    h.parser.sendStatus();
    // A reference, not a copy: after the clear and the second sendStatus below it shows the new
    // dump.
    const QStringList& dump = h.messages;
    QVERIFY(!dump.isEmpty());
    QCOMPARE(dump.first(), QStringLiteral("protocol:tarv,1.4;"));

    // One report per message.
    for (const QString& m : dump) {
        QVERIFY2(m.endsWith(QLatin1Char(';')) && m.count(QLatin1Char(';')) == 1, qPrintable(m));
        QVERIFY2(!m.contains(QLatin1Char(' ')), qPrintable(m));
    }

    // The words in table order, each command's reports together.
    const QStringList order{"protocol", "device", "receive_only", "trx_count", "channels_count", "vfo_limits",
                            "if_limits", "modulations_list", "stop", "vfo", "dds", "if", "modulation",
                            "rx_filter_band", "rx_enable", "rx_channel_enable", "tx_enable", "trx", "tune",
                            "iq_samplerate", "iq_stop", "audio_samplerate", "ready", "cw_macros_speed",
                            "cw_macros_delay", "rit_enable", "xit_enable", "split_enable", "rit_offset",
                            "xit_offset", "audio_stop", "app_focus", "volume", "rx_volume",
                            "rx_balance", "sql_enable", "sql_level", "drive", "tune_drive", "mute", "rx_mute",
                            "pultex_switch_rx", "pultex_switch_channel", "ctcss_enable", "ctcss_mode",
                            "ctcss_rx_tone", "ctcss_tx_tone", "ctcss_level"};
    QStringList words;
    for (const QString& m : dump) {
        // The second section is for words without arguments: "trx_count:2;" is cut at the colon,
        // but "stop;" has none and would keep its semicolon.
        const QString word = m.section(QLatin1Char(':'), 0, 0).section(QLatin1Char(';'), 0, 0);
        // Only neighbours are merged, so four vfo reports in a row count as one word, while a word
        // that came back later would be listed twice and fail the comparison.
        if (words.isEmpty() || words.last() != word)
            words << word;
    }
    QCOMPARE(words, order);

    // Per transceiver and channel: 2 transceivers, 2 channels.
    QCOMPARE(dump.filter(QRegularExpression("^vfo:")).size(), 4);
    // The colon in these patterns matters: filter accepts partial matches, and "^vfo" alone would
    // also count vfo_limits.
    QCOMPARE(dump.filter(QRegularExpression("^dds:")).size(), 2);
    QCOMPARE(dump.filter(QRegularExpression("^rx_volume:")).size(), 4);
    QVERIFY(!dump.filter(QRegularExpression("^rx_smeter")).size());
    QVERIFY(dump.contains("trx_count:2;"));
    QVERIFY(dump.contains("if_limits:-24000,24000;"));
    QVERIFY(dump.contains("modulations_list:am,sam,dsb,lsb,usb,cw,nfm,digl,digu,wfm,drm;"));
    // Exactly one of start and stop, as the state says, just before the VFOs.
    int firstVfo = dump.indexOf(QRegularExpression("vfo:.*"));
    // indexOf gives -1 when nothing matches, and 0 would leave no message before it, so this
    // guards the at() below. The pattern ends in .* because indexOf must match the whole string.
    QVERIFY(firstVfo > 0);
    QCOMPARE(dump.at(firstVfo - 1), QStringLiteral("stop;"));
    QVERIFY(!dump.contains("start;"));

    h.messages.clear();
    h.state.start();
    QCoreApplication::processEvents();
    // Drops the reports that starting itself caused; otherwise the list would hold more than the
    // second dump.
    h.messages.clear();
    h.parser.sendStatus();
    firstVfo = dump.indexOf(QRegularExpression("vfo:.*"));
    QVERIFY(firstVfo > 0);
    QCOMPARE(dump.at(firstVfo - 1), QStringLiteral("start;"));
    QVERIFY(!dump.contains("stop;"));
}

void TstTciParser::slices_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("sliced");
    QTest::addColumn<QStringList>("answers");

    // Derived from the parser's own limit, so the text stays longer than a slice if that limit
    // changes. The dds items alone exceed it, whether or not the unknown x items are counted.
    const int many = TciParser::SliceItems + 1000;
    const QString queries = QStringLiteral("x;dds:0;").repeated(many);
    QStringList manyAnswers;
    for (int i = 0; i < many; ++i)
        manyAnswers << QStringLiteral("dds:0,1800000;");

    QTest::newRow("one slice at once") << QStringList{QStringLiteral("x;dds:0;").repeated(100)} << false
                                       << QStringList(manyAnswers.mid(0, 100));
    QTest::newRow("longer than a slice") << QStringList{queries} << true << manyAnswers;
    // The second text is short enough to be answered at once, but must queue behind the unfinished
    // first one, so its answer comes last.
    QTest::newRow("a short one waits its turn")
        << QStringList{queries, QStringLiteral("dds:1")} << true << QStringList(manyAnswers + QStringList{"dds:1,3500000;"});
    // Modulation is first in the text and still comes after every dds answer, so the ordering
    // covers the whole text and not just the slice being worked.
    QTest::newRow("table order kept across slices")
        << QStringList{QStringLiteral("modulation:0;") + queries} << true
        << QStringList(manyAnswers + QStringList{"modulation:0,am;"});
}

void TstTciParser::slices()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, sliced);
    QFETCH(QStringList, answers);

    Harness h;
    QCoreApplication::processEvents();
    h.messages.clear();
    for (const QString& text : qAsConst(texts))
        h.parser.processString(text);
    // Checked before the event loop runs again: a text within one slice is done when processString
    // returns, a longer one leaves a backlog.
    QCOMPARE(h.parser.backlogItems() > 0, sliced);
    // Worked a slice per turn of the event loop, to the end.
    QVERIFY(QTest::qWaitFor([&] { return h.parser.backlogItems() == 0; }, 30000));
    QCOMPARE(h.messages, answers);
    // Nothing is taken after the end.
    h.parser.finish();
    // A text this short would be answered inside the call, so the size can be compared straight
    // away.
    h.parser.processString(QStringLiteral("dds:0"));
    QCOMPARE(h.messages.size(), answers.size());
}

void TstTciParser::powerWordsAskOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("stops");
    QTest::addColumn<bool>("startedAfter");

    QTest::newRow("one start") << "start" << 1 << 0 << true;
    // 1000 items make three full chunks of 256, which is 768, and a rest of 232, so four requests.
    QTest::newRow("a thousand starts") << QString("start;").repeated(1000) << 4 << 0 << true;
    // 2000 items in all, yet four requests for each word and not eight: chunks are counted within
    // one word's items, 1000 starts and 1000 stops.
    QTest::newRow("a thousand pairs") << QString("start;stop;").repeated(1000) << 4 << 4 << false;
}

void TstTciParser::powerWordsAskOnce()
{
    QFETCH(QString, text);
    QFETCH(int, starts);
    QFETCH(int, stops);
    QFETCH(bool, startedAfter);

    Harness h;
    // The commands are children of owner, which is how the test reaches them without a handle from
    // createTciCommands.
    auto* start = h.owner.findChild<TciCommandStart*>();
    auto* stop = h.owner.findChild<TciCommandStop*>();
    QVERIFY(start && stop);
    QSignalSpy startSpy(start, &TciCommandStart::startChanged);
    QSignalSpy stopSpy(stop, &TciCommandStop::stopChanged);
    h.parser.processString(text);
    // Asked once a chunk of 256 items, not once an item.
    QCOMPARE(startSpy.count(), starts);
    // Both counts are taken before any event is processed, so the requests must be emitted inside
    // processString. The state is only compared after the event loop has run.
    QCOMPARE(stopSpy.count(), stops);
    QCoreApplication::processEvents();
    QCOMPARE(h.state.isStart(), startedAfter);
}

void TstTciParser::filterReportFollowsLater()
{
    Harness h;
    h.state.setRxFilter(0, 150, 2900);
    // Not at once: the report reads the state when its timer fires.
    QCOMPARE(h.messages, QStringList());
    h.state.setRxFilter(0, 200, 3000);
    // Two changes give two reports, not one merged report. Both carry 200 and 3000, since they
    // read the state after the second change; 150 and 2900 are never sent.
    QTRY_COMPARE_WITH_TIMEOUT(h.messages.size(), 2, 10000);
    QCOMPARE(h.messages, (QStringList{"rx_filter_band:0,200,3000;", "rx_filter_band:0,200,3000;"}));
}

void TstTciParser::filterReportEndsWithItsCommand()
{
    // Built by hand instead of with Harness, because the commands must go while the parser and the
    // state are still alive. The states and the message list sit outside the block so that they
    // outlast both.
    TciTrxState state(true, nullptr);
    TciTrxState own(false, nullptr);
    QStringList messages;
    {
        auto owner = std::make_unique<QObject>();
        TciParser parser;
        createTciCommands(parser, state, own, owner.get());
        connect(&parser, &TciParser::message, [&](const QString& m) { messages << m; });
        state.setRxFilter(0, 300, 2400);
        // The connection goes before the report is due.
        owner.reset();
    }
    // Well past the delay: a report that outlived its command would show
    // here (or as a use after free under the sanitizers).
    QTest::qWait(200);
    // qWait keeps the event loop running, so a timer still pending would have had its chance to
    // fire.
    QCOMPARE(messages, QStringList());
}

// Supplies a main with a QCoreApplication, which the timers and the event loop need, and no GUI.
// The moc file is included after it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TstTciParser)
#include "tst_tci_parser.moc"
