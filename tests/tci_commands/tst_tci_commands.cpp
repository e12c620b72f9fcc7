// The transmit, switch, offset, volume, CW, spot and focus commands as two
// clients of one shared state see them. Each client is a parser with the
// whole command table, as a connection builds it; what a client sends goes
// to its parser, what its commands send is recorded.
//
// Sets pass coalescing cells, so a row that expects a report waits for it;
// a row that expects nothing gives the cells several periods first.

#include "CwStateMachine.h"
#include "IqServer.h"
#include "SpotServer.h"
#include "TciCommandFocus.h"
#include "TciCommandOffset.h"
#include "TciCommandReceiver.h"
#include "TciCommandSpot.h"
#include "TciCommandSwitch.h"
#include "TciCommandTable.h"
#include "TciCommandTransmit.h"
#include "TciParser.h"
#include "TciTrxState.h"

#include <QHash>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace Kestrova;

namespace {

// Long enough for every cell (50 and 100 ms) to have passed its value on
// several times, on a loaded machine too.
constexpr int QuietMs = 400;

// One client: its own parser and command table on the shared state.
class Client
{
public:
    explicit Client(TciTrxState& shared)
    {
        // The commands become children of owner and register with the parser. The recording is
        // connected before sendStatus(), otherwise the status dump would be lost to the tests that
        // read it.
        createTciCommands(parser, shared, own, &owner);
        QObject::connect(&parser, &TciParser::message, [this](const QString& m) { received << m; });
        parser.sendStatus();
    }
    // The connection goes as a closing one does: commands before the parser.
    ~Client() { qDeleteAll(owner.findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly)); }

    // Runs the parser directly. Answers to queries may be recorded on return, while a set that
    // goes through a cell is reported only once the event loop has run.
    void send(const QString& text) { parser.processString(text); }

    // Cells of the coalescing commands.
    int cells() const
    {
        // Adds up the cells of the five command types that hold them. A fresh client has 0, so a
        // test can tell a request refused at the door from one that made a cell and was dropped
        // later.
        int n = 0;
        for (auto* c : owner.findChildren<TciCommandTransmitSwitch*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<TciCommandSwitch*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<TciCommandOffset*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<TciCommandRxEnable*>())
            n += c->cellCount();
        for (auto* c : owner.findChildren<TciCommandTxEnable*>())
            n += c->cellCount();
        return n;
    }

    // Members are destroyed from the bottom up, so the parser would go before owner and the
    // commands in it. That is why the destructor empties owner by hand. The client's own state
    // stands first because the commands were built on it and must not outlive it.
    TciTrxState own{false, nullptr};
    QObject owner;
    TciParser parser;
    QStringList received;
};

// Key changes of a keyer, stamped with the time the test gave it, read back
// as text (lower case, one blank between words).
class MorseReader : public QObject
{
public:
    explicit MorseReader(CwStateMachine* keyer)
        : m_keyer(keyer)
    {
        // The direct connection runs the lambda inside process(), while m_now is still the tick
        // being handled. A queued one would stamp the key change with a later tick, or not at all
        // without an event loop.
        connect(keyer, &CwStateMachine::keyer, this, [this](bool down) { m_events.push_back({m_now, down}); },
                Qt::DirectConnection);
    }

    // Runs the keyer one tick (1 ms) at a time from `from` until it is
    // idle; false if it never is.
    bool run(qint64 from, qint64 limitMs = 120000)
    {
        // Time here is the number of process() calls, not the clock, so minutes of keying are read
        // in an instant. The limit of 120000 ticks stands for two minutes and ends a run that
        // would otherwise hang the test.
        for (m_now = from; m_now <= from + limitMs; ++m_now) {
            m_keyer->process();
            // Asked after the tick, so at least one tick runs: waiting text gets its chance to
            // start, and a keyer with nothing to send still yields true.
            if (!m_keyer->isBusy())
                return true;
        }
        return false;
    }

    QString text(unsigned int wpm) const
    {
        static const QHash<QString, QChar> codes = table();
        // One unit is the length of a dot in ms: at 30 wpm 1200 / 30 = 40. The limits below lie
        // between the nominal lengths: a mark under 80 ms is a dot (40) and otherwise a dash
        // (120); a gap from 80 ms ends a letter (120), and one from 200 ms ends a word as well
        // (280). The speed must not be zero, and must be the one the text was keyed at.
        const qint64 unit = 1200 / wpm;
        QString out;
        QString symbol;
        // Turns the collected marks into one character. An unknown pattern becomes '#', so a
        // wrongly keyed letter makes the comparison fail instead of vanishing. With no marks
        // collected nothing is added.
        auto flush = [&] {
            if (!symbol.isEmpty())
                out += codes.value(symbol, QLatin1Char('#'));
            symbol.clear();
        };
        // Each event lasts until the next one, so the last has no length and only closes the
        // interval before it. Written as i + 1 < size() because size() - 1 would wrap round to a
        // huge number when nothing was keyed.
        for (size_t i = 0; i + 1 < m_events.size(); ++i) {
            const qint64 length = m_events[i + 1].ms - m_events[i].ms;
            if (m_events[i].down) {
                symbol += length < 2 * unit ? QLatin1Char('.') : QLatin1Char('-');
            } else if (length >= 2 * unit) {
                // A word gap is a letter gap too: the letter is closed first, then the blank
                // follows it. A gap of one unit, between the marks of a letter, falls through and
                // adds nothing.
                flush();
                if (length >= 5 * unit)
                    out += QLatin1Char(' ');
            }
        }
        // No gap follows the last letter, so it is still waiting in symbol when the loop ends.
        flush();
        return out;
    }

    qint64 now() const { return m_now; }

private:
    struct Event
    {
        qint64 ms;
        bool down;
    };

    static QHash<QString, QChar> table()
    {
        // The position gives the letter: index 0, ".-", is 'a' and index 2, "-.-.", is 'c'. The
        // digits below work the same way from '0', so neither list may be reordered.
        const char* letters[] = {".-",   "-...", "-.-.", "-..",  ".",    "..-.", "--.",  "....", "..",
                                 ".---", "-.-",  ".-..", "--",   "-.",   "---",  ".--.", "--.-", ".-.",
                                 "...",  "-",    "..-",  "...-", ".--",  "-..-", "-.--", "--.."};
        const char* digits[] = {"-----", ".----", "..---", "...--", "....-",
                                ".....", "-....", "--...", "---..", "----."};
        QHash<QString, QChar> t;
        for (int i = 0; i < 26; ++i)
            t.insert(QLatin1String(letters[i]), QLatin1Char(char('a' + i)));
        for (int i = 0; i < 10; ++i)
            t.insert(QLatin1String(digits[i]), QLatin1Char(char('0' + i)));
        // Punctuation the reader knows besides letters and digits. A test that keys another sign
        // needs it added here, or it is read back as '#'.
        t.insert(QStringLiteral("--..--"), QLatin1Char(','));
        t.insert(QStringLiteral("---..."), QLatin1Char(':'));
        t.insert(QStringLiteral("-.-.-."), QLatin1Char(';'));
        t.insert(QStringLiteral("..--.-"), QLatin1Char('_'));
        t.insert(QStringLiteral("-..-."), QLatin1Char('/'));
        return t;
    }

    CwStateMachine* m_keyer;
    qint64 m_now = 0;
    // Key changes in the order they came. They are not cleared by run(), so text() covers
    // everything since the reader was made.
    std::vector<Event> m_events;
};

} // namespace

// Qt Test calls init() and cleanup() around every test and every data row, so each row starts with
// a new shared state and two newly connected clients. The "_data" functions run before that and
// may not touch the members.
class TstTciCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statusDump();

    void transmit_data();
    void transmit();
    void transmitSource();
    void connectingLeavesTransmission();
    void closingSwitchesOffItsTransmission_data();
    void closingSwitchesOffItsTransmission();
    void receiveOnly();
    void setsBeyondTheCountMakeNoCell_data();
    void setsBeyondTheCountMakeNoCell();
    void txEnable();
    void nothingKeys_data();
    void nothingKeys();
    void stopEndsTransmit();

    void frequencyWords_data();
    void frequencyWords();

    void drive_data();
    void drive();
    void meterReports();

    void switches_data();
    void switches();

    void offsets_data();
    void offsets();

    void volume_data();
    void volume();

    void cwKeying_data();
    void cwKeying();
    void cwCallsign();
    void cwAfterItsSwitches();
    void cwStop();
    void speed_data();
    void speed();

    void spot_data();
    void spot();
    void spotDeleteAndClear();
    void clickedOnSpot();

    void focus();
    void panels_data();
    void panels();

private:
    // Sends text from a, then waits for the expected lines at a and at b
    // (or, when neither expects any, gives the cells QuietMs) and compares.
    void exchange(const QString& text, const QStringList& toA, const QStringList& toB);

    // The clients refer to this state, so it is declared first and thereby destroyed last.
    std::unique_ptr<TciTrxState> m_state;
    std::unique_ptr<Client> m_a;
    std::unique_ptr<Client> m_b;
};

void TstTciCommands::init()
{
    m_state = std::make_unique<TciTrxState>(true, nullptr);
    // Set before the clients connect, because their status dump has one line per transceiver. With
    // a count of 2 the valid indexes are 0 and 1.
    m_state->setTrxCount(2);
    // A radio that runs: what keys here could key it.
    m_state->start();
    // IqServer and SpotServer are shared by the whole process and outlive the state, so what an
    // earlier row left in them has to be put back here; otherwise results would depend on the
    // order of the tests.
    IqServer::instance()->setTxInput(IqServerAbstract::TxInputDefault);
    IqServer::instance()->setTciTrx(false);
    SpotServer::instance()->clear();
    m_a = std::make_unique<Client>(*m_state);
    m_b = std::make_unique<Client>(*m_state);
}

void TstTciCommands::cleanup()
{
    // A closing client may still switch off its own transmission through the shared state, so the
    // state goes last. A test that has already dropped a client is no trouble: resetting an empty
    // pointer does nothing.
    m_a.reset();
    m_b.reset();
    m_state.reset();
}

void TstTciCommands::exchange(const QString& text, const QStringList& toA, const QStringList& toB)
{
    // Drops the status dump and whatever the preparation of the test reported, so the comparison
    // below covers the answers to this text alone.
    m_a->received.clear();
    m_b->received.clear();
    m_a->send(text);
    if (toA.isEmpty() && toB.isEmpty()) {
        QTest::qWait(QuietMs);
    } else {
        // Waits for at least the expected number of lines, not for equality, so a surplus ends the
        // wait and then fails the comparison with both lists printed. On a failure the macros
        // leave this function only; the calling test is marked as failed but goes on.
        QTRY_VERIFY_WITH_TIMEOUT(m_a->received.size() >= toA.size() && m_b->received.size() >= toB.size(), 20000);
        // A second delivery would come within one more period.
        QTest::qWait(150);
    }
    QCOMPARE(m_a->received, toA);
    QCOMPARE(m_b->received, toB);
}

void TstTciCommands::statusDump()
{
    // Filled while init() connected the client, so nothing has to be sent or waited for.
    const QStringList& dump = m_a->received;
    for (const char* word : {"tx_enable", "trx", "tune", "rit_enable", "xit_enable", "split_enable",
                                "sql_enable", "rx_mute", "ctcss_enable", "rit_offset", "xit_offset", "sql_level",
                                "ctcss_mode", "ctcss_rx_tone", "ctcss_tx_tone", "ctcss_level"}) {
        const QStringList lines = dump.filter(QRegularExpression(QStringLiteral("^%1:").arg(word)));
        // Exactly one line per transceiver, index 0 before index 1. The pattern is anchored and
        // ends in the colon, so "trx:" cannot match a longer word.
        QVERIFY2(lines.size() == 2, word);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("%1:0,").arg(word)), word);
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("%1:1,").arg(word)), word);
    }
    // Words without a transceiver index, and a few with one, in full with their starting values.
    // The count must be 1: a line sent twice is as wrong as a missing one.
    for (const char* line : {"drive:0;", "tune_drive:0;", "volume:0;", "mute:false;", "cw_macros_speed:30;",
                                "cw_macros_delay:50;", "app_focus:false;", "pultex_switch_rx:0,0;",
                                "pultex_switch_channel:0,0;", "trx:0,false;", "rit_offset:1,0;"})
        QVERIFY2(dump.count(QLatin1String(line)) == 1, line);
    // Reports of events and words that only act have no state to dump. These are prefixes, so
    // "spot" covers spot_delete and spot_clear too. "cw_macros:" keeps its colon because
    // cw_macros_speed and cw_macros_delay do belong in the dump.
    for (const char* word : {"tx_power", "tx_swr", "tx_footswitch", "cw_macros:", "cw_macros_stop", "cw_msg",
                                "spot", "callsign_send", "set_in_focus", "clicked_on_spot", "cw_macros_speed_up",
                                "cw_macros_speed_down"})
        QVERIFY2(dump.filter(QRegularExpression(QStringLiteral("^%1").arg(word))).isEmpty(), word);
}

// ---- trx and tune ---------------------------------------------------------------------------

void TstTciCommands::transmit_data()
{
    QTest::addColumn<bool>("onBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onAfter");
    QTest::addColumn<QStringList>("toA");
    QTest::addColumn<QStringList>("toB");

    const QStringList on{"trx:0,true;"};
    const QStringList off{"trx:0,false;"};
    QTest::newRow("on") << false << "trx:0,true" << true << on << on;
    QTest::newRow("upper case") << false << "TRX:0,TRUE" << true << on << on;
    QTest::newRow("off") << true << "trx:0,false" << false << off << off;
    // Both requests land in the same cell before it passes anything on, so only false arrives. The
    // state was false already: A still gets its answer, B hears nothing because nothing changed.
    QTest::newRow("on then off in one period: off, unchanged") << false << "trx:0,true;trx:0,false" << false
                                                              << off << QStringList();
    QTest::newRow("off then on in one period: on, unchanged") << true << "trx:0,false;trx:0,true" << true << on
                                                             << QStringList();
    QTest::newRow("repeated on") << true << "trx:0,true" << true << on << QStringList();
    // trx accepts an additional field before the index, while tune refuses the same form in the
    // last row.
    QTest::newRow("three fields") << false << "trx:x:0,true" << true << on << on;
    QTest::newRow("with a source") << false << "trx:0,true,mic" << true << on << on;
    QTest::newRow("query") << true << "trx:0" << true << on << QStringList();
    QTest::newRow("query beyond the count") << false << "trx:5" << false << QStringList() << QStringList();
    // A word that is neither true nor false is dropped without an answer. Taking it for false
    // would show here as a line "trx:0,false;" at A.
    QTest::newRow("unknown word") << false << "trx:0,maybe" << false << QStringList() << QStringList();
    QTest::newRow("index not a number") << false << "trx:z,true" << false << QStringList() << QStringList();
    QTest::newRow("tune") << false << "tune:0,true" << false << QStringList{"tune:0,true;"}
                          << QStringList{"tune:0,true;"};
    QTest::newRow("tune of three fields not taken") << false << "tune:x:0,true" << false << QStringList()
                                                    << QStringList();
}

void TstTciCommands::transmit()
{
    QFETCH(bool, onBefore);
    QFETCH(QString, text);
    QFETCH(bool, onAfter);
    QFETCH(QStringList, toA);
    QFETCH(QStringList, toB);

    // Done before the spy exists, so this change is not counted. The lines it causes are dropped
    // by exchange().
    if (onBefore)
        QVERIFY(m_state->setTrx(0, true));
    QSignalSpy changes(m_state.get(), &TciTrxState::trxChanged);
    exchange(text, toA, toB);
    QCOMPARE(m_state->trx(0), onAfter);
    // A repeated or cancelled request must not raise the signal, even though the asker is
    // answered.
    QCOMPARE(changes.count(), onBefore == onAfter ? 0 : 1);
}

// The steps build on one another: refused, applied, repeated, ended, then a transmission started
// by the program. Each leaves the state the next one starts from, so they cannot be reordered or
// split up freely.
void TstTciCommands::transmitSource()
{
    IqServer* iq = IqServer::instance();

    // Refused in wfm: the asker learns it is off, the source stays.
    m_state->setModulation(0, QStringLiteral("wfm"));
    exchange(QStringLiteral("trx:0,true,vac"), {"trx:0,false;"}, {});
    // Checked after the answer has come: a refused request must not have switched the source on
    // its way to the refusal.
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputDefault);
    QVERIFY(!iq->tciTrx());
    QVERIFY(!m_state->trx(0));

    // Applied: TCI audio from the named source.
    m_state->setModulation(0, QStringLiteral("usb"));
    exchange(QStringLiteral("trx:0,true,vac"), {"trx:0,true;"}, {"trx:0,true;"});
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputVac);
    QVERIFY(iq->tciTrx());

    // Repeated, also without a source: the transmission keeps its audio.
    exchange(QStringLiteral("trx:0,true"), {"trx:0,true;"}, {});
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputVac);
    QVERIFY(iq->tciTrx());

    // Off: back to the default source.
    exchange(QStringLiteral("trx:0,false"), {"trx:0,false;"}, {"trx:0,false;"});
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputDefault);
    QVERIFY(!iq->tciTrx());

    // The program's own transmission is not made a TCI one by a repeated
    // request.
    QVERIFY(m_state->setTrx(0, true));
    // Only a request that really starts the transmission may choose its source. Here it was
    // running already, so "mic" is ignored, though A is told that it is on.
    exchange(QStringLiteral("trx:0,true,mic"), {"trx:0,true;"}, {});
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputDefault);
    QVERIFY(!iq->tciTrx());
}

void TstTciCommands::connectingLeavesTransmission()
{
    QVERIFY(m_state->setTrx(0, true));
    QVERIFY(m_state->setTune(1, true));
    // Watching from before the third client connects, so a change made by its constructor would be
    // counted as well.
    QSignalSpy trx(m_state.get(), &TciTrxState::trxChanged);
    QSignalSpy tune(m_state.get(), &TciTrxState::tuneChanged);
    Client c(*m_state);
    // The dump reads the state without making cells. A cell filled with a starting "false" would
    // hand it on a period later and end the running transmission.
    QCOMPARE(c.cells(), 0);
    QVERIFY(c.received.contains("trx:0,true;"));
    QVERIFY(c.received.contains("tune:1,true;"));
    QTest::qWait(QuietMs);
    QVERIFY(m_state->trx(0));
    QVERIFY(m_state->tune(1));
    QCOMPARE(trx.count(), 0);
    QCOMPARE(tune.count(), 0);
    // Two words for two transceivers make four lines: the dump and no later repetition.
    QCOMPARE(c.received.filter(QRegularExpression("^(trx|tune):")).size(), 4);
}

void TstTciCommands::closingSwitchesOffItsTransmission_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("byClient");
    QTest::addColumn<bool>("onAfterClose");
    QTest::newRow("trx the client switched on") << "trx" << true << false;
    QTest::newRow("trx the program switched on") << "trx" << false << true;
    QTest::newRow("tune the client switched on") << "tune" << true << false;
    QTest::newRow("tune the program switched on") << "tune" << false << true;
}

void TstTciCommands::closingSwitchesOffItsTransmission()
{
    QFETCH(QString, word);
    QFETCH(bool, byClient);
    QFETCH(bool, onAfterClose);
    const bool isTrx = word == QLatin1String("trx");
    auto on = [&] { return isTrx ? m_state->trx(0) : m_state->tune(0); };

    const QString onLine = QStringLiteral("%1:0,true;").arg(word);
    // The same transmission is started either by A's request or directly on the state. The
    // difference lies in who owns it, and that decides whether closing A ends it.
    if (byClient)
        exchange(QStringLiteral("%1:0,true").arg(word), {onLine}, {onLine});
    else
        QVERIFY(isTrx ? m_state->setTrx(0, true) : m_state->setTune(0, true));
    QVERIFY(on());

    m_b->received.clear();
    // Everything happens inside this call: the checks below do not wait, so the switching off and
    // its report to B may not be left to a cell that dies with the client.
    m_a.reset();
    QCOMPARE(on(), onAfterClose);
    QCOMPARE(m_b->received, onAfterClose ? QStringList() : QStringList{QStringLiteral("%1:0,false;").arg(word)});
}

void TstTciCommands::receiveOnly()
{
    m_state->setReceiveOnly(true);
    // In receive-only operation even the asker gets no answer, unlike a stopped radio, where a
    // request to transmit is answered "false".
    exchange(QStringLiteral("trx:0,true;tune:0,true"), {}, {});
    QVERIFY(!m_state->trx(0));
    QVERIFY(!m_state->tune(0));
}

void TstTciCommands::setsBeyondTheCountMakeNoCell_data()
{
    QTest::addColumn<QString>("text");
    // The count is 2, so 2 is the first index outside. 4000000000 fits an unsigned 32-bit number
    // but is negative as a signed one, so it would slip past a signed test against the count.
    QTest::newRow("trx at ten") << "trx:10,true";
    QTest::newRow("trx huge") << "trx:4000000000,true";
    QTest::newRow("trx at the count") << "trx:2,true";
    QTest::newRow("tune at twelve") << "tune:12,true";
    QTest::newRow("rit_enable at three") << "rit_enable:3,true";
    QTest::newRow("rx_mute at the count") << "rx_mute:2,true";
    QTest::newRow("ctcss_enable far") << "ctcss_enable:99,false";
    QTest::newRow("rit_offset at five") << "rit_offset:5,10";
    QTest::newRow("sql_level at the count") << "sql_level:2,-20";
    QTest::newRow("ctcss_level far") << "ctcss_level:99,50";
    QTest::newRow("rx_enable at the count") << "rx_enable:2,true";
    QTest::newRow("tx_enable far") << "tx_enable:4000000000,true";
}

void TstTciCommands::setsBeyondTheCountMakeNoCell()
{
    QFETCH(QString, text);
    exchange(text, {}, {});
    // Silence alone would not do: a cell made per index would let a client use up memory with
    // requests that have no effect. The index must be refused before a cell is made.
    QCOMPARE(m_a->cells(), 0);
}

void TstTciCommands::txEnable()
{
    // Starts from true, so the first "false" is a change and reaches both clients. The same
    // request again is unchanged and, unlike trx, is not even answered to the asker; the query is
    // answered to the asker alone.
    m_state->setTxEnable(1, true);
    exchange(QStringLiteral("tx_enable:1,false"), {"tx_enable:1,false;"}, {"tx_enable:1,false;"});
    QVERIFY(!m_state->txEnable(1));
    exchange(QStringLiteral("tx_enable:1,false"), {}, {});
    exchange(QStringLiteral("tx_enable:1"), {"tx_enable:1,false;"}, {});
}

// A request to transmit that nothing can key is answered "false" and
// changes nothing: the radio stopped, or the second receiver switched off.
void TstTciCommands::nothingKeys_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("trx");
    // Stopped gives four rows, both words at both transceivers. With the second receiver off only
    // transceiver 1 is meant, which adds two.
    for (const char* state : {"stopped", "rx2 off"}) {
        for (const char* word : {"trx", "tune"}) {
            for (int trx : {0, 1}) {
                // The first receiver is always on.
                if (QLatin1String(state) == QLatin1String("rx2 off") && trx == 0)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1:%2,true, %3").arg(word).arg(trx).arg(state)))
                    << state << word << trx;
            }
        }
    }
}

void TstTciCommands::nothingKeys()
{
    QFETCH(QString, state);
    QFETCH(QString, word);
    QFETCH(int, trx);
    // The second receiver is on but for the row that switches it off.
    m_state->setRxEnable(1, state != QLatin1String("rx2 off"));
    if (state == QLatin1String("stopped"))
        m_state->stop();
    // Set up after the state was prepared, so what stopping the radio may raise is not counted. A
    // request that was switched on and straight off again would show as two changes.
    QSignalSpy trxChanges(m_state.get(), &TciTrxState::trxChanged);
    QSignalSpy tuneChanges(m_state.get(), &TciTrxState::tuneChanged);
    const QString off = QStringLiteral("%1:%2,false;").arg(word).arg(trx);
    // The answer goes to the asker alone; B saw no change and must not hear of the attempt.
    exchange(QStringLiteral("%1:%2,true").arg(word).arg(trx), {off}, {});
    QVERIFY(!m_state->trx(uint(trx)));
    QVERIFY(!m_state->tune(uint(trx)));
    QCOMPARE(trxChanges.count(), 0);
    QCOMPARE(tuneChanges.count(), 0);
    // Asked again later: still what the radio does.
    exchange(QStringLiteral("%1:%2").arg(word).arg(trx), {off}, {});
}

// Stopping the radio ends transmit and tune, and every client hears it.
void TstTciCommands::stopEndsTransmit()
{
    m_state->setRxEnable(1, true);
    exchange(QStringLiteral("trx:0,true;tune:1,true"), {"trx:0,true;", "tune:1,true;"},
             {"trx:0,true;", "tune:1,true;"});
    m_a->received.clear();
    m_b->received.clear();
    // The reports must have reached both clients when this returns, as the checks below do not
    // wait. They look for the lines among others, since stopping may report more than these two.
    m_state->stop();
    QVERIFY(!m_state->trx(0));
    QVERIFY(!m_state->tune(1));
    for (Client* c : {m_a.get(), m_b.get()}) {
        QVERIFY2(c->received.contains("trx:0,false;"), qPrintable(c->received.join(QLatin1Char(' '))));
        QVERIFY2(c->received.contains("tune:1,false;"), qPrintable(c->received.join(QLatin1Char(' '))));
    }
    // A start afterwards keys nothing by itself.
    m_state->start();
    // Gives the cells several periods, so a "true" left over from before the stop would be handed
    // on and seen here.
    QTest::qWait(QuietMs);
    QVERIFY(!m_state->trx(0));
    QVERIFY(!m_state->tune(1));
}

// ---- dds, if and vfo ------------------------------------------------------------------------

namespace {

// The last value a client was told of a word's entry ("dds:0", "if:0,0",
// "vfo:0,0"), or absent.
std::optional<qlonglong> lastTold(const QStringList& received, const QString& entry)
{
    std::optional<qlonglong> value;
    // The comma belongs to the head, so "dds:0" does not match an entry that merely begins alike.
    // For "vfo:0,0" and the item "vfo:0,0,7050000" the rest is 7050000.
    const QString head = entry + QLatin1Char(',');
    for (const QString& line : received) {
        // One message may carry several commands, so each is split at the semicolons first. Later
        // items overwrite earlier ones, and the last one told remains.
        for (const QString& item : line.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (item.startsWith(head))
                value = item.mid(head.size()).toLongLong();
        }
    }
    return value;
}

} // namespace

void TstTciCommands::frequencyWords_data()
{
    // The radio's range 0 .. 160 MHz at a sample rate of 39062.5 Hz (IF
    // limits +-19531 Hz), tuned to 7.05 MHz (or 1800 Hz) with IF 0; then one
    // request. The window's part is played by the state's announcement of
    // the VFO that DDS and IF give, as the panorama makes it.
    QTest::addColumn<QString>("state");
    QTest::addColumn<qlonglong>("ddsBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("dds");
    QTest::addColumn<qlonglong>("ifA");

    const qlonglong top = 160000000;
    // The state is part of the row name because the same request runs in more than one state and
    // each row needs a name of its own.
    const auto row = [](const char* what, const QString& state, qlonglong before, const char* text, qlonglong dds,
                        qlonglong ifA) {
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(what), state)))
            << state << before << QString::fromLatin1(text) << dds << ifA;
    };
    // The limits hold whether the radio runs or not. For the IF row two of them apply: the IF
    // limit alone would allow -19531, but 1800 - 19531 lies below 0, so the IF stops at -1800 and
    // the VFO at 0.
    for (const QString& s : {QStringLiteral("on"), QStringLiteral("off")}) {
        // A negative DDS is refused and moves nothing.
        row("dds -1", s, 7050000, "dds:0,-1", 7050000, 0);
        // An IF is held to DDS + IF inside the range.
        row("if below the range", s, 1800, "if:0,0,-122625", 1800, -1800);
        // A VFO is held to the range.
        row("vfo negative", s, 7050000, "vfo:0,0,-5", 0, 0);
    }
    const QString on = QStringLiteral("on");
    row("dds -5000000", on, 7050000, "dds:0,-5000000", 7050000, 0);
    row("dds -2^63", on, 7050000, "dds:0,-9223372036854775808", 7050000, 0);
    // Zero is the lower end of the range and is taken, while the negative values above are
    // refused. Too high a value is treated differently: 200000000 is held to 160000000.
    row("dds 0", on, 7050000, "dds:0,0", 0, 0);
    row("dds beyond the range", on, 7050000, "dds:0,200000000", top, 0);
    // An IF is held to the IF limits.
    row("if 30000", on, 7050000, "if:0,0,30000", 7050000, 19531);
    row("if -30000", on, 7050000, "if:0,0,-30000", 7050000, -19531);
    // One more than a signed 32-bit number can hold. Cut down to 32 bits it would turn negative
    // and end at -19531, the wrong end.
    row("if 2^31", on, 7050000, "if:0,0,2147483648", 7050000, 19531);
    row("if at the limit", on, 7050000, "if:0,0,19531", 7050000, 19531);
    // With the DDS at 0 there is no room below, so even -1 is held to 0. The asker must still be
    // told, though nothing moved.
    row("if -1 at the bottom", on, 0, "if:0,0,-1", 0, 0);
    row("vfo 0", on, 7050000, "vfo:0,0,0", 0, 0);
    row("vfo beyond the range", on, 7050000, "vfo:0,0,999999999", top, 0);
    // While transmitting nothing is tuned: the asker learns the state.
    QTest::newRow("dds, transmitting") << "transmitting" << qlonglong(7050000) << "dds:0,7100000"
                                       << qlonglong(7050000) << qlonglong(0);
    // Both values were possible, so it is the transmission that keeps them out. The answer carries
    // the old value, which lets the client put its display right.
    QTest::newRow("if, transmitting") << "transmitting" << qlonglong(7050000) << "if:0,0,1000" << qlonglong(7050000)
                                      << qlonglong(0);
    QTest::newRow("dds -1, transmitting") << "transmitting" << qlonglong(7050000) << "dds:0,-1" << qlonglong(7050000)
                                          << qlonglong(0);
}

void TstTciCommands::frequencyWords()
{
    QFETCH(QString, state);
    QFETCH(qlonglong, ddsBefore);
    QFETCH(QString, text);
    QFETCH(qlonglong, dds);
    QFETCH(qlonglong, ifA);

    TciTrxState& s = *m_state;
    // Limits and sample rate come before the tuning, since the frequencies are held to them. Half
    // of 39062.5 is 19531.25, hence the IF limit of 19531.
    s.setVfoLimits(0, 160000000);
    s.setSampleRate(39062.5);
    // The window announces the VFO of each DDS or IF change.
    QObject window;
    // Moving the DDS shifts both channels, an IF just its own. The object window is the context of
    // the connections: it goes at the end of the test and takes them along before the lambdas'
    // reference to the state could dangle.
    connect(&s, &TciTrxState::ddsFreqChanged, &window, [&s](uint trx, double) {
        s.emitVfo(trx, 0);
        s.emitVfo(trx, 1);
    });
    connect(&s, &TciTrxState::ifFreqChanged, &window, [&s](uint trx, uint channel, double) { s.emitVfo(trx, channel); });
    s.setDdsFreq(0, double(ddsBefore));
    s.setIfFreq(0, 0, 0.0);
    s.setIfFreq(0, 1, 0.0);
    // Announced by hand as well, so both VFOs are known even where none of the sets above changed
    // a value and raised a signal.
    s.emitVfo(0, 0);
    s.emitVfo(0, 1);
    QCOMPARE(s.vfo(0, 0), ddsBefore);
    // The state is entered after the tuning, because a transmitting radio would refuse the
    // starting frequencies.
    if (state == QLatin1String("off"))
        s.stop();
    else if (state == QLatin1String("rx2 off"))
        s.setRxEnable(1, false);
    else if (state == QLatin1String("transmitting"))
        QVERIFY(s.setTrx(0, true));
    const QString modeBefore = s.modulation(0);
    // Past the hold-off of the announcement.
    QTest::qWait(int(TciTrxState::HoldOffMs) + 20);

    m_a->received.clear();
    m_b->received.clear();
    const QString word = text.section(QLatin1Char(':'), 0, 0);
    // A DDS belongs to a transceiver, an IF or VFO also to a channel, so the entry to look for has
    // one index or two: "dds:0" but "if:0,0".
    const QString entry = word == QLatin1String("dds") ? QStringLiteral("dds:0") : word + QStringLiteral(":0,0");
    m_a->send(text);
    // The asker hears an answer, a change or not; a second would come
    // within one more period of the cells.
    QTRY_VERIFY_WITH_TIMEOUT(lastTold(m_a->received, entry).has_value(), 20000);
    QTest::qWait(150);
    // What the state holds: a VFO that is DDS + IF, inside the range.
    QCOMPARE(qlonglong(s.ddsFreq(0)), dds);
    QCOMPARE(qlonglong(s.ifFreq(0, 0)), ifA);
    QCOMPARE(s.vfo(0, 0), dds + ifA);
    QVERIFY(s.vfo(0, 0) >= s.vfoMin() && s.vfo(0, 0) <= s.vfoMax());
    // The second channel was not addressed, yet a moved DDS carries it along, so it has to be
    // inside the range as well.
    QVERIFY(s.vfo(0, 1) >= s.vfoMin() && s.vfo(0, 1) <= s.vfoMax());
    QCOMPARE(s.modulation(0), modeBefore);
    // What the clients were told agrees with it; the asker hears an
    // answer even where nothing changed.
    const qlonglong held = word == QLatin1String("dds") ? dds : word == QLatin1String("if") ? ifA : dds + ifA;
    for (Client* c : {m_a.get(), m_b.get()}) {
        const QString seen = c->received.join(QLatin1Char(' '));
        // A client need not have been told of every word: B hears nothing where nothing changed.
        // What was told last must be right, though. For A the wait above has made sure that the
        // entry itself is there.
        if (const auto v = lastTold(c->received, entry))
            QVERIFY2(*v == held, qPrintable(seen));
        if (const auto v = lastTold(c->received, QStringLiteral("dds:0")))
            QVERIFY2(*v == dds, qPrintable(seen));
        if (const auto v = lastTold(c->received, QStringLiteral("if:0,0")))
            QVERIFY2(*v == ifA, qPrintable(seen));
        if (const auto v = lastTold(c->received, QStringLiteral("vfo:0,0")))
            QVERIFY2(*v == dds + ifA, qPrintable(seen));
        QVERIFY2(!seen.contains(QLatin1String("modulation:")), qPrintable(seen));
    }
}

// ---- drive ---------------------------------------------------------------------------------

void TstTciCommands::drive_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("drive");
    QTest::addColumn<int>("tuneDrive");
    QTest::addColumn<QStringList>("toA");
    QTest::addColumn<QStringList>("toB");

    // Both levels start at 25, so a value written to the wrong one of the two shows in the other
    // column.
    QTest::newRow("above the top") << 25 << "drive:150" << 100 << 25 << QStringList{"drive:100;"}
                                   << QStringList{"drive:100;"};
    QTest::newRow("below the bottom") << 25 << "drive:-5" << 0 << 25 << QStringList{"drive:0;"}
                                      << QStringList{"drive:0;"};
    // A stored 0 must count as a set; a test for "has a value" by its truth would lose it.
    QTest::newRow("zero is a set") << 25 << "drive:0" << 0 << 25 << QStringList{"drive:0;"}
                                   << QStringList{"drive:0;"};
    QTest::newRow("two in a period: the last") << 25 << "drive:30;drive:40" << 40 << 25
                                               << QStringList{"drive:40;"} << QStringList{"drive:40;"};
    QTest::newRow("not a number") << 25 << "drive:abc" << 25 << 25 << QStringList() << QStringList();
    // Drive has no transceiver index, so two arguments are not a set. Taking the first for the
    // level would give 0 here, the second 50.
    QTest::newRow("index before the level") << 25 << "drive:0,50" << 25 << 25 << QStringList() << QStringList();
    // Unlike trx, a level that is already in force is not confirmed to the asker.
    QTest::newRow("unchanged") << 25 << "drive:25" << 25 << 25 << QStringList() << QStringList();
    QTest::newRow("query") << 25 << "drive" << 25 << 25 << QStringList{"drive:25;"} << QStringList();
    QTest::newRow("tune drive") << 25 << "tune_drive:50" << 25 << 50 << QStringList{"tune_drive:50;"}
                                << QStringList{"tune_drive:50;"};
}

void TstTciCommands::drive()
{
    QFETCH(int, before);
    QFETCH(QString, text);
    QFETCH(int, drive);
    QFETCH(int, tuneDrive);
    QFETCH(QStringList, toA);
    QFETCH(QStringList, toB);

    m_state->setDrive(before);
    m_state->setTuneDrive(before);
    QSignalSpy changes(m_state.get(), &TciTrxState::driveChanged);
    exchange(text, toA, toB);
    QCOMPARE(m_state->drive(), drive);
    QCOMPARE(m_state->tuneDrive(), tuneDrive);
    // Two sets in one period give one change: with 30 and 40 the state goes from 25 to 40 at once.
    QCOMPARE(changes.count(), drive == before ? 0 : 1);
}

void TstTciCommands::meterReports()
{
    m_a->received.clear();
    m_b->received.clear();
    // These reports pass no cell: they are compared without waiting, and both powers as well as
    // the short true and false must be there in order. One decimal is sent, rounded: 5.26 becomes
    // 5.3, 1.04 becomes 1.0 and 12.46 becomes 12.5.
    m_state->setTxPower(5.26f);
    m_state->setTxSwr(1.04f);
    m_state->setTxPower(12.46f);
    m_state->setTxTransfer(1, true);
    m_state->setTxTransfer(1, false);
    const QStringList expected{"tx_power:5.3;", "tx_swr:1.0;", "tx_power:12.5;", "tx_footswitch:1,true;",
                               "tx_footswitch:1,false;"};
    QCOMPARE(m_a->received, expected);
    QCOMPARE(m_b->received, expected);

    // Clients cannot set them.
    exchange(QStringLiteral("tx_power:10;tx_swr:3;tx_footswitch:0,true"), {}, {});
    // The rounding belongs to the report. The state keeps 12.46, and the 10 the client sent has
    // not replaced it.
    QCOMPARE(m_state->getTxPower(), 12.46f);
}

// ---- on/off switches -----------------------------------------------------------------------

void TstTciCommands::switches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("toA");
    QTest::addColumn<QStringList>("toB");

    // The set goes to transceiver 1 and the query to transceiver 0, in separate rows with a fresh
    // state each, so a mixed-up index shows in the line.
    for (const char* word : {"rit_enable", "xit_enable", "split_enable", "sql_enable", "rx_mute", "ctcss_enable"}) {
        const QStringList line{QStringLiteral("%1:1,true;").arg(word)};
        QTest::addRow("%s on", word) << QStringLiteral("%1:1,true").arg(word) << line << line;
        QTest::addRow("%s query", word) << QStringLiteral("%1:0").arg(word)
                                        << QStringList{QStringLiteral("%1:0,false;").arg(word)} << QStringList();
    }
    // The last value equals the state, so nothing is handed out. These switches do not confirm an
    // unchanged value to the asker, whereas trx and tune do.
    QTest::newRow("true, false in a period: false only, unchanged")
        << "rit_enable:0,true;rit_enable:0,false" << QStringList() << QStringList();
    QTest::newRow("false, true in a period: true") << "rit_enable:0,false;rit_enable:0,true"
                                                   << QStringList{"rit_enable:0,true;"}
                                                   << QStringList{"rit_enable:0,true;"};
    // A set needs exactly two arguments. One too many turns it into a query for transceiver 0, and
    // the "true" in it has no effect.
    QTest::newRow("three arguments: a query") << "rit_enable:0,true,x" << QStringList{"rit_enable:0,false;"}
                                              << QStringList();
    QTest::newRow("three fields: a query") << "rit_enable:x:0" << QStringList{"rit_enable:0,false;"}
                                           << QStringList();
    QTest::newRow("unknown word") << "sql_enable:0,yes" << QStringList() << QStringList();
    // No argument is left that could name a transceiver, so there is neither a set nor anything to
    // answer.
    QTest::newRow("only commas") << "rit_enable:,,," << QStringList() << QStringList();
    QTest::newRow("upper case") << "SPLIT_ENABLE:0,TRUE" << QStringList{"split_enable:0,true;"}
                                << QStringList{"split_enable:0,true;"};
}

void TstTciCommands::switches()
{
    QFETCH(QString, text);
    QFETCH(QStringList, toA);
    QFETCH(QStringList, toB);
    exchange(text, toA, toB);
}

// ---- offsets and levels ------------------------------------------------------------------

void TstTciCommands::offsets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("toBoth");

    QTest::newRow("xit beyond the limit") << "xit_offset:0,60000" << QStringList{"xit_offset:0,50000;"} << true;
    QTest::newRow("squelch below the floor") << "sql_level:0,-200" << QStringList{"sql_level:0,-140;"} << true;
    QTest::newRow("squelch above 0") << "sql_level:1,5" << QStringList{"sql_level:1,0;"} << true;
    // Levels outside their range are moved to its nearer end, here 10 to 100.
    QTest::newRow("ctcss level 5") << "ctcss_level:0,5" << QStringList{"ctcss_level:0,10;"} << true;
    QTest::newRow("ctcss level 500") << "ctcss_level:0,500" << QStringList{"ctcss_level:0,100;"} << true;
    QTest::newRow("tone 41") << "ctcss_tx_tone:1,41" << QStringList{"ctcss_tx_tone:1,41;"} << true;
    // Tones and modes are choices from a list, not amounts: a number outside is refused, since the
    // nearest one would be a different tone. 41 is the last tone taken and 2 the last mode.
    QTest::newRow("tone 42 refused") << "ctcss_rx_tone:0,42" << QStringList() << true;
    QTest::newRow("mode 2") << "ctcss_mode:0,2" << QStringList{"ctcss_mode:0,2;"} << true;
    QTest::newRow("mode -1 refused") << "ctcss_mode:0,-1" << QStringList() << true;
    QTest::newRow("mode 3 refused") << "ctcss_mode:0,3" << QStringList() << true;
    // rit_offset skips an additional field before the index, while xit_offset does not take that
    // form at all.
    QTest::newRow("rit of three fields") << "rit_offset:1:0,50" << QStringList{"rit_offset:0,50;"} << true;
    QTest::newRow("xit of three fields not taken") << "xit_offset:1:0,50" << QStringList() << true;
    QTest::newRow("two in a period: the last") << "rit_offset:0,100;rit_offset:0,200"
                                               << QStringList{"rit_offset:0,200;"} << true;
    QTest::newRow("value not a number") << "rit_offset:0,abc" << QStringList() << true;
    QTest::newRow("query") << "sql_level:1" << QStringList{"sql_level:1,-100;"} << false;
    QTest::newRow("three arguments: a query") << "rit_offset:1,5,6" << QStringList{"rit_offset:1,0;"} << false;
    QTest::newRow("query beyond the count") << "rit_offset:2" << QStringList() << false;
    QTest::newRow("word alone") << "rit_offset" << QStringList() << false;
}

void TstTciCommands::offsets()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(bool, toBoth);
    // Changes go to both clients, answers to queries to A alone. For rows without lines the flag
    // makes no difference.
    exchange(text, lines, toBoth ? lines : QStringList());
}

// ---- volume and mute -------------------------------------------------------------------------

void TstTciCommands::volume_data()
{
    QTest::addColumn<int>("volumeBefore");
    QTest::addColumn<bool>("muteBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("toBoth");
    QTest::addColumn<int>("volumeAfter");
    QTest::addColumn<bool>("muteAfter");

    // The range is -60 to 0, and a number outside it is moved to the nearer end.
    QTest::newRow("-100") << -20 << false << "volume:-100" << QStringList{"volume:-60;"} << true << -60 << false;
    QTest::newRow("6") << -20 << false << "volume:6" << QStringList{"volume:0;"} << true << 0 << false;
    QTest::newRow("-30") << -20 << false << "volume:-30" << QStringList{"volume:-30;"} << true << -30 << false;
    QTest::newRow("unchanged") << -20 << false << "volume:-20" << QStringList() << true << -20 << false;
    QTest::newRow("a word") << -20 << false << "volume:abc" << QStringList() << true << -20 << false;
    QTest::newRow("two numbers") << -20 << false << "volume:-10,5" << QStringList() << true << -20 << false;
    QTest::newRow("three fields") << -20 << false << "volume:1:-10" << QStringList() << true << -20 << false;
    QTest::newRow("query") << -20 << false << "volume" << QStringList{"volume:-20;"} << false << -20 << false;
    // An empty argument counts as none, so this is a query and not a set to 0.
    QTest::newRow("query with a colon") << -20 << false << "volume:" << QStringList{"volume:-20;"} << false << -20
                                        << false;
    // Starts muted on purpose: a word read as false would unmute, and with mute off beforehand
    // that could not be seen.
    QTest::newRow("mute yes") << -20 << true << "mute:yes" << QStringList() << true << -20 << true;
    QTest::newRow("MUTE:TRUE") << -20 << false << "MUTE:TRUE" << QStringList{"mute:true;"} << true << -20 << true;
    QTest::newRow("unmute") << -20 << true << "mute:false" << QStringList{"mute:false;"} << true << -20 << false;
    QTest::newRow("mute query") << -20 << true << "mute" << QStringList{"mute:true;"} << false << -20 << true;
}

void TstTciCommands::volume()
{
    QFETCH(int, volumeBefore);
    QFETCH(bool, muteBefore);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(bool, toBoth);
    QFETCH(int, volumeAfter);
    QFETCH(bool, muteAfter);

    m_state->setVolume(volumeBefore);
    m_state->setMute(muteBefore);
    exchange(text, lines, toBoth ? lines : QStringList());
    QCOMPARE(m_state->volume(), volumeAfter);
    QCOMPARE(m_state->mute(), muteAfter);
}

// ---- CW macros ---------------------------------------------------------------------------

void TstTciCommands::cwKeying_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<bool>("consumed");

    QTest::newRow("plain, upper case") << "CW_MACROS:0,CQ TEST" << "cq test" << true;
    // Comma, colon and semicolon divide a command, so text carries them as '~', '^' and '*'. They
    // are turned back after the command has been split, and the keyer sends the real sign.
    QTest::newRow("comma escape") << "cw_macros:0,5nn~ tu" << "5nn, tu" << true;
    QTest::newRow("colon escape") << "cw_macros:0,qsl 12^30" << "qsl 12:30" << true;
    QTest::newRow("semicolon escape") << "cw_macros:0,a*b" << "a;b" << true;
    // The comma makes a third argument, and the command is dropped whole rather than keyed in
    // part. It still counts as taken, unlike the next row, where the colon makes another field and
    // the command is left in the list.
    QTest::newRow("real comma: three arguments") << "cw_macros:0,5nn, tu" << "" << true;
    QTest::newRow("real colon: not taken") << "cw_macros:0,qsl 12:30" << "" << false;
    QTest::newRow("index not a number") << "cw_macros:x,text" << "" << true;
    // The fields are keyed as they stand, without blanks between them.
    QTest::newRow("message, no text before") << "cw_msg:0,_,k1abc,tu" << "k1abctu" << true;
    // No blank is put between the fields: "cq, de", "k1abc" and "k" run together, and a client
    // that wants gaps has to send them inside the fields.
    QTest::newRow("message with escapes") << "cw_msg:0,cq~ de,k1abc,k" << "cq, dek1abck" << true;
    QTest::newRow("message with blanks in its fields") << "cw_msg:0,cq de ,k1abc, k" << "cq de k1abc k" << true;
    QTest::newRow("message with an empty field") << "cw_msg:0,,k1abc,tu" << "" << true;
    // "$2" sends the callsign twice with a blank between the two, and the text after it follows
    // directly. A "_" stands for no text before it.
    QTest::newRow("message, repeated callsign") << "cw_msg:0,_,k1abc$2,tu" << "k1abc k1abctu" << true;
    QTest::newRow("message word alone") << "cw_msg" << "" << true;
}

void TstTciCommands::cwKeying()
{
    QFETCH(QString, text);
    QFETCH(QString, keyed);
    QFETCH(bool, consumed);

    // Receiver, transmit permission, a CW mode and a running radio are in place, so an empty
    // result comes from the command itself and not from a state that forbids keying.
    m_state->setRxEnable(0, true);
    m_state->setTxEnable(0, true);
    m_state->setModulation(0, QStringLiteral("cw"));
    m_state->start();
    CwStateMachine* keyer = m_state->cwStateMachine().get();
    MorseReader reader(keyer);

    // What is not taken stays for the commands after: the parser drops it.
    QStringList items{text.toLower()};
    // Each command removes what it takes from the list, so an empty list means that one of them
    // took the text. Going through the parser would hide this, as it discards the rest.
    for (auto* command : m_a->owner.findChildren<TciParserCommandAbsract*>()) {
        if (items.isEmpty())
            break;
        command->process(items);
    }
    QCOMPARE(items.isEmpty(), consumed);
    QVERIFY(reader.run(1));
    // Decoded at the speed in force, since the reader needs the length of a dot to tell the marks
    // apart.
    QCOMPARE(reader.text(m_state->cwMakrosSpeed()), keyed);
}

// The switches a client sets just before its text are in place when the
// text comes to the keyer, though their cells have not handed them on yet.
void TstTciCommands::cwAfterItsSwitches()
{
    m_state->setModulation(1, QStringLiteral("cw"));
    m_state->start();
    // Both must be off at the start, or the test would pass without the switches having been
    // handed on.
    QVERIFY(!m_state->rxEnable(1));
    QVERIFY(!m_state->txEnable(1));
    CwStateMachine* keyer = m_state->cwStateMachine().get();
    MorseReader reader(keyer);

    m_a->send(QStringLiteral("rx_enable:1,true;tx_enable:1,true"));
    // No event loop runs between the sends and the checks, so no timer of a cell can have fired.
    // The switches can be on only because the text had the waiting values passed on first.
    m_a->send(QStringLiteral("cw_macros:1,e"));
    QVERIFY(m_state->rxEnable(1));
    QVERIFY(m_state->txEnable(1));
    QVERIFY(reader.run(1));
    QCOMPARE(reader.text(m_state->cwMakrosSpeed()), QStringLiteral("e"));
}

void TstTciCommands::cwCallsign()
{
    m_state->setRxEnable(0, true);
    m_state->setTxEnable(0, true);
    m_state->setModulation(0, QStringLiteral("cw"));
    m_state->start();
    CwStateMachine* keyer = m_state->cwStateMachine().get();
    MorseReader reader(keyer);

    m_a->received.clear();
    m_b->received.clear();
    m_a->send(QStringLiteral("cw_msg:0,cq ,k1xyz, tu"));
    // With a single argument the word replaces the callsign of the message that is waiting. It
    // works here because the reader has not ticked the keyer yet: "cq ", then k1abc in place of
    // k1xyz, then " tu".
    m_a->send(QStringLiteral("cw_msg:K1ABC"));
    QVERIFY(reader.run(1));
    QCOMPARE(reader.text(m_state->cwMakrosSpeed()), QStringLiteral("cq k1abc tu"));
    // Every client hears of it, the one that sent nothing too.
    QTRY_COMPARE_WITH_TIMEOUT(m_b->received.filter("callsign_send").size(), 1, 20000);
    QCOMPARE(m_b->received.filter("callsign_send"), QStringList{"callsign_send:k1abc;"});
    QTRY_COMPARE_WITH_TIMEOUT(m_a->received.filter("callsign_send"), QStringList{"callsign_send:k1abc;"}, 20000);
}

void TstTciCommands::cwStop()
{
    m_state->setRxEnable(0, true);
    m_state->setTxEnable(0, true);
    m_state->setModulation(0, QStringLiteral("cw"));
    m_state->start();
    CwStateMachine* keyer = m_state->cwStateMachine().get();
    MorseReader reader(keyer);

    m_a->send(QStringLiteral("cw_macros:0,paris paris"));
    // One tick takes the text up. It is long enough to be still in progress through all the ticks
    // below.
    keyer->process();
    QVERIFY(keyer->isBusy());
    // The word takes no argument; with one it is ignored and the keying goes on.
    m_a->send(QStringLiteral("cw_macros_stop:1"));
    keyer->process();
    QVERIFY(keyer->isBusy());
    m_a->send(QStringLiteral("cw_macros_stop"));
    // The next tick releases the key, the one after reports the end.
    keyer->process();
    QVERIFY(keyer->isBusy());
    keyer->process();
    QVERIFY(!keyer->isBusy());
}

void TstTciCommands::speed_data()
{
    QTest::addColumn<int>("wpmBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("toBoth");
    QTest::addColumn<int>("wpmAfter");
    QTest::addColumn<int>("delayAfter");

    // The speed is held to 1 to 60, so "0" becomes 1.
    QTest::newRow("100") << 30 << "cw_macros_speed:100" << QStringList{"cw_macros_speed:60;"} << true << 60 << 50;
    QTest::newRow("0") << 30 << "cw_macros_speed:0" << QStringList{"cw_macros_speed:1;"} << true << 1 << 50;
    // A negative number is refused, not moved to 1: the speed is read as unsigned, and -5 is not a
    // number then.
    QTest::newRow("-5") << 30 << "cw_macros_speed:-5" << QStringList() << true << 30 << 50;
    QTest::newRow("fast") << 30 << "cw_macros_speed:fast" << QStringList() << true << 30 << 50;
    QTest::newRow("unchanged") << 30 << "cw_macros_speed:30" << QStringList() << true << 30 << 50;
    QTest::newRow("query") << 30 << "cw_macros_speed" << QStringList{"cw_macros_speed:30;"} << false << 30 << 50;
    // The step waits in a cell like any value, so the second replaces the first: 30 + 5 = 35 and
    // not 40. In the next row only the 3 is left, giving 33.
    QTest::newRow("up 5 twice in a period") << 30 << "cw_macros_speed_up:5;cw_macros_speed_up:5"
                                            << QStringList{"cw_macros_speed:35;"} << true << 35 << 50;
    QTest::newRow("up 5 then 3 in a period") << 30 << "cw_macros_speed_up:5;cw_macros_speed_up:3"
                                             << QStringList{"cw_macros_speed:33;"} << true << 33 << 50;
    QTest::newRow("up 200") << 30 << "cw_macros_speed_up:200" << QStringList{"cw_macros_speed:60;"} << true << 60
                            << 50;
    QTest::newRow("up 0") << 30 << "cw_macros_speed_up:0" << QStringList() << true << 30 << 50;
    QTest::newRow("up -2") << 30 << "cw_macros_speed_up:-2" << QStringList() << true << 30 << 50;
    QTest::newRow("up alone") << 30 << "cw_macros_speed_up" << QStringList() << true << 30 << 50;
    // 5 - 10 is below zero and would wrap to a huge unsigned number, ending at the top speed of
    // 60; the result has to be 1.
    QTest::newRow("down 10 at 5") << 5 << "cw_macros_speed_down:10" << QStringList{"cw_macros_speed:1;"} << true
                                  << 1 << 50;
    // The delay has a range of its own, 10 to 1000.
    QTest::newRow("delay 5") << 30 << "cw_macros_delay:5" << QStringList{"cw_macros_delay:10;"} << true << 30 << 10;
    QTest::newRow("delay 5000") << 30 << "cw_macros_delay:5000" << QStringList{"cw_macros_delay:1000;"} << true
                                << 30 << 1000;
    QTest::newRow("delay query") << 30 << "cw_macros_delay" << QStringList{"cw_macros_delay:50;"} << false << 30
                                 << 50;
}

void TstTciCommands::speed()
{
    QFETCH(int, wpmBefore);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(bool, toBoth);
    QFETCH(int, wpmAfter);
    QFETCH(int, delayAfter);

    m_state->setCwMakrosSpeed(static_cast<uint>(wpmBefore));
    exchange(text, lines, toBoth ? lines : QStringList());
    QCOMPARE(m_state->cwMakrosSpeed(), uint(wpmAfter));
    QCOMPARE(m_state->cwMakrosDelay(), uint(delayAfter));
    // The keyer follows the state.
    QCOMPARE(m_state->cwStateMachine()->wpm(), uint(wpmAfter));
}

// ---- spots --------------------------------------------------------------------------------

void TstTciCommands::spot_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<bool>("added");
    QTest::addColumn<qulonglong>("hz");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("comment");

    // The colour is one decimal number holding alpha, red, green and blue, a byte each: 4294901760
    // is 0xFFFF0000, full red.
    QTest::newRow("red") << "spot:k1abc,cw,1800000,4294901760,cq" << true << true << 1800000ULL << QColor(255, 0, 0)
                         << "cq";
    // 2147548928 is 0x8000FF00, half transparent green. The alpha is dropped, and in the next row
    // 255 with an alpha of 0 must still give a visible blue.
    QTest::newRow("alpha ignored") << "spot:K1ABC,CW,7000000,2147548928,UP 2" << true << true << 7000000ULL
                                   << QColor(0, 255, 0) << "up 2";
    QTest::newRow("highest frequency") << "spot:k1abc,ft8,4294967295,255,x" << true << true << 4294967295ULL
                                       << QColor(0, 0, 255) << "x";
    QTest::newRow("colour a word") << "spot:k1abc,cw,1800000,red,cq" << true << false << 0ULL << QColor() << "";
    QTest::newRow("four fields") << "spot:k1abc,cw,1800000,255" << true << false << 0ULL << QColor() << "";
    QTest::newRow("six fields") << "spot:k1abc,cw,1800000,255,cq,dx" << true << false << 0ULL << QColor() << "";
    // Empty fields are removed before counting, so this one has four left and is refused. Two rows
    // down five remain after the removal and the spot is added.
    QTest::newRow("empty field dropped: four left") << "spot:k1abc,cw,,1800000,255" << true << false << 0ULL
                                                    << QColor() << "";
    QTest::newRow("empty field dropped: five left") << "spot:k1abc,cw,1800000,255,,cq" << true << true
                                                    << 1800000ULL << QColor(0, 0, 255) << "cq";
    // 4294967296 is 2 to the power of 32, one above the highest frequency taken. Cut to 32 bits it
    // would become 0.
    QTest::newRow("frequency beyond 32 bits") << "spot:k1abc,cw,4294967296,255,cq" << true << false << 0ULL
                                              << QColor() << "";
    QTest::newRow("colon in the text") << "spot:k1abc,cw,1800000,255,12:30" << false << false << 0ULL << QColor()
                                       << "";
    QTest::newRow("word alone") << "spot" << false << false << 0ULL << QColor() << "";
}

void TstTciCommands::spot()
{
    QFETCH(QString, text);
    QFETCH(bool, consumed);
    QFETCH(bool, added);
    QFETCH(qulonglong, hz);
    QFETCH(QColor, colour);
    QFETCH(QString, comment);

    QStringList items{text.toLower()};
    // Asked command by command as in cwKeying(), to tell a spot that was taken and refused from
    // one that was left for others.
    for (auto* command : m_a->owner.findChildren<TciParserCommandAbsract*>()) {
        if (items.isEmpty())
            break;
        command->process(items);
    }
    QCOMPARE(items.isEmpty(), consumed);
    // The connection's spots reach the store at its next hand-on.
    if (added)
        QTRY_COMPARE_WITH_TIMEOUT(SpotServer::instance()->count(), 1, 5000);
    else
        QTest::qWait(3 * TciSpotBatch::PeriodMs);
    const QList<Spot> spots = SpotServer::instance()->spots();
    // Refused rows have waited three periods by now, so a spot that was merely late would be here.
    QCOMPARE(spots.size(), added ? 1 : 0);
    if (added) {
        // The store keeps callsigns in upper case with two blanks on either side, whatever the
        // client sent. Mode and text stay in lower case.
        QCOMPARE(spots.first().callsign(), QStringLiteral("  K1ABC  "));
        QCOMPARE(spots.first().mode(), text.section(',', 1, 1).toLower());
        QCOMPARE(spots.first().frequency(), hz);
        QCOMPARE(spots.first().colour(), colour);
        QCOMPARE(spots.first().colour().alpha(), 255);
        QCOMPARE(spots.first().text(), comment);
    }
    // A client gets no echo of its spots, neither for accepted nor for refused ones.
    QVERIFY(m_a->received.filter("spot").isEmpty());
}

void TstTciCommands::spotDeleteAndClear()
{
    SpotServer* store = SpotServer::instance();
    // Three periods of the batch, for the steps where nothing may happen and so nothing can be
    // waited for.
    const int settle = 3 * TciSpotBatch::PeriodMs;
    m_a->send(QStringLiteral("spot:k1abc,cw,1800000,255,cq;spot:k2xyz,ssb,14200000,255,qrz"));
    QTRY_COMPARE_WITH_TIMEOUT(store->count(), 2, 5000);
    // A second spot of a station replaces the first.
    m_a->send(QStringLiteral("spot:k1abc,cw,1810000,255,cq"));
    // The number stays at 2, so the frequency is what shows that the new spot has arrived. It is
    // found at the end of the list, not in the place of the old one.
    QTRY_COMPARE_WITH_TIMEOUT(store->spots().last().frequency(), 1810000ULL, 5000);
    QCOMPARE(store->count(), 2);

    // The word takes one callsign. With two it does nothing, rather than deleting the first.
    m_a->send(QStringLiteral("spot_delete:k1abc,k2xyz"));
    QTest::qWait(settle);
    QCOMPARE(store->count(), 2);
    // A deletion acts on the store at once: the check that follows does not wait. It also matches
    // the callsign as sent, without the blanks the store adds.
    m_a->send(QStringLiteral("spot_delete:k1abc"));
    QCOMPARE(store->count(), 1);
    QCOMPARE(store->spots().first().callsign(), QStringLiteral("  K2XYZ  "));

    // A spot still waiting is deleted before it reaches the store.
    m_a->send(QStringLiteral("spot:k3aaa,cw,7000000,255,x"));
    m_a->send(QStringLiteral("spot_delete:k3aaa"));
    QTest::qWait(settle);
    QCOMPARE(store->count(), 1);

    m_a->send(QStringLiteral("spot_clear:1"));
    QTest::qWait(settle);
    QCOMPARE(store->count(), 1);
    // A clear comes before the spots the client sent after it.
    m_a->send(QStringLiteral("spot_clear"));
    m_a->send(QStringLiteral("spot:k4bbb,cw,7010000,255,x"));
    QTRY_COMPARE_WITH_TIMEOUT(store->count(), 1, 5000);
    // The number was 1 before the clear as well, so the wait above may end too early. Only the
    // callsign proves that the old spot went and the new one came, and the wait after it that no
    // late clear removes it.
    QTRY_COMPARE_WITH_TIMEOUT(store->spots().first().callsign(), QStringLiteral("  K4BBB  "), 5000);
    QTest::qWait(settle);
    QCOMPARE(store->count(), 1);
    m_a->send(QStringLiteral("spot_clear"));
    QTRY_COMPARE_WITH_TIMEOUT(store->count(), 0, 5000);
    QVERIFY(m_a->received.filter("spot").isEmpty());
}

void TstTciCommands::clickedOnSpot()
{
    m_a->send(QStringLiteral("spot:k1abc,cw,1800000,4294901760,cq"));
    QTRY_COMPARE_WITH_TIMEOUT(SpotServer::instance()->count(), 1, 5000);
    // Taken from the store, so the signal carries the callsign as it is kept there, blanks
    // included. The line to the clients is expected to pass them on unchanged.
    const Spot clicked = SpotServer::instance()->spots().first();
    m_a->received.clear();
    m_b->received.clear();
    emit m_state->clickedOnSpot(clicked.callsign(), clicked.frequency());
    const QStringList line{"clicked_on_spot:  K1ABC  ,1800000;"};
    QTRY_COMPARE_WITH_TIMEOUT(m_a->received, line, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_b->received, line, 20000);
}

// ---- focus and panels -------------------------------------------------------------------------

void TstTciCommands::focus()
{
    QSignalSpy raise(m_state.get(), &TciTrxState::activateMainWindow);
    // A client cannot set or ask for app_focus, and set_in_focus with an argument is ignored. The
    // 400 ms of silence also cover a delayed raising of the window.
    exchange(QStringLiteral("app_focus;set_in_focus:1"), {}, {});
    QCOMPARE(raise.count(), 0);
    // Once for a burst.
    m_a->send(QStringLiteral("set_in_focus"));
    m_a->send(QStringLiteral("set_in_focus;set_in_focus"));
    // Three requests in two messages must raise the window once. The wait after it leaves time for
    // a second signal, which the last comparison would catch.
    QTRY_COMPARE_WITH_TIMEOUT(raise.count(), 1, 5000);
    QTest::qWait(QuietMs);
    QCOMPARE(raise.count(), 1);

    m_a->received.clear();
    m_b->received.clear();
    // The repeated true is no change and is not reported. The true and the false both arrive, in
    // order and without waiting, so this word passes no cell.
    m_state->setAppFocus(true);
    m_state->setAppFocus(true);
    m_state->setAppFocus(false);
    const QStringList lines{"app_focus:true;", "app_focus:false;"};
    QCOMPARE(m_a->received, lines);
    QCOMPARE(m_b->received, lines);
}

void TstTciCommands::panels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("toA");
    QTest::addColumn<QStringList>("toB");
    QTest::addColumn<uint>("rx0");
    QTest::addColumn<uint>("channel0");

    QTest::newRow("query") << "pultex_switch_rx:0" << QStringList{"pultex_switch_rx:0,0;"} << QStringList() << 0u
                           << 0u;
    // A query does not check the panel: an unknown one is answered with its own number and 0. A
    // set to the same panel is dropped further down, since there is nowhere to keep the value.
    QTest::newRow("query 25") << "pultex_switch_rx:25" << QStringList{"pultex_switch_rx:25,0;"} << QStringList()
                              << 0u << 0u;
    QTest::newRow("query -1") << "pultex_switch_rx:-1" << QStringList{"pultex_switch_rx:-1,0;"} << QStringList()
                              << 0u << 0u;
    QTest::newRow("set") << "pultex_switch_rx:0,1" << QStringList{"pultex_switch_rx:0,1;"}
                         << QStringList{"pultex_switch_rx:0,1;"} << 1u << 0u;
    QTest::newRow("set channel") << "pultex_switch_channel:0,1" << QStringList{"pultex_switch_channel:0,1;"}
                                 << QStringList{"pultex_switch_channel:0,1;"} << 0u << 1u;
    QTest::newRow("unchanged") << "pultex_switch_rx:0,0" << QStringList() << QStringList() << 0u << 0u;
    QTest::newRow("panel 25") << "pultex_switch_rx:25,1" << QStringList() << QStringList() << 0u << 0u;
    QTest::newRow("panel a") << "pultex_switch_rx:a,1" << QStringList() << QStringList() << 0u << 0u;
    QTest::newRow("three arguments") << "pultex_switch_channel:0,1,2" << QStringList() << QStringList() << 0u << 0u;
}

void TstTciCommands::panels()
{
    QFETCH(QString, text);
    QFETCH(QStringList, toA);
    QFETCH(QStringList, toB);
    QFETCH(uint, rx0);
    QFETCH(uint, channel0);

    exchange(text, toA, toB);
    QCOMPARE(m_state->pultexSwitchRx(0), rx0);
    QCOMPARE(m_state->pultexSwitchChannel(0), channel0);
    // Looks through the remaining panels up to the last, so a set that landed on another panel,
    // for instance after an unreadable index, is found.
    for (uint id = 1; id < TciTrxState::PultexCount; ++id) {
        QCOMPARE(m_state->pultexSwitchRx(id), 0u);
        QCOMPARE(m_state->pultexSwitchChannel(id), 0u);
    }
}

// A core application is enough: it gives the cells and batches their event loop, and the QColor
// values of the spot rows need no window system.
QTEST_GUILESS_MAIN(TstTciCommands)
#include "tst_tci_commands.moc"
