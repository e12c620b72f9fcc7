/*
 * Tests how bytes from a serial port become commands, and what those commands do. The first test
 * feeds CatFramer directly with reads and made-up arrival times, then passes each result through
 * CatFramer::split(). The other two drive a whole Control channel through readBytes(), collect its
 * answers in a QBuffer, and watch a second tarvCommand that plays the program's end of the bus.
 * Answers are written during readBytes(), while sets reach the program later through the event
 * loop. Both channel tests therefore send a closing speed set and wait for it before they judge
 * what arrived.
 */
#include "CatFramer.h"
#include "CatTestSupport.h"
#include "Control.h"
#include "tarvCommand.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

namespace {

// The IF answer of a channel whose receiver is still at its start: the eleven digits after IF are
// 00001900000, or 1.9 MHz.
const QByteArray kIdle = "IF0000190000000000+000000000030000000;";

// Takes the size explicitly because the texts contain NUL bytes; building a QByteArray from the
// pointer alone would stop at the first one. The size must count them: "\0IF;" is 4.
QByteArray bytes(const char* text, int size)
{
    return QByteArray(text, size);
}

} // namespace

class tst_cat_framer : public QObject
{
    Q_OBJECT
private slots:
    void framing_data();
    void framing();
    void dispatch_data();
    void dispatch();
    void answersWhatTheReceiverHolds_data();
    void answersWhatTheReceiverHolds();
};

// Supplies the rows for framing(). Times are plain numbers handed to the framer, so a row can span
// a long gap without any waiting.
void tst_cat_framer::framing_data()
{
    // Each read with the time it came (ms); the commands it gave, a
    // malformed one as "refused".
    QTest::addColumn<QList<QByteArray>>("reads");
    // One entry for each read; framing() checks that the two lists have the same length before it
    // indexes them.
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QStringList>("commands");
    const int wait = int(CatFramer::kMaxWaitMs);
    // The piece "MD" has to survive a full second until its digit comes, and must not be taken for
    // a finished command.
    QTest::newRow("a command cut after its letters") << QList<QByteArray>{"FA00007100000;MD", "1;"} << QList<int>{0, 1000}
                                                     << QStringList{"FA00007100000", "MD1"};
    QTest::newRow("a set cut inside its number") << QList<QByteArray>{"IF;FA000", "07150000;"} << QList<int>{0, 5}
                                                 << QStringList{"IF", "FA00007150000"};
    QTest::newRow("one byte a read") << QList<QByteArray>{"F", "A", "0", "7", ";"} << QList<int>{0, 1, 2, 3, 4}
                                     << QStringList{"FA07"};
    // A NUL before or between commands is skipped, whereas the row with a NUL between two letters
    // is refused: the same byte counts as noise once a command has begun.
    QTest::newRow("NUL in front") << QList<QByteArray>{bytes("\0IF;", 4)} << QList<int>{0} << QStringList{"IF"};
    QTest::newRow("NUL between") << QList<QByteArray>{bytes("FA;\0MD;IF;", 10)} << QList<int>{0}
                                 << QStringList{"FA", "MD", "IF"};
    QTest::newRow("NUL inside") << QList<QByteArray>{bytes("F\0A;", 4)} << QList<int>{0} << QStringList{"refused"};
    // The row ends on a CR after the last semicolon, and framing() expects nothing pending at the
    // end, so line ends must not be stored as the start of a command.
    QTest::newRow("CR LF and blanks between") << QList<QByteArray>{"FA;\r\n", " IF;\r"} << QList<int>{0, 5}
                                              << QStringList{"FA", "IF"};
    // The short command is refused by itself and must not swallow or spoil the ID that follows.
    QTest::newRow("one letter is a command of its own") << QList<QByteArray>{"A;", "ID;"} << QList<int>{0, 5}
                                                        << QStringList{"refused", "ID"};
    QTest::newRow("lower case") << QList<QByteArray>{"fa;"} << QList<int>{0} << QStringList{"refused"};
    QTest::newRow("blank inside") << QList<QByteArray>{"T X;"} << QList<int>{0} << QStringList{"refused"};
    QTest::newRow("0xff inside") << QList<QByteArray>{"T\xffX;"} << QList<int>{0} << QStringList{"refused"};
    // Dropping the noise bytes would turn this into a valid TX. Refusing the command whole keeps a
    // disturbed line from keying the transmitter.
    QTest::newRow("noise in front and inside") << QList<QByteArray>{"\xfeT\xfe\xfeX;"} << QList<int>{0}
                                               << QStringList{"refused"};
    QTest::newRow("digit between the letters") << QList<QByteArray>{"T1X;"} << QList<int>{0} << QStringList{"refused"};
    QTest::newRow("noise around power off") << QList<QByteArray>{"\x80P\x81S0;"} << QList<int>{0}
                                            << QStringList{"refused"};
    // The noise byte arrives alone, so the framer has to keep it with the unfinished command
    // rather than discard it between reads.
    QTest::newRow("noise inside, in its own read") << QList<QByteArray>{"T", "\xff", "X;"} << QList<int>{0, 1, 2}
                                                   << QStringList{"refused"};
    QTest::newRow("a second's gap joins") << QList<QByteArray>{"MD", "1;"} << QList<int>{0, 1000}
                                          << QStringList{"MD1"};
    // One millisecond past the limit. The old piece vanishes without a "refused"; joined to the
    // next read it would have given FA000IF.
    QTest::newRow("a piece older than the wait is dropped") << QList<QByteArray>{"FA000", "IF;"}
                                                            << QList<int>{0, wait + 1} << QStringList{"IF"};
    // Everything up to the next semicolon belongs to the flood, so LM is swallowed with it and the
    // whole gives a single "refused", even though most of the bytes were not kept.
    QTest::newRow("a flood without ; keeps the bound")
        << QList<QByteArray>{QByteArray(3 * CatFramer::kMaxPending, 'x'), QByteArray(CatFramer::kMaxPending, 'y'), "LM;"}
        << QList<int>{0, 5, 10} << QStringList{"refused"};
    // TX stands right before the semicolon but still belongs to the overlong piece, so it is
    // refused with it. That semicolon also ends the trouble, and LM in the next read is accepted.
    QTest::newRow("after a cut piece a ; starts anew")
        << QList<QByteArray>{QByteArray(3 * CatFramer::kMaxPending, 'A') + "\xffTX;", "LM;"} << QList<int>{0, 5}
        << QStringList{"refused", "LM"};
    // A semicolon with nothing before it yields neither a command nor a refusal.
    QTest::newRow("empty commands") << QList<QByteArray>{";;;"} << QList<int>{0} << QStringList{};
}

void tst_cat_framer::framing()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<int>, times);
    QFETCH(QStringList, commands);
    QCOMPARE(reads.size(), times.size());
    CatFramer framer;
    QStringList got;
    for (int i = 0; i < reads.size(); ++i) {
        // One read can complete several commands or none, so append() returns a list, in the order
        // of arrival.
        for (const QByteArray& command : framer.append(reads.at(i), times.at(i))) {
            quint16 code = 0;
            QString parameter;
            // The framer delivers malformed commands as well; split() is what tells them apart.
            // Its code and parameter are not compared here, only whether it accepts the command.
            got << (CatFramer::split(command, &code, &parameter) ? QString::fromLatin1(command)
                                                                 : QStringLiteral("refused"));
        }
        // Checked after each read, since a bound that held only at the end would let a flood grow
        // in between.
        QVERIFY(framer.pendingBytes() <= CatFramer::kMaxPending);
    }
    QCOMPARE(got, commands);
    QCOMPARE(framer.pendingBytes(), 0);
}

void tst_cat_framer::dispatch_data()
{
    // The reads one channel gets, what it answers, and what reaches the
    // program: VFO A and mode sets (0 and -1: none), whether the
    // transmitter is keyed, and the power (-1: not asked).
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<double>("vfoA");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<int>("power");
    // The set reaches the program as 7.1 MHz, yet FA still answers 1.9 MHz: in dispatch() nothing
    // on the program's side reports a new frequency back. MD1 on the port arrives as mode 3 in the
    // program's numbering.
    QTest::newRow("a read after ; cut from its digit")
        << QList<QByteArray>{"FA00007100000;MD", "1;", "FA;"} << QByteArray("FA00001900000;") << 7100000.0 << 3
        << false << -1;
    QTest::newRow("IF then a set cut in two") << QList<QByteArray>{"IF;FA000", "07150000;"} << kIdle << 7150000.0
                                              << -1 << false << -1;
    QTest::newRow("NUL in front") << QList<QByteArray>{bytes("\0IF;", 4)} << kIdle << 0.0 << -1 << false << -1;
    // The three answers come back in the order of the commands, with the NUL leaving no trace.
    QTest::newRow("NUL between") << QList<QByteArray>{bytes("FA;\0MD;IF;", 10)}
                                 << QByteArray("FA00001900000;MD3;") + kIdle << 0.0 << -1 << false << -1;
    // The monitor field holds 000 to 009; the program's level is 0 to 100
    // (100 at the start). A set reads back as itself.
    QTest::newRow("monitor at the start") << QList<QByteArray>{"ML;"} << QByteArray("ML009;") << 0.0 << -1 << false
                                          << -1;
    for (const int step : {0, 5, 9}) {
        // Pads to the three digits of the field, so step 5 becomes 005 and the row sends ML005;ML;
        // and expects ML005; once, because the set itself gives no answer.
        const QByteArray field = QByteArray::number(step).rightJustified(3, '0');
        QTest::addRow("monitor set and read %d", step)
            << QList<QByteArray>{"ML" + field + ";ML;"} << "ML" + field + ";" << 0.0 << -1 << false << -1;
    }
    // A value too large is limited to the top step and not refused: there is no "?;" in the
    // answer.
    QTest::newRow("monitor above its field") << QList<QByteArray>{"ML999;ML;"} << QByteArray("ML009;") << 0.0 << -1
                                             << false << -1;
    // The sign is refused with "?;" and the level set just before stays at 005.
    QTest::newRow("monitor with a sign") << QList<QByteArray>{"ML005;ML-99;ML;"} << QByteArray("?;ML005;") << 0.0
                                         << -1 << false << -1;
    // Without the receiver digit each of the three reads is refused separately, and the complete
    // SQ0 after them is still answered.
    QTest::newRow("squelch and gain reads without receiver")
        << QList<QByteArray>{"SQ;AG;SM;SQ0;"} << QByteArray("?;?;?;SQ0072;") << 0.0 << -1 << false << -1;
    QTest::newRow("blank inside TX") << QList<QByteArray>{"T X;"} << QByteArray("?;") << 0.0 << -1 << false << -1;
    QTest::newRow("0xff inside TX") << QList<QByteArray>{"T\xffX;"} << QByteArray("?;") << 0.0 << -1 << false << -1;
    QTest::newRow("noise in front and inside TX") << QList<QByteArray>{"\xfeT\xfe\xfeX;"} << QByteArray("?;") << 0.0
                                                  << -1 << false << -1;
    QTest::newRow("digit inside TX") << QList<QByteArray>{"T1X;"} << QByteArray("?;") << 0.0 << -1 << false << -1;
    QTest::newRow("noise in TX across reads") << QList<QByteArray>{"T", "\xff", "X;"} << QByteArray("?;") << 0.0 << -1
                                              << false << -1;
    QTest::newRow("noise inside power off") << QList<QByteArray>{"\x80P\x81S0;"} << QByteArray("?;") << 0.0 << -1
                                            << false << -1;
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the 4074000 would become part of the escape.
    QTest::newRow("noise inside a frequency set") << QList<QByteArray>{"FA0001\xff""4074000;"} << QByteArray("?;")
                                                  << 0.0 << -1 << false << -1;
    // Line noise of any length in front of a command, then one noise byte
    // and the command: refused whole, in one read or in pieces, whether or
    // not the noise outgrew what an unfinished command keeps.
    const char noiseBytes[] = {'\xff', ' ', '\0'};
    // Walks through the three noise bytes from row to row, so 200 bytes before TX get 0xff, 200
    // before PS0 a blank, 4096 before TX a NUL, and so on.
    int noiseIndex = 0;
    for (const int length : {200, 4096, 8193, 20 * 1024, 64 * 1024}) {
        for (const QByteArray& command : {QByteArray("TX;"), QByteArray("PS0;")}) {
            const char noise = noiseBytes[noiseIndex++ % 3];
            const QByteArray whole = QByteArray(length, 'A') + noise + command;
            QList<QByteArray> pieces;
            // Cuts into reads of 1000 bytes, the last one shorter: 8193 letters, the noise byte
            // and TX; make 8197 bytes, hence nine reads with 197 bytes in the last. The 200-byte
            // rows fit in one read either way.
            for (int at = 0; at < whole.size(); at += 1000)
                pieces << whole.mid(at, 1000);
            for (const bool cut : {false, true}) {
                // The noise byte is printed as a number in the row name, since a blank or a NUL
                // would not show.
                QTest::addRow("%d bytes of A, 0x%02x, %s %s", length, quint8(noise), command.constData(),
                              cut ? "in pieces" : "in one read")
                    << (cut ? pieces : QList<QByteArray>{whole}) << QByteArray("?;") << 0.0 << -1 << false << -1;
            }
        }
    }
    // The same channel keys and powers off when asked in form.
    QTest::newRow("TX keys") << QList<QByteArray>{"TX;"} << QByteArray() << 0.0 << -1 << true << -1;
    // Counterpart of the noisy rows: the same cut without a foreign byte between the halves must
    // still key.
    QTest::newRow("TX cut in two keys") << QList<QByteArray>{"T", "X;"} << QByteArray() << 0.0 << -1 << true << -1;
    QTest::newRow("power off") << QList<QByteArray>{"PS0;"} << QByteArray() << 0.0 << -1 << false << 0;
}

void tst_cat_framer::dispatch()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QByteArray, answers);
    QFETCH(double, vfoA);
    QFETCH(int, mode);
    QFETCH(bool, keyed);
    QFETCH(int, power);
    // Two command objects joined in both directions: the channel works on one, and the spies on
    // the other see what would reach the program.
    tarvCommand bus{false, false};
    tarvCommand host{false, false};
    QObject::connect(&bus, &tarvCommand::sCommand, &host, &tarvCommand::setCommand);
    QObject::connect(&host, &tarvCommand::sCommand, &bus, &tarvCommand::setCommand);
    RecordingKeys keys;
    bus.setCwKeyControl(&keys);
    Control channel(0, &bus);
    QSignalSpy vfo(&host, &tarvCommand::sRxVfo);
    QSignalSpy modes(&host, &tarvCommand::sRxMode);
    QSignalSpy powers(&host, &tarvCommand::sTarvStart);
    QSignalSpy speed(&host, &tarvCommand::sCwSpeed);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    for (const QByteArray& read : reads)
        channel.readBytes(read, &out);
    // No event has been processed since the reads, so this also fixes that answers are written at
    // once and do not wait for the timer.
    QCOMPARE(out.data(), answers);
    // A set after the row's reads: once it has reached the program, so has
    // everything the reads asked for (the timer hands them on in order).
    channel.readBytes("KS017;", &out);
    QTRY_VERIFY_WITH_TIMEOUT(!speed.isEmpty(), 10000);
    QCOMPARE(speed.last(), QVariantList({17u}));
    // Compared again to show that neither the speed set nor the time spent in the event loop added
    // an answer.
    QCOMPARE(out.data(), answers);

    QList<QVariantList> vfoSets;
    for (const QVariantList& call : qAsConst(vfo))
        vfoSets << call;
    QList<QVariantList> wanted;
    // Receiver 0, VFO 0 and the frequency in Hz. Comparing whole lists also catches a set that
    // came twice or one that should not have come at all.
    if (vfoA > 0)
        wanted << QVariantList({0u, 0u, vfoA});
    QCOMPARE(vfoSets, wanted);
    QCOMPARE(modes.count(), mode >= 0 ? 1 : 0);
    if (mode >= 0)
        QCOMPARE(modes.at(0), QVariantList({0u, 0u, uint(mode)}));
    // Only a switch to transmit counts; calls that switch it off do not make the row fail.
    bool transmitted = false;
    for (const auto& call : keys.calls())
        transmitted = transmitted || (call.kind == QLatin1String("trx") && call.state);
    QCOMPARE(transmitted, keyed);
    QCOMPARE(powers.count(), power >= 0 ? 1 : 0);
    // The second argument is the wanted power state, so the PS0 row with power 0 expects false.
    if (power >= 0)
        QCOMPARE(powers.at(0), QVariantList({0u, power != 0}));
}

void tst_cat_framer::answersWhatTheReceiverHolds_data()
{
    // A frequency set over the port, what the receiver does with it (takes
    // it, refuses it, or reports something else of its own), and what FA and
    // IF answer afterwards. The receiver starts on 1.9 MHz.
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<double>("reported");
    QTest::addColumn<QByteArray>("answers");
    // The frequency 14234567 padded to eleven digits. Besides it, the digit that is 3 in kIdle is
    // 7 here.
    const QByteArray idle14 = "IF0001423456700000+000000000070000000;";
    // The reported value is used only by rows whose receiver "reports"; elsewhere the 0.0 is a
    // filler.
    QTest::newRow("taken") << QByteArray("FA00014234567;") << "takes" << 0.0 << "FA00014234567;" + idle14;
    // The word "refuses" matches neither branch of the receiver's handler, so nothing is reported
    // and the channel must go on answering the old frequency, not the one it was asked to set.
    QTest::newRow("refused, locked") << QByteArray("FA00014234567;") << "refuses" << 0.0
                                     << "FA00001900000;" + kIdle;
    QTest::newRow("refused, out of the radio's range") << QByteArray("FA00999999999;") << "refuses" << 0.0
                                                       << "FA00001900000;" + kIdle;
    QTest::newRow("a negative report is no frequency") << QByteArray("FA00000000000;") << "reports" << -120825.0
                                                       << "FA00001900000;" + kIdle;
    // Comparisons with NaN are false, so a plain test for a negative value would let this one
    // through; it needs its own row.
    QTest::newRow("a report that is not a number") << QByteArray("FA00000000000;") << "reports"
                                                   << std::numeric_limits<double>::quiet_NaN()
                                                   << "FA00001900000;" + kIdle;
}

void tst_cat_framer::answersWhatTheReceiverHolds()
{
    QFETCH(QByteArray, set);
    QFETCH(QString, receiver);
    QFETCH(double, reported);
    QFETCH(QByteArray, answers);
    tarvCommand bus{false, false};
    tarvCommand host{false, false};
    QObject::connect(&bus, &tarvCommand::sCommand, &host, &tarvCommand::setCommand);
    QObject::connect(&host, &tarvCommand::sCommand, &bus, &tarvCommand::setCommand);
    Control channel(0, &bus);
    // Counts the sets that arrive, whatever the receiver then does with them.
    QSignalSpy sets(&host, &tarvCommand::sRxVfo);
    // The program's side: its receiver reports what it holds, as the
    // transceiver window does after a tuning it took.
    QObject::connect(&host, &tarvCommand::sRxVfo, &host, [&](quint32 trx, quint32 vfo, double hz) {
        if (receiver == QLatin1String("takes"))
            host.rxVfo(trx, vfo, hz);
        else if (receiver == QLatin1String("reports"))
            host.rxVfo(trx, vfo, reported);
    });
    QSignalSpy speed(&host, &tarvCommand::sCwSpeed);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // A set after the frequency: once it has reached the program, so has the
    // frequency, and the receiver's report has come back the same way.
    channel.readBytes(set + "KS017;", &out);
    QTRY_VERIFY_WITH_TIMEOUT(!speed.isEmpty(), 10000);
    // The channel passes on even a frequency the receiver will refuse; that decision is made on
    // the program's side.
    QCOMPARE(sets.count(), 1);
    // Lets a report still waiting in the event queue reach the channel before the reads below ask
    // for it.
    QCoreApplication::processEvents();
    // Both reads go in together, so FA and IF must agree on the frequency. The buffer holds
    // nothing else, because the two sets before gave no answer.
    channel.readBytes("FA;IF;", &out);
    QCOMPARE(out.data(), answers);
}

QTEST_MAIN(tst_cat_framer)
#include "tst_cat_framer.moc"
