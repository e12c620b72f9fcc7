// CW macros of the shared TCI state and its keyer: the keying condition,
// the texts that wait for a transceiver's turn, the end of a macro, the
// Morse timeline as CwKeyControl sees it, messages with callsigns, and the
// speed and delay values with the keyer following them.
//
// The keyer is stepped here one tick at a time (CwStateMachine::process, one
// millisecond of its timeline each), so every duration below is an exact
// count of ticks and no test depends on the speed of the machine; one test
// drives it on a clock of its own with ticks late or lost, and one runs it
// on the real 1 ms timer and checks only the order of events.

#include "CwKeyControl.h"
#include "CwStateMachine.h"
#include "HighResTimer.h"
#include "TciCommandTable.h"
#include "TciParser.h"
#include "TciTrxState.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

using Kestrova::CwStateMachine;
using Kestrova::TciTrxState;

namespace {

// Key changes as CwKeyControl hands them on, stamped with the time that the
// test gave the keyer.
struct KeyEvent
{
    qint64 ms;
    uint trx;
    uint source;
    bool down;
};

class KeyRecorder : public QObject
{
public:
    // What CwKeyControl hands on, from every keyer of a shared state.
    KeyRecorder()
    {
        connect(CwKeyControl::instance(), QOverload<uint, uint, bool>::of(&CwKeyControlAbstract::key), this,
                [this](uint trx, uint source, bool down) { events.push_back({now, trx, source, down}); },
                Qt::DirectConnection);
    }
    // The key signal of a keyer of its own, and the ticks of its ends.
    explicit KeyRecorder(CwStateMachine* keyer)
    {
        connect(keyer, &CwStateMachine::keyer, this,
                [this](bool down) { events.push_back({now, 0, 0, down}); }, Qt::DirectConnection);
        recordFinish(keyer);
    }
    void recordFinish(CwStateMachine* keyer)
    {
        connect(keyer, &CwStateMachine::finish, this,
                [this](int trx) { finishes.push_back({now, trx}); }, Qt::DirectConnection);
    }
    // Key changes as "tick:1" / "tick:0" and ends as "tick:f<trx>".
    QStringList trace() const
    {
        QStringList out;
        size_t f = 0;
        for (const auto& e : events) {
            for (; f < finishes.size() && finishes[f].first < e.ms; ++f)
                out << QStringLiteral("%1:f%2").arg(finishes[f].first).arg(finishes[f].second);
            out << QStringLiteral("%1:%2").arg(e.ms).arg(e.down ? 1 : 0);
        }
        for (; f < finishes.size(); ++f)
            out << QStringLiteral("%1:f%2").arg(finishes[f].first).arg(finishes[f].second);
        return out;
    }

    // Key-down lengths in ms, in order.
    QList<qint64> downLengths() const
    {
        QList<qint64> lengths;
        for (size_t i = 0; i + 1 < events.size(); ++i) {
            if (events[i].down && !events[i + 1].down)
                lengths << events[i + 1].ms - events[i].ms;
        }
        return lengths;
    }
    // Key-up lengths between two elements, in ms.
    QList<qint64> upLengths() const
    {
        QList<qint64> lengths;
        for (size_t i = 0; i + 1 < events.size(); ++i) {
            if (!events[i].down && events[i + 1].down)
                lengths << events[i + 1].ms - events[i].ms;
        }
        return lengths;
    }
    int downs() const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.down ? 1 : 0;
        return n;
    }

    qint64 now = 0;
    std::vector<KeyEvent> events;
    std::vector<std::pair<qint64, int>> finishes;
};

// Ticks the keyer `count` times, the recorder's clock following.
void tick(CwStateMachine& keyer, KeyRecorder& recorder, int count)
{
    for (int i = 0; i < count; ++i) {
        ++recorder.now;
        keyer.process();
    }
}

// A bare keyer, open, without delay before keying beyond the fixed 40 ms
// unless asked.
std::unique_ptr<CwStateMachine> openKeyer(uint delay = 0)
{
    auto keyer = std::make_unique<CwStateMachine>();
    keyer->setDelayBefore(delay);
    keyer->open();
    return keyer;
}

QString symbolsText(const std::vector<Kestrova::CwSymbol>& symbols)
{
    // One letter a symbol: dash, dot, symbol pause, character pause, speed
    // up, speed down, callsign begin, callsign end, extra pause.
    static const char letters[] = "-.sc+<[]x";
    QString out;
    for (Kestrova::CwSymbol symbol : symbols)
        out += QLatin1Char(letters[static_cast<unsigned>(symbol)]);
    return out;
}

// Ticks the keyer from tick `from` for at most `limitMs` ticks until it has
// nothing left; returns the tick it finished on, -1 if it did not.
qint64 runKeyer(CwStateMachine& keyer, KeyRecorder* recorder, qint64 from, qint64 limitMs = 60000)
{
    for (qint64 t = from; t <= from + limitMs; ++t) {
        if (recorder)
            recorder->now = t;
        keyer.process();
        if (!keyer.isBusy())
            return t;
    }
    return -1;
}

// A started shared state with `count` transceivers, each receiving, allowed
// to transmit and in CW.
std::unique_ptr<TciTrxState> cwState(uint count = 1)
{
    auto state = std::make_unique<TciTrxState>(true);
    state->setTrxCount(count);
    for (uint trx = 0; trx < count; ++trx) {
        state->setRxEnable(trx, true);
        state->setTxEnable(trx, true);
        state->setModulation(trx, "cw");
    }
    state->start();
    return state;
}

} // namespace

class TstTciCw : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keyingCondition_data();
    void keyingCondition();
    void textWaitsForItsTurn();
    void pendingTextsCleared_data();
    void pendingTextsCleared();
    void pendingTextBounded();
    void macroEnd_data();
    void macroEnd();
    void messageForAnotherTransceiverDropped();

    void timeline_data();
    void timeline();
    void lengthSettings();
    void messages_data();
    void messages();
    void callsignCorrected();
    void messageWaitsForCallsign();
    void terminateStopsAtOnce();
    void closedKeyerIgnoresText();

    void speed_data();
    void speed();
    void speedStepReachesKeyer_data();
    void speedStepReachesKeyer();
    void delay_data();
    void delay();

    void realTimer();

    void macroTiming();
    void macroChangesCarryTheirTimes();
    void keyChangesToldAhead_data();
    void keyChangesToldAhead();
    void macroSidetoneToldAhead();
    void lateTicks_data();
    void lateTicks();
    void keyChangeTimes_data();
    void keyChangeTimes();
    void morseTable_data();
    void morseTable();
    void gapOnlySigns_data();
    void gapOnlySigns();
    void joinedLetters();
    void wordGap();
    void speedSigns_data();
    void speedSigns();
    void speedLimits_data();
    void speedLimits();
    void repeatedCallsign();
    void callsignReplacedMidSlot();
    void terminateIdle();
    void terminateDropsWaitingMessages();
    void closeMidDash();
    void tciStopOnTheServersThread_data();
    void tciStopOnTheServersThread();
    void closedKeyerDoesNotTick();
    void textBeyondTheQueueRefused();
    void queueBoundFollowsTheSpeed_data();
    void queueBoundFollowsTheSpeed();
    void quietMembers();
};

void TstTciCw::initTestCase()
{
    // Built on this thread before any keyer reaches it from another.
    QVERIFY(CwKeyControl::instance());
}

void TstTciCw::keyingCondition_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("rxEnable");
    QTest::addColumn<bool>("txEnable");
    QTest::addColumn<bool>("transmitting");
    QTest::addColumn<uint>("trx");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("keyed");

    QTest::newRow("per connection: no keyer") << false << "cw" << true << true << false << 0u << true << false;
    QTest::newRow("usb") << true << "usb" << true << true << false << 0u << true << false;
    QTest::newRow("cw, transmit enable off, not transmitting") << true << "cw" << true << false << false << 0u
                                                               << true << false;
    QTest::newRow("cw, transmit enable on") << true << "cw" << true << true << false << 0u << true << true;
    QTest::newRow("cw, already transmitting") << true << "cw" << true << false << true << 0u << true << true;
    QTest::newRow("receiver 1 off") << true << "cw" << false << true << false << 1u << true << false;
    QTest::newRow("receiver 1 on") << true << "cw" << true << true << false << 1u << true << true;
    QTest::newRow("beyond the count") << true << "cw" << true << true << false << 2u << true << false;
    QTest::newRow("radio not started: keyer closed") << true << "cw" << true << true << false << 0u << false
                                                     << false;
}

void TstTciCw::keyingCondition()
{
    QFETCH(bool, shared);
    QFETCH(QString, mode);
    QFETCH(bool, rxEnable);
    QFETCH(bool, txEnable);
    QFETCH(bool, transmitting);
    QFETCH(uint, trx);
    QFETCH(bool, started);
    QFETCH(bool, keyed);

    TciTrxState state(shared);
    state.setTrxCount(2);
    if (started)
        state.start();
    const uint used = std::min(trx, 1u);
    state.setRxEnable(used, rxEnable);
    state.setTxEnable(used, txEnable);
    state.setModulation(used, mode);
    if (transmitting)
        QVERIFY(state.setTrx(used, true));

    state.setMakros(trx, "cq test");

    const std::shared_ptr<CwStateMachine> keyer = state.cwStateMachine();
    QCOMPARE(bool(keyer), shared);
    if (!shared) {
        QVERIFY(!state.trx(0));
        return;
    }
    QCOMPARE(keyer->isBusy(), keyed);
    QCOMPARE(keyer->currentTrx(), keyed ? int(trx) : -1);
    // Transmit is switched on for the macro, or was on already.
    QCOMPARE(state.trx(used), keyed || transmitting);
    QCOMPARE(state.currentTx(), keyed || transmitting ? int(used) : -1);
}

void TstTciCw::textWaitsForItsTurn()
{
    auto state = cwState(2);
    CwStateMachine& keyer = *state->cwStateMachine();
    KeyRecorder recorder;

    state->setMakros(0, "e");
    QCOMPARE(keyer.currentTrx(), 0);

    // Transceiver 1 waits while 0 keys, and does not transmit.
    state->setMakros(1, "t");
    state->setMakros(1, "u");
    QCOMPARE(state->cwMakros().at(1).text, QString(" t u"));
    QVERIFY(!state->trx(1));

    // Text for the keying transceiver joins the queue at once.
    state->setMakros(0, "i");
    QCOMPARE(state->cwMakros().at(0).text, QString());
    QCOMPARE(state->cwMakros().at(1).text, QString(" t u"));

    QVERIFY(runKeyer(keyer, &recorder, 1) > 0);
    // "e", then " i": three dots, no "t" or "u".
    QCOMPARE(recorder.downLengths(), (QList<qint64>{40, 40, 40}));
    for (const auto& e : recorder.events) {
        QCOMPARE(e.trx, 0u);
        QCOMPARE(e.source, 1u);
    }
    QCOMPARE(keyer.currentTrx(), -1);
}

void TstTciCw::pendingTextsCleared_data()
{
    QTest::addColumn<int>("how");

    QTest::newRow("macro stop") << 0;
    QTest::newRow("radio stopped") << 1;
    QTest::newRow("fewer transceivers") << 2;
}

void TstTciCw::pendingTextsCleared()
{
    QFETCH(int, how);

    auto state = cwState(3);
    CwStateMachine& keyer = *state->cwStateMachine();
    state->setMakros(0, "e");
    state->setMakros(1, "t");
    state->setMakros(2, "u");
    QCOMPARE(state->cwMakros().at(1).text, QString(" t"));
    QCOMPARE(state->cwMakros().at(2).text, QString(" u"));

    switch (how) {
    case 0:
        state->setCwMakrosStop();
        break;
    case 1:
        state->stop();
        break;
    default:
        state->setTrxCount(2);
        break;
    }
    for (const auto& entry : state->cwMakros())
        QCOMPARE(entry.text, QString());
    QCOMPARE(state->cwMakros().size(), how == 2 ? 2 : 3);

    // A macro stop also ends the keying: the key goes up on the next tick
    // and the end is reported on the one after; a radio stop ends it at once.
    if (how == 0) {
        keyer.process();
        QVERIFY(keyer.isBusy());
        keyer.process();
    }
    if (how != 2)
        QVERIFY(!keyer.isBusy());

    // Nothing old comes back with the next macro for transceiver 1.
    if (how == 1)
        state->start();
    runKeyer(keyer, nullptr, 10);
    KeyRecorder recorder;
    state->setMakros(0, "e");
    state->setMakros(1, "e");
    state->setMakros(0, "e");
    QCOMPARE(state->cwMakros().at(1).text, QString(" e"));
    QVERIFY(runKeyer(keyer, &recorder, 100000) > 0);
    QCOMPARE(recorder.downs(), 2);
}

void TstTciCw::pendingTextBounded()
{
    auto state = cwState(2);
    state->setMakros(0, "e");

    const QString block(1000, QLatin1Char('e'));
    for (int i = 0; i < 10; ++i)
        state->setMakros(1, block);
    const QString held = state->cwMakros().at(1).text;
    QVERIFY(held.size() <= TciTrxState::MaxPendingMakros);
    QCOMPARE(held.size(), 4 * 1001); // four whole additions, the rest dropped

    // Room for a short one still.
    state->setMakros(1, "tt");
    QCOMPARE(state->cwMakros().at(1).text.size(), 4 * 1001 + 3);
    state->setMakros(1, QString(TciTrxState::MaxPendingMakros, QLatin1Char('e')));
    QCOMPARE(state->cwMakros().at(1).text.size(), 4 * 1001 + 3);
}

void TstTciCw::macroEnd_data()
{
    QTest::addColumn<bool>("txEnable");
    QTest::addColumn<bool>("transmitsAfter");

    QTest::newRow("transmit enable on: switched off") << true << false;
    QTest::newRow("transmit enable off: stays on") << false << true;
}

void TstTciCw::macroEnd()
{
    QFETCH(bool, txEnable);
    QFETCH(bool, transmitsAfter);

    auto state = cwState(1);
    state->setTxEnable(0, txEnable);
    if (!txEnable)
        QVERIFY(state->setTrx(0, true));
    CwStateMachine& keyer = *state->cwStateMachine();
    QSignalSpy finished(&keyer, &CwStateMachine::finish);

    state->setMakros(0, "e");
    QVERIFY(state->trx(0));
    QVERIFY(runKeyer(keyer, nullptr, 1) > 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);

    // The end of the macro reaches the state queued.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(state->trx(0), transmitsAfter);
}

void TstTciCw::messageForAnotherTransceiverDropped()
{
    auto state = cwState(2);
    CwStateMachine& keyer = *state->cwStateMachine();
    QSignalSpy ends(&keyer, &CwStateMachine::endCallsign);
    KeyRecorder recorder;

    state->setMakros(0, "e");
    state->setCwMessage(1, "cq", "k1abc", "k");
    QVERIFY(runKeyer(keyer, &recorder, 1) > 0);
    QCOMPARE(recorder.downs(), 1);
    QCOMPARE(ends.count(), 0);
    QVERIFY(!state->trx(1));
}

void TstTciCw::timeline_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("wpm");
    QTest::addColumn<QList<qint64>>("downs");
    QTest::addColumn<QList<qint64>>("ups");

    // 30 wpm: unit 40 ms; 20 wpm: 60 ms.
    QTest::newRow("e at 30") << "e" << 30u << QList<qint64>{40} << QList<qint64>{};
    QTest::newRow("t at 30") << "t" << 30u << QList<qint64>{120} << QList<qint64>{};
    QTest::newRow("a at 30: dot, gap, dash") << "a" << 30u << QList<qint64>{40, 120} << QList<qint64>{40};
    QTest::newRow("ee: pause after a character") << "ee" << 30u << QList<qint64>{40, 40} << QList<qint64>{120};
    QTest::newRow("e e: word pause") << "e e" << 30u << QList<qint64>{40, 40} << QList<qint64>{280};
    QTest::newRow("upper case, no sign: a gap") << "E=E" << 30u << QList<qint64>{40, 40} << QList<qint64>{240};
    QTest::newRow("e at 20") << "e" << 20u << QList<qint64>{60} << QList<qint64>{};
    QTest::newRow("5 at 60") << "5" << 60u << QList<qint64>{20, 20, 20, 20, 20} << QList<qint64>{20, 20, 20, 20};
}

void TstTciCw::timeline()
{
    QFETCH(QString, text);
    QFETCH(uint, wpm);
    QFETCH(QList<qint64>, downs);
    QFETCH(QList<qint64>, ups);

    auto state = cwState(1);
    state->setCwMakrosSpeed(wpm);
    CwStateMachine& keyer = *state->cwStateMachine();
    KeyRecorder recorder;

    // Sent at 0 ms; the timer steps every millisecond from 1 ms on.
    recorder.now = 0;
    state->setMakros(0, text);
    const qint64 end = runKeyer(keyer, &recorder, 1);
    QVERIFY(end > 0);

    QVERIFY(!recorder.events.empty());
    const KeyEvent first = recorder.events.front();
    QVERIFY(first.down);
    // The delay before keying: 50 ms set, 40 ms added, played on ticks 1..90.
    QCOMPARE(first.ms, 91);
    QCOMPARE(first.trx, 0u);
    QCOMPARE(first.source, 1u);

    QCOMPARE(recorder.downLengths(), downs);
    QCOMPARE(recorder.upLengths(), ups);
    QVERIFY(!recorder.events.back().down);
    QCOMPARE(keyer.currentTrx(), -1);
}

void TstTciCw::lengthSettings()
{
    CwStateMachine keyer;
    keyer.open();
    keyer.setDotLength(10);
    QCOMPARE(keyer.dotLength(), 60u);
    keyer.setDotLength(150);
    QCOMPARE(keyer.dotLength(), 140u);
    keyer.setDashLength(100);
    QCOMPARE(keyer.dashLength(), 200u);
    keyer.setDashLength(600);
    QCOMPARE(keyer.dashLength(), 500u);
    keyer.setSymbolPause(0);
    QCOMPARE(keyer.symbolPause(), 60u);
    keyer.setCharPause(1000);
    QCOMPARE(keyer.charPause(), 500u);

    // dot 140 %, dash 500 %, gap 60 %, pause 500 % of 40 ms.
    KeyRecorder recorder(&keyer);
    keyer.send("aa");
    QVERIFY(runKeyer(keyer, &recorder, 1) > 0);
    QCOMPARE(recorder.downLengths(), (QList<qint64>{56, 200, 56, 200}));
    QCOMPARE(recorder.upLengths(), (QList<qint64>{24, 200, 24}));
}

void TstTciCw::messages_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("downs");
    QTest::addColumn<int>("repeats");

    // Elements: c 4, q 4, k 3, 1 5, a 2, b 4, e 1; "k1abc" has 18.
    QTest::newRow("cq k1abc k") << "cq " << "k1abc" << " k" << 8 + 18 + 3 << 1;
    QTest::newRow("_ keys no text before") << "_" << "k1abc" << "k" << 18 + 3 << 1;
    QTest::newRow("twice") << "cq" << "k1abc$2" << "k" << 8 + 2 * 18 + 3 << 2;
    QTest::newRow("seven") << "cq" << "k1abc$7" << "" << 8 + 7 * 18 << 7;
    QTest::newRow("more than seven gives seven") << "cq" << "k1abc$9" << "" << 8 + 7 * 18 << 7;
    QTest::newRow("one") << "cq" << "k1abc$1" << "" << 8 + 18 << 1;
    QTest::newRow("zero is once") << "cq" << "k1abc$0" << "" << 8 + 18 << 1;
    QTest::newRow("no number is once") << "cq" << "k1abc$x" << "" << 8 + 18 << 1;
    QTest::newRow("negative is once") << "cq" << "e$-3" << "" << 8 + 1 << 1;
    QTest::newRow("huge count gives seven") << "cq" << "e$99999999999999999999" << "" << 8 + 7 << 7;
}

void TstTciCw::messages()
{
    QFETCH(QString, before);
    QFETCH(QString, callsign);
    QFETCH(QString, after);
    QFETCH(int, downs);
    QFETCH(int, repeats);

    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    QSignalSpy ends(&keyer, &CwStateMachine::endCallsign);
    KeyRecorder recorder;

    state->setCwMessage(0, before, callsign, after);
    QCOMPARE(keyer.currentTrx(), 0);
    QVERIFY(state->trx(0));
    QVERIFY(runKeyer(keyer, &recorder, 1) > 0);

    QCOMPARE(recorder.downs(), downs);
    QCOMPARE(ends.count(), repeats);
    const QString call = callsign.section(QLatin1Char('$'), 0, 0);
    for (const auto& args : ends)
        QCOMPARE(args.at(0).toString(), call);
}

void TstTciCw::callsignCorrected()
{
    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    QSignalSpy ends(&keyer, &CwStateMachine::endCallsign);
    KeyRecorder recorder;

    // Nothing to correct without a message.
    state->addCwMessageCallsign("e");
    QVERIFY(!keyer.isBusy());

    state->setCwMessage(0, "cq", "k1abc$2", "k");
    state->addCwMessageCallsign("e");
    QVERIFY(runKeyer(keyer, &recorder, 1) > 0);
    // cq, then e twice (the slot's count stays with the new callsign), k.
    QCOMPARE(recorder.downs(), 8 + 1 + 1 + 3);
    QCOMPARE(ends.count(), 2);
    QCOMPARE(ends.at(0).at(0).toString(), QString("e"));
    QCOMPARE(ends.at(1).at(0).toString(), QString("e"));
}

void TstTciCw::messageWaitsForCallsign()
{
    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    QSignalSpy ends(&keyer, &CwStateMachine::endCallsign);
    KeyRecorder recorder;

    state->setCwMessage(0, "e", "t", "e");
    state->setCwMessage(0, "i", "m", "i");
    // The second message waits; a correction goes to the first one's call.
    state->addCwMessageCallsign("n");
    QVERIFY(runKeyer(keyer, &recorder, 1) > 0);

    QCOMPARE(ends.count(), 2);
    QCOMPARE(ends.at(0).at(0).toString(), QString("n"));
    QCOMPARE(ends.at(1).at(0).toString(), QString("m"));
    // e, n (dash dot), e, i, m, i.
    QCOMPARE(recorder.downLengths(), (QList<qint64>{40, 120, 40, 40, 40, 40, 120, 120, 40, 40}));
}

void TstTciCw::terminateStopsAtOnce()
{
    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    KeyRecorder recorder;
    QSignalSpy finished(&keyer, &CwStateMachine::finish);

    state->setMakros(0, "tttt");
    // Into the first dash (ticks 91..210).
    for (qint64 t = 1; t <= 150; ++t) {
        recorder.now = t;
        keyer.process();
    }
    QCOMPARE(recorder.events.size(), size_t(1));
    QVERIFY(recorder.events.back().down);

    state->setCwMakrosStop();
    recorder.now = 151;
    keyer.process();
    QCOMPARE(recorder.events.size(), size_t(2));
    QVERIFY(!recorder.events.back().down);
    QCOMPARE(recorder.events.back().ms, 151);
    QCOMPARE(finished.count(), 0);
    recorder.now = 152;
    keyer.process();
    QVERIFY(!keyer.isBusy());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(recorder.events.size(), size_t(2));

    QCoreApplication::sendPostedEvents();
    QVERIFY(!state->trx(0));
}

void TstTciCw::closedKeyerIgnoresText()
{
    CwStateMachine keyer;
    QCOMPARE(keyer.currentTrx(), -1);
    QCOMPARE(keyer.wpm(), 30u);
    keyer.send("e");
    QVERIFY(!keyer.isBusy());
    keyer.open();
    keyer.send("");
    QVERIFY(!keyer.isBusy());
    keyer.send("e");
    QVERIFY(keyer.isBusy());
    // A message does not ask for the open flag (it waits for the ticks).
    CwStateMachine closed;
    closed.sendMessage("cq", "k1abc", "k");
    QVERIFY(closed.isBusy());
    QCOMPARE(closed.currentCallsign(), QString("k1abc"));
}

void TstTciCw::speed_data()
{
    QTest::addColumn<uint>("held");
    QTest::addColumn<uint>("value");
    QTest::addColumn<uint>("stored");
    QTest::addColumn<int>("emitted");

    QTest::newRow("70 with 60 held: 60 again") << 60u << 70u << 60u << 1;
    QTest::newRow("60 with 60 held") << 60u << 60u << 60u << 0;
    QTest::newRow("0 gives 1") << 30u << 0u << 1u << 1;
    QTest::newRow("25") << 30u << 25u << 25u << 1;
}

void TstTciCw::speed()
{
    QFETCH(uint, held);
    QFETCH(uint, value);
    QFETCH(uint, stored);
    QFETCH(int, emitted);

    auto state = cwState(1);
    state->setCwMakrosSpeed(held);
    QSignalSpy spy(state.get(), &TciTrxState::cwMakrosSpeedChanged);
    state->setCwMakrosSpeed(value);
    QCOMPARE(state->cwMakrosSpeed(), stored);
    QCOMPARE(spy.count(), emitted);
    if (emitted)
        QCOMPARE(spy.at(0).at(0).toUInt(), stored);
    QCOMPARE(state->cwStateMachine()->wpm(), stored);
}

void TstTciCw::speedStepReachesKeyer_data()
{
    QTest::addColumn<uint>("start");
    QTest::addColumn<int>("step"); // up when positive
    QTest::addColumn<uint>("after");

    QTest::newRow("up 5 at 30") << 30u << 5 << 35u;
    QTest::newRow("up 10 at 55") << 55u << 10 << 60u;
    QTest::newRow("down 10 at 5") << 5u << -10 << 1u;
    QTest::newRow("down 6 at 30") << 30u << -6 << 24u;
}

void TstTciCw::speedStepReachesKeyer()
{
    QFETCH(uint, start);
    QFETCH(int, step);
    QFETCH(uint, after);

    auto state = cwState(1);
    state->setCwMakrosSpeed(start);
    CwStateMachine& keyer = *state->cwStateMachine();
    QSignalSpy up(state.get(), &TciTrxState::cwMakrosSpeedUpChanged);
    QSignalSpy down(state.get(), &TciTrxState::cwMakrosSpeedDownChanged);
    QSignalSpy set(state.get(), &TciTrxState::cwMakrosSpeedChanged);
    KeyRecorder recorder;

    state->setMakros(0, "eeee");
    qint64 t = 1;
    for (; recorder.downs() < 2; ++t) {
        recorder.now = t;
        keyer.process();
    }
    if (step > 0)
        state->setCwMakrosSpeedUp(uint(step));
    else
        state->setCwMakrosSpeedDown(uint(-step));
    QCOMPARE(state->cwMakrosSpeed(), after);
    QCOMPARE(keyer.keyingWpm(), after);
    QCOMPARE(up.count(), step > 0 ? 1 : 0);
    QCOMPARE(down.count(), step < 0 ? 1 : 0);
    QCOMPARE((step > 0 ? up : down).at(0).at(0).toUInt(), uint(std::abs(step)));
    QCOMPARE(set.count(), 0);

    QVERIFY(runKeyer(keyer, &recorder, t, 600000) > 0);
    // The dots after the step have the new length.
    const qint64 unit = 1200 / after;
    QCOMPARE(recorder.downLengths().last(), unit);
    // After the message the state and the keyer agree.
    QCOMPARE(keyer.wpm(), after);
    QCOMPARE(keyer.keyingWpm(), after);
    QCOMPARE(state->cwMakrosSpeed(), after);

    // A step of 0 changes nothing.
    state->setCwMakrosSpeedUp(0);
    state->setCwMakrosSpeedDown(0);
    QCOMPARE(up.count() + down.count(), 1);
    QCOMPARE(state->cwMakrosSpeed(), after);
}

void TstTciCw::delay_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<uint>("stored");

    QTest::newRow("5 gives 10") << 5u << 10u;
    QTest::newRow("5000 gives 1000") << 5000u << 1000u;
    QTest::newRow("200") << 200u << 200u;
}

void TstTciCw::delay()
{
    QFETCH(uint, value);
    QFETCH(uint, stored);

    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    QCOMPARE(keyer.delayBefore(), 90u);
    QSignalSpy spy(state.get(), &TciTrxState::cwMakrosDelayChanged);
    state->setCwMakrosDelay(value);
    QCOMPARE(state->cwMakrosDelay(), stored);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), stored);
    // The argument is compared before it is limited: a value beyond the
    // range is announced (as the limit) again.
    state->setCwMakrosDelay(value);
    QCOMPARE(spy.count(), value == stored ? 1 : 2);
    QCOMPARE(keyer.delayBefore(), stored + CwStateMachine::DelayAddMs);

    // The first element follows the new delay.
    KeyRecorder recorder;
    state->setMakros(0, "e");
    QVERIFY(runKeyer(keyer, &recorder, 1) > 0);
    QCOMPARE(recorder.events.front().ms, qint64(stored + 40 + 1));
}

void TstTciCw::realTimer()
{
    // The keyer on the program's 1 ms timer: the macro is keyed and
    // transmit goes off after it. Only the order is checked.
    auto state = cwState(1);
    // Filled on the timer's thread; read only after the timer is closed.
    QSignalSpy keys(CwKeyControl::instance(), QOverload<uint, uint, bool>::of(&CwKeyControlAbstract::key));
    QSignalSpy finished(state->cwStateMachine().get(), &CwStateMachine::finish);

    HighResTimer::instance()->open(1);
    state->setMakros(0, "e");
    QVERIFY(state->trx(0));
    // Switched off on this thread when the keyer reports the end.
    QTRY_VERIFY_WITH_TIMEOUT(!state->trx(0), 30000);
    HighResTimer::instance()->close();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(keys.count(), 2);
    QCOMPARE(keys.at(0).at(2).toBool(), true);
    QCOMPARE(keys.at(1).at(2).toBool(), false);
    QCOMPARE(keys.at(0).at(1).toUInt(), 1u);
}

void TstTciCw::macroTiming()
{
    // "a" from idle at 30 wpm with the state's delay of 50 ms: 90 ticks up,
    // 40 down, 40 up, 120 down, 120 up, then the end.
    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    KeyRecorder recorder;
    recorder.recordFinish(&keyer);
    state->setMakros(0, "A");
    QCOMPARE(runKeyer(keyer, &recorder, 1), 411);
    QCOMPARE(recorder.trace(), (QStringList{"91:1", "131:0", "171:1", "291:0", "411:f0"}));
}

void TstTciCw::macroChangesCarryTheirTimes()
{
    // The shared state hands the macro keyer's changes to CwKeyControl with
    // their times on the keyer's clock: "a" as 91:1 131:0 171:1 291:0 ms
    // (the keyer's steps count milliseconds from 0 here), as source 1 of
    // transceiver 0, so the sidetones key at those times.
    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    QStringList heard;
    QObject listener; // the connection ends with the test
    connect(CwKeyControl::instance(), QOverload<uint, uint, bool, qint64>::of(&CwKeyControl::keyTimed), &listener,
            [&](uint trx, uint source, bool down, qint64 atNs) {
                heard << QStringLiteral("%1/%2 %3:%4").arg(trx).arg(source).arg(atNs / 1000000).arg(down ? 1 : 0);
                QCOMPARE(atNs % 1000000, qint64(0));
            },
            Qt::DirectConnection);
    state->setMakros(0, "A");
    QCOMPARE(runKeyer(keyer, nullptr, 1), 411);
    QCOMPARE(heard, (QStringList{"0/1 91:1", "0/1 131:0", "0/1 171:1", "0/1 291:0"}));
}

void TstTciCw::keyChangesToldAhead_data()
{
    // What is keyed (a text, or a message with a callsign keyed `repeats`
    // more times), the tick before which terminate() comes (0: none), and
    // how many changes the sidetone can only be told when they are played.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<int>("terminateAt");
    QTest::addColumn<int>("late");
    QTest::addColumn<int>("stepMs"); // between two ticks

    QTest::newRow("a letter") << "A" << QString() << 0 << 0 << 1;
    QTest::newRow("words, faster and slower") << "PARIS >TEST< 5NN" << QString() << 0 << 0 << 1;
    QTest::newRow("a callsign keyed three times") << "" << "DL1ABC$3" << 0 << 0 << 1;
    // A's dash is due at 171 and told at 151: told again, it never sounds.
    QTest::newRow("terminate before a told dash") << "A" << QString() << 160 << 0 << 1;
    // In the dash: the key goes up when terminate() comes, unforeseen.
    QTest::newRow("terminate in a dash") << "A" << QString() << 200 << 1 << 1;
    // Ticks 3 ms apart: the keyer catches up in its gaps, and what it told
    // is told again where that moves a change (-1: not counted).
    QTest::newRow("ticks 3 ms apart") << "TEST" << QString() << 0 << -1 << 3;
    QTest::newRow("ticks 7 ms apart, faster") << ">>PARIS" << QString() << 0 << -1 << 7;
}

void TstTciCw::keyChangesToldAhead()
{
    // keyerAhead tells every key change AheadMs before keyer() plays it;
    // where the keying turns out otherwise, it tells the state again from
    // the time it differs, which replaces what was told for then and after.
    // Replayed with those replacements, what was told is what was keyed.
    QFETCH(QString, text);
    QFETCH(QString, callsign);
    QFETCH(int, terminateAt);
    QFETCH(int, late);
    QFETCH(int, stepMs);

    CwStateMachine keyer;
    keyer.setDelayBefore(50);
    keyer.open();
    keyer.setCurrentTrx(0);
    qint64 now = 0;
    QStringList keyed;
    // Told: the due ms and state, and the tick it was told on.
    struct Told
    {
        qint64 due;
        bool down;
        qint64 at;
    };
    std::vector<Told> told;
    QObject listener;
    connect(&keyer, &CwStateMachine::keyer, &listener,
            [&](bool down) { keyed << QStringLiteral("%1:%2").arg(keyer.keyChangeNs() / 1000000).arg(down ? 1 : 0); },
            Qt::DirectConnection);
    connect(&keyer, &CwStateMachine::keyerAhead, &listener,
            [&](bool down, qint64 dueNs) {
                QCOMPARE(dueNs % 1000000, qint64(0));
                told.push_back({dueNs / 1000000, down, now});
            },
            Qt::DirectConnection);
    if (callsign.isEmpty())
        keyer.send(text);
    else
        keyer.sendMessage(QString(), callsign, QStringLiteral("K"));
    for (now = 1; now < 60000 && keyer.isBusy(); now += stepMs) {
        if (now == terminateAt)
            keyer.terminate();
        keyer.process(now);
    }
    QVERIFY(!keyer.isBusy());
    QVERIFY(keyed.size() >= 2);

    // Replayed: a state told for a time drops what was told for then and
    // after; a state that repeats the one before it changes nothing.
    std::vector<Told> plan;
    int toldLate = 0;
    for (const Told& t : told) {
        while (!plan.empty() && plan.back().due >= t.due)
            plan.pop_back();
        plan.push_back(t);
        // As planned, AheadMs ahead; told again, at most that.
        if (t.at >= t.due)
            ++toldLate;
        else if (terminateAt == 0 && stepMs == 1)
            QCOMPARE(t.due - t.at, qint64(CwStateMachine::AheadMs));
        else
            QVERIFY(t.due - t.at <= CwStateMachine::AheadMs);
    }
    QStringList sounded;
    bool down = false;
    for (const Told& t : plan) {
        if (t.down != down)
            sounded << QStringLiteral("%1:%2").arg(t.due).arg(t.down ? 1 : 0);
        down = t.down;
    }
    if (stepMs == 1) {
        QCOMPARE(sounded, keyed);
        QCOMPARE(toldLate, late);
        return;
    }
    // Late ticks key the radio up to a tick late, where the plan does not
    // wait for them: each change told within a tick of where it was keyed,
    // and every element as long.
    QCOMPARE(sounded.size(), keyed.size());
    const auto ms = [](const QString& change) { return change.section(':', 0, 0).toLongLong(); };
    for (int i = 0; i < keyed.size(); ++i) {
        QCOMPARE(sounded.at(i).section(':', 1), keyed.at(i).section(':', 1));
        QVERIFY2(std::abs(ms(sounded.at(i)) - ms(keyed.at(i))) < stepMs,
                 qPrintable(sounded.join(' ') + " / " + keyed.join(' ')));
        if (i % 2 == 1)
            QCOMPARE(ms(sounded.at(i)) - ms(sounded.at(i - 1)), ms(keyed.at(i)) - ms(keyed.at(i - 1)));
    }
}

void TstTciCw::macroSidetoneToldAhead()
{
    // The shared state hands what the keyer tells ahead to CwKeyControl's
    // keyPlanned as source 1 of transceiver 0, with the keyer's advance; the
    // changes when they are keyed still go out as keyTimed, marked as told
    // to the sidetones already.
    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    QStringList planned;
    QList<bool> markedTold;
    QObject listener;
    connect(CwKeyControl::instance(), &CwKeyControl::keyPlanned, &listener,
            [&](uint trx, uint source, bool down, qint64 dueNs, qint64 aheadNs) {
                planned << QStringLiteral("%1/%2 %3:%4").arg(trx).arg(source).arg(dueNs / 1000000).arg(down ? 1 : 0);
                QCOMPARE(aheadNs, qint64(CwStateMachine::AheadMs) * 1000000);
            },
            Qt::DirectConnection);
    connect(CwKeyControl::instance(), QOverload<uint, uint, bool, qint64>::of(&CwKeyControl::keyTimed), &listener,
            [&](uint, uint, bool, qint64) { markedTold << CwKeyControl::sidetoneTold(); }, Qt::DirectConnection);
    state->setMakros(0, "A");
    QCOMPARE(runKeyer(keyer, nullptr, 1), 411);
    QCOMPARE(planned, (QStringList{"0/1 91:1", "0/1 131:0", "0/1 171:1", "0/1 291:0"}));
    QCOMPARE(markedTold, (QList<bool>{true, true, true, true}));
    // A key change of any other source is not.
    CwKeyControl::instance()->setKey(0, 2, true);
    CwKeyControl::instance()->setKey(0, 2, false);
    QCOMPARE(markedTold, (QList<bool>{true, true, true, true, false, false}));
}

void TstTciCw::lateTicks_data()
{
    // Milliseconds from one tick to the next, repeated; and a stall: no tick
    // from `stallOffset` ms after the ideal key change `stallChange` until
    // `stallMs` ms later.
    QTest::addColumn<QVector<int>>("intervals");
    QTest::addColumn<int>("stallChange");
    QTest::addColumn<int>("stallOffset");
    QTest::addColumn<int>("stallMs");

    QTest::newRow("no gaps") << QVector<int>{1} << -1 << 0 << 0;
    QTest::newRow("two ticks of three lost") << QVector<int>{3} << -1 << 0 << 0;
    // 7 of 25 ticks lost, up to three in a row.
    QTest::newRow("sparse gaps") << QVector<int>{1, 1, 1, 1, 2, 1, 1, 1, 3, 1, 1, 1, 1, 1, 4, 1, 1, 2} << -1 << 0
                                 << 0;
    // "TEST 599": change 2 is E's key down (a dot of 48 ms); the stall
    // covers all of its ideal time.
    QTest::newRow("50 ms stall over a dot") << QVector<int>{1} << 2 << -1 << 50;
    // Change 4 is the first dot of S going down: the stall holds the key
    // past the dot's end.
    QTest::newRow("50 ms stall with the key down") << QVector<int>{1} << 4 << 10 << 50;
}

void TstTciCw::lateTicks()
{
    // The keyer on a clock of the test's: ticks that come late or not at
    // all must not stretch the Morse. Key changes stay at their times on the
    // ideal timeline (a tick every millisecond) to within what the late
    // ticks themselves allow.
    QFETCH(QVector<int>, intervals);
    QFETCH(int, stallChange);
    QFETCH(int, stallOffset);
    QFETCH(int, stallMs);
    const QString text = QStringLiteral("TEST 599");
    constexpr qint64 start = 100000;

    // The ideal timeline: one tick a millisecond.
    auto ideal = openKeyer();
    ideal->setWpm(25);
    KeyRecorder want(ideal.get());
    ideal->send(text);
    QVERIFY(runKeyer(*ideal, &want, start) > 0);
    QVERIFY(want.events.size() > 20);
    QCOMPARE(want.finishes.size(), size_t(1));

    qint64 stallBegin = -1;
    qint64 stallEnd = -1;
    if (stallChange >= 0) {
        stallBegin = want.events.at(size_t(stallChange)).ms + stallOffset;
        stallEnd = stallBegin + stallMs;
    }

    auto keyer = openKeyer();
    keyer->setWpm(25);
    KeyRecorder got(keyer.get());
    keyer->send(text);
    qint64 t = start;
    for (int i = 0; keyer->isBusy() && t < start + 60000; ++i) {
        got.now = t;
        keyer->process(t);
        qint64 next = t + intervals.at(i % intervals.size());
        if (stallBegin >= 0 && t < stallEnd && next > stallBegin)
            next = std::max(next, stallEnd);
        t = next;
    }
    QVERIFY(!keyer->isBusy());

    // A change due between two ticks comes on the later one; after a late
    // key down, the element's end is timed from it and may come late again.
    const int longest = *std::max_element(intervals.begin(), intervals.end());
    const qint64 tolLength = longest - 1;
    const qint64 tolTime = 2 * tolLength;
    const auto inStall = [&](qint64 ms) { return stallBegin >= 0 && ms > stallBegin && ms < stallEnd; };
    const auto at = [](const KeyRecorder& r, size_t i) { return r.events.at(i).ms; };

    QCOMPARE(got.events.size(), want.events.size());
    qint64 worst = 0;
    for (size_t i = 0; i < want.events.size(); ++i) {
        QCOMPARE(got.events.at(i).down, want.events.at(i).down);
        const qint64 late = at(got, i) - at(want, i);
        worst = std::max(worst, std::abs(late));
        // Before the stall on time; after it late by the stall at most, never early.
        const qint64 most = stallBegin >= 0 && at(want, i) > stallBegin ? stallMs + tolTime : tolTime;
        QVERIFY2(late >= -tolTime && late <= most,
                 qPrintable(QStringLiteral("change %1 (%2) at %3, due at %4").arg(i).arg(got.events.at(i).down)
                                .arg(at(got, i) - start).arg(at(want, i) - start)));
    }
    // Every element keeps its length; one whose end the stall held back
    // goes up on the first tick after it.
    for (size_t i = 0; i + 1 < want.events.size(); i += 2) {
        const qint64 length = at(got, i + 1) - at(got, i);
        const qint64 wanted = at(want, i + 1) - at(want, i);
        const bool held = inStall(at(want, i + 1)) && at(got, i + 1) == stallEnd;
        QVERIFY2(length >= wanted - tolLength && (held || length <= wanted + tolLength),
                 qPrintable(QStringLiteral("element %1: %2 ms for %3").arg(i / 2).arg(length).arg(wanted)));
    }
    // Gaps give up at most half their length to catch up: no two elements
    // run together.
    for (size_t i = 1; i + 1 < want.events.size(); i += 2) {
        const qint64 gap = at(got, i + 1) - at(got, i);
        const qint64 wanted = at(want, i + 1) - at(want, i);
        QVERIFY2(2 * gap >= wanted - 2 * tolTime,
                 qPrintable(QStringLiteral("gap %1: %2 ms for %3").arg(i / 2).arg(gap).arg(wanted)));
    }
    // Caught up by the end.
    QCOMPARE(got.finishes.size(), size_t(1));
    const qint64 endLate = got.finishes.front().first - want.finishes.front().first;
    QVERIFY2(std::abs(endLate) <= tolTime, qPrintable(QStringLiteral("finish %1 ms late").arg(endLate)));
    qInfo("%zu key changes, at most %lld ms off the ideal timeline; finish %lld ms late", got.events.size(),
          static_cast<long long>(worst), static_cast<long long>(endLate));
}

void TstTciCw::keyChangeTimes_data()
{
    QTest::addColumn<QVector<int>>("intervals"); // ms between ticks, repeated
    QTest::newRow("a tick every millisecond") << QVector<int>{1};
    QTest::newRow("a tick every 3 ms") << QVector<int>{3};
    QTest::newRow("ticks 1 and 7 ms apart") << QVector<int>{1, 7};
    QTest::newRow("ticks 2 and 13 ms apart") << QVector<int>{2, 13};
}

void TstTciCw::keyChangeTimes()
{
    // The time a key change carries for the sidetone (keyChangeNs, read by
    // a receiver of keyer()): a key-down the tick that plays it, a key-up
    // exactly the element's length later, however late its own tick comes.
    QFETCH(QVector<int>, intervals);
    auto keyer = openKeyer();
    CwStateMachine* cw = keyer.get();
    cw->setWpm(30);
    struct Change
    {
        bool down;
        qint64 stampNs;
        qint64 tickMs;
    };
    std::vector<Change> changes;
    qint64 t = 100000;
    connect(cw, &CwStateMachine::keyer, this, [&](bool down) { changes.push_back({down, cw->keyChangeNs(), t}); },
            Qt::DirectConnection);
    cw->send(QStringLiteral("TEST"));
    for (int i = 0; cw->isBusy() && t < 200000; ++i) {
        cw->process(t);
        t += intervals.at(i % intervals.size());
    }
    QVERIFY(!cw->isBusy());
    const qint64 lengths[] = {120, 40, 40, 40, 40, 120}; // T E S T at 30 wpm, ms
    QCOMPARE(changes.size(), size_t(12));
    for (size_t i = 0; i < changes.size(); i += 2) {
        QVERIFY(changes[i].down && !changes[i + 1].down);
        QCOMPARE(changes[i].stampNs, changes[i].tickMs * 1000000);
        QCOMPARE(changes[i + 1].stampNs - changes[i].stampNs, lengths[i / 2] * 1000000);
        QVERIFY(changes[i + 1].tickMs * 1000000 >= changes[i + 1].stampNs);
    }
}

void TstTciCw::morseTable_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("symbols");

    // International Morse code as dots and dashes; every element but the
    // last is followed by an element gap, the character by a character gap.
    auto code = [](const char* pattern) {
        QString out;
        for (const char* e = pattern; *e; ++e)
            out += QLatin1Char(*e) + QString(e[1] ? "s" : "c");
        return out;
    };
    const char* letters[] = {".-",   "-...", "-.-.", "-..",  ".",    "..-.", "--.",  "....", "..",
                             ".---", "-.-",  ".-..", "--",   "-.",   "---",  ".--.", "--.-", ".-.",
                             "...",  "-",    "..-",  "...-", ".--",  "-..-", "-.--", "--.."};
    for (int i = 0; i < 26; ++i) {
        const QChar upper(char('A' + i));
        QTest::newRow(qPrintable(QString(upper))) << QString(upper) << code(letters[i]);
    }
    for (int i : {0, 4, 16, 25}) {
        const QChar lower(char('a' + i));
        QTest::newRow(qPrintable("lower " + QString(lower))) << QString(lower) << code(letters[i]);
    }
    const char* digits[] = {"-----", ".----", "..---", "...--", "....-",
                            ".....", "-....", "--...", "---..", "----."};
    for (int i = 0; i < 10; ++i)
        QTest::newRow(qPrintable(QString::number(i))) << QString::number(i) << code(digits[i]);
    QTest::newRow("exclamation mark: its own sign") << "!" << code("-.-.--");
    QTest::newRow("quotation mark") << "\"" << code(".-..-.");
    QTest::newRow("comma") << "," << code("--..--");
    QTest::newRow("slash") << "/" << code("-..-.");
    QTest::newRow("colon") << ":" << code("---...");
    QTest::newRow("semicolon") << ";" << code("-.-.-.");
    QTest::newRow("question mark") << "?" << code("..--..");
    QTest::newRow("at sign") << "@" << code(".--.-.");
    QTest::newRow("space") << " " << "sc";
    // Specials: one symbol, no terminator.
    QTest::newRow("speed up") << ">" << "+";
    QTest::newRow("speed down") << "<" << "<";
    QTest::newRow("callsign begin") << "%" << "[";
    QTest::newRow("callsign end") << "#" << "]";
    QTest::newRow("extra pause") << "$" << "x";
    QTest::newRow("bar: nothing") << "|" << "";
}

void TstTciCw::morseTable()
{
    QFETCH(QString, character);
    QFETCH(QString, symbols);
    CwStateMachine keyer;
    QCOMPARE(symbolsText(keyer.charTokey(character.at(0))), symbols);
    QCOMPARE(symbolsText(keyer.stringToKey(character)), symbols);
}

void TstTciCw::gapOnlySigns_data()
{
    QTest::addColumn<QString>("character");
    for (const char* c : {".", "-", "=", "+", "'", "(", ")", "_", "&", "~", "\t"})
        QTest::newRow(c) << QString::fromLatin1(c);
    QTest::newRow("control character") << QString(QChar(1));
    QTest::newRow("delete") << QString(QChar(127));
    QTest::newRow("latin e acute") << QString(QChar(0xE9));
    QTest::newRow("cyrillic") << QString(QChar(0x416));
}

void TstTciCw::gapOnlySigns()
{
    QFETCH(QString, character);
    auto keyer = openKeyer();
    QCOMPARE(symbolsText(keyer->stringToKey(character)), QString("c"));

    // Between two e: the gap after the first, this sign's gap.
    KeyRecorder recorder(keyer.get());
    keyer->send("e" + character + "e");
    QVERIFY(runKeyer(*keyer, &recorder, 1) > 0);
    QCOMPARE(recorder.downLengths(), (QList<qint64>{40, 40}));
    QCOMPARE(recorder.upLengths(), (QList<qint64>{240}));
}

void TstTciCw::joinedLetters()
{
    auto keyer = openKeyer();
    QCOMPARE(symbolsText(keyer->stringToKey("|AR|")), QString(".s-s.s-s.s"));
    // The bars of the last text left the flag clear.
    QCOMPARE(symbolsText(keyer->stringToKey("e")), QString(".c"));

    // A and R with an element gap between them; the flag carries from one
    // text to the next.
    KeyRecorder recorder(keyer.get());
    keyer->send("|a");
    keyer->send("r|e");
    QVERIFY(runKeyer(*keyer, &recorder, 1) > 0);
    QCOMPARE(recorder.downLengths(), (QList<qint64>{40, 120, 40, 120, 40, 40}));
    // r was converted while joined: no character gap before e either.
    QCOMPARE(recorder.upLengths(), (QList<qint64>{40, 40, 40, 40, 40}));

    // The end of keying clears the flag.
    keyer->send("|e");
    QVERIFY(runKeyer(*keyer, nullptr, 1) > 0);
    QCOMPARE(symbolsText(keyer->stringToKey("e")), QString(".c"));
}

void TstTciCw::wordGap()
{
    // A blank: 3 units after the character, 1 for the blank, 3 after it.
    auto keyer = openKeyer();
    keyer->setWpm(20);
    QCOMPARE(symbolsText(keyer->stringToKey("e e")), QString(".csc.c"));
    KeyRecorder recorder(keyer.get());
    keyer->send("e e");
    QVERIFY(runKeyer(*keyer, &recorder, 1) > 0);
    QCOMPARE(recorder.upLengths(), (QList<qint64>{3 * 60 + 60 + 3 * 60}));
}

void TstTciCw::speedSigns_data()
{
    QTest::addColumn<uint>("wpm");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("downs");

    // Unit = trunc(1200 / speed).
    QTest::newRow("up at 30") << 30u << ">e" << QList<qint64>{34};
    QTest::newRow("up twice") << 30u << ">>e" << QList<qint64>{30};
    QTest::newRow("down at 30") << 30u << "<e" << QList<qint64>{48};
    QTest::newRow("up within the text") << 30u << "e>e" << QList<qint64>{40, 34};
    QTest::newRow("up and down") << 30u << "><e" << QList<qint64>{40};
    QTest::newRow("up at 58 stops at 60") << 58u << ">e" << QList<qint64>{20};
    QTest::newRow("down at 3 stops at 1") << 3u << "<e" << QList<qint64>{1200};
    QTest::newRow("the offset counts beyond the limit") << 3u << "<<>e" << QList<qint64>{1200};
    QTest::newRow("and back") << 3u << "<<>>>e" << QList<qint64>{150};
}

void TstTciCw::speedSigns()
{
    QFETCH(uint, wpm);
    QFETCH(QString, text);
    QFETCH(QList<qint64>, downs);

    auto keyer = openKeyer();
    keyer->setWpm(wpm);
    KeyRecorder recorder(keyer.get());
    keyer->send(text);
    QVERIFY(runKeyer(*keyer, &recorder, 1, 600000) > 0);
    QCOMPARE(recorder.downLengths(), downs);
    // Back to the base speed at the end.
    QCOMPARE(keyer->keyingWpm(), wpm);
    QCOMPARE(keyer->unit(), int(1200 / wpm));
    recorder.events.clear();
    keyer->send("e");
    QVERIFY(runKeyer(*keyer, &recorder, 1, 600000) > 0);
    QCOMPARE(recorder.downLengths(), (QList<qint64>{1200 / wpm}));
}

void TstTciCw::speedLimits_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<uint>("wpm");
    QTest::addColumn<int>("unit");
    QTest::newRow("0 gives 1") << 0u << 1u << 1200;
    QTest::newRow("1") << 1u << 1u << 1200;
    QTest::newRow("60") << 60u << 60u << 20;
    QTest::newRow("100 gives 60") << 100u << 60u << 20;
    QTest::newRow("huge gives 60") << 0xFFFFFFFFu << 60u << 20;
    QTest::newRow("35") << 35u << 35u << 34;
}

void TstTciCw::speedLimits()
{
    QFETCH(uint, value);
    QFETCH(uint, wpm);
    QFETCH(int, unit);
    auto keyer = openKeyer();
    keyer->setWpm(value);
    QCOMPARE(keyer->wpm(), wpm);
    QCOMPARE(keyer->keyingWpm(), wpm);
    QCOMPARE(keyer->unit(), unit);
    KeyRecorder recorder(keyer.get());
    keyer->send("e");
    QVERIFY(runKeyer(*keyer, &recorder, 1) > 0);
    QCOMPARE(recorder.downLengths(), (QList<qint64>{unit}));
}

void TstTciCw::repeatedCallsign()
{
    // "ei$3": three times, each repeat after a word gap; the suffix follows
    // the last one.
    auto keyer = openKeyer();
    QSignalSpy ends(keyer.get(), &CwStateMachine::endCallsign);
    KeyRecorder recorder(keyer.get());
    keyer->sendMessage("_", "ei$3", "t");
    QCOMPARE(keyer->repeatCount(), 2);
    QCOMPARE(keyer->currentCallsign(), QString("ei"));
    QVERIFY(runKeyer(*keyer, &recorder, 1) > 0);
    QCOMPARE(recorder.downLengths(), (QList<qint64>{40, 40, 40, 40, 40, 40, 40, 40, 40, 120}));
    QCOMPARE(recorder.upLengths(), (QList<qint64>{120, 40, 280, 120, 40, 280, 120, 40, 120}));
    QCOMPARE(ends.count(), 3);
    for (const auto& args : ends)
        QCOMPARE(args.at(0).toString(), QString("ei"));
    QCOMPARE(keyer->repeatCount(), 0);
    QCOMPARE(keyer->currentCallsign(), QString());
}

void TstTciCw::callsignReplacedMidSlot()
{
    // "abc", corrected while the first dash of b is keyed: a and b stay, the
    // rest of the slot becomes the correction's rest.
    auto keyer = openKeyer();
    QSignalSpy ends(keyer.get(), &CwStateMachine::endCallsign);
    KeyRecorder recorder(keyer.get());
    keyer->sendMessage("_", "abc", "t");
    while (recorder.downs() < 3)
        tick(*keyer, recorder, 1);
    keyer->insertCallsign("ABD");
    QCOMPARE(keyer->currentCallsign(), QString("abD"));
    QVERIFY(runKeyer(*keyer, &recorder, recorder.now + 1) > 0);
    // a, b, d, t.
    QCOMPARE(recorder.downLengths(), (QList<qint64>{40, 120, 120, 40, 40, 40, 120, 40, 40, 120}));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toString(), QString("abD"));

    // A correction shorter than what was keyed keeps what was keyed.
    recorder.events.clear();
    keyer->sendMessage("_", "abc", "");
    while (recorder.downs() < 3)
        tick(*keyer, recorder, 1);
    keyer->insertCallsign("x");
    QCOMPARE(keyer->currentCallsign(), QString("ab"));
    QVERIFY(runKeyer(*keyer, &recorder, recorder.now + 1) > 0);
    QCOMPARE(recorder.downs(), 2 + 4);
}

void TstTciCw::terminateIdle()
{
    auto keyer = openKeyer();
    KeyRecorder recorder(keyer.get());
    keyer->terminate();
    QVERIFY(keyer->isBusy());
    tick(*keyer, recorder, 5);
    QCOMPARE(recorder.trace(), QStringList{"2:f-1"});
    QVERIFY(!keyer->isBusy());
}

void TstTciCw::terminateDropsWaitingMessages()
{
    auto keyer = openKeyer();
    KeyRecorder recorder(keyer.get());
    keyer->sendMessage("_", "e$3", "");
    keyer->sendMessage("_", "t", "");
    QCOMPARE(keyer->pendingMessages(), size_t(1));
    while (recorder.downs() < 1)
        tick(*keyer, recorder, 1);
    keyer->terminate();
    QCOMPARE(keyer->pendingMessages(), size_t(0));
    QCOMPARE(keyer->repeatCount(), 0);
    tick(*keyer, recorder, 2000);
    QCOMPARE(recorder.downs(), 1);
    QCOMPARE(recorder.finishes.size(), size_t(1));

    // Nothing of the old message's count comes back.
    keyer->sendMessage("_", "i", "");
    QVERIFY(runKeyer(*keyer, &recorder, recorder.now + 1) > 0);
    QCOMPARE(recorder.downs(), 1 + 2);
}

void TstTciCw::closeMidDash()
{
    {
        auto keyer = openKeyer();
        KeyRecorder recorder(keyer.get());
        keyer->setCurrentTrx(1);
        keyer->sendMessage("_", "t$2", "");
        keyer->sendMessage("_", "i", "");
        // The dash is keyed on ticks 41..160.
        tick(*keyer, recorder, 100);
        QCOMPARE(recorder.trace(), QStringList{"41:1"});
        keyer->close();
        // Released and ended at once, on this thread.
        QCOMPARE(recorder.trace(), (QStringList{"41:1", "100:0", "100:f1"}));
        QVERIFY(!keyer->isBusy());
        QCOMPARE(keyer->currentTrx(), -1);
        QCOMPARE(keyer->queuedSymbols(), size_t(0));
        QCOMPARE(keyer->pendingMessages(), size_t(0));
        QCOMPARE(keyer->repeatCount(), 0);
        // Closed twice: nothing more.
        keyer->close();
        QCOMPARE(recorder.trace().size(), 3);

        // Nothing old after open; new text keys alone.
        keyer->open();
        tick(*keyer, recorder, 1000);
        QCOMPARE(recorder.trace().size(), 3);
        keyer->send("e");
        tick(*keyer, recorder, 1000);
        QCOMPARE(recorder.trace(), (QStringList{"41:1", "100:0", "100:f1", "1141:1", "1181:0", "1301:f-1"}));
    }

    // The same through a TCI stop: the key control hears the release at once
    // and transmit goes off with the end.
    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    KeyRecorder recorder;
    state->setMakros(0, "tt");
    for (int t = 0; t < 150; ++t)
        keyer.process();
    QCOMPARE(recorder.events.size(), size_t(1));
    state->stop();
    QCOMPARE(recorder.events.size(), size_t(2));
    QVERIFY(!recorder.events.back().down);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!state->trx(0));
    state->start();
    for (int t = 0; t < 2000; ++t)
        keyer.process();
    QCOMPARE(recorder.events.size(), size_t(2));
}

void TstTciCw::tciStopOnTheServersThread_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("releasedAtOnce"); // else on the next tick
    QTest::addColumn<bool>("stopsRadio");
    QTest::newRow("stop") << "stop;" << true << true;
    QTest::newRow("cw_macros_stop") << "cw_macros_stop;" << false << false;
}

void TstTciCw::tciStopOnTheServersThread()
{
    // The TCI server parses on a thread of its own while the shared state
    // lives on the GUI thread, which may be busy: a stop ends the keying
    // before that thread has run anything.
    QFETCH(QString, text);
    QFETCH(bool, releasedAtOnce);
    QFETCH(bool, stopsRadio);
    auto state = cwState(1);
    CwStateMachine& keyer = *state->cwStateMachine();
    KeyRecorder recorder;
    state->setMakros(0, "tt");
    // The first dash is keyed on ticks 91..210.
    for (int t = 0; t < 150; ++t)
        keyer.process();
    QCOMPARE(recorder.events.size(), size_t(1));
    QVERIFY(keyer.queuedSymbols() > 0);

    std::thread server([&state, &text] {
        TciTrxState own(false, nullptr);
        QObject owner;
        Kestrova::TciParser parser;
        Kestrova::createTciCommands(parser, *state, own, &owner);
        parser.processString(text);
    });
    server.join();
    // Nothing of the GUI thread's queue has run yet.
    QCOMPARE(keyer.queuedSymbols(), size_t(0));
    QCOMPARE(keyer.isOpen(), !releasedAtOnce);
    QCOMPARE(recorder.events.size(), size_t(releasedAtOnce ? 2 : 1));
    keyer.process();
    QCOMPARE(recorder.events.size(), size_t(2));
    QVERIFY(!recorder.events.back().down);
    for (int t = 0; t < 2000; ++t)
        keyer.process();
    QCOMPARE(recorder.events.size(), size_t(2));
    QVERIFY(!keyer.isBusy());
    // The rest of a stop follows on the state's thread.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(state->isStart(), !stopsRadio);
}

void TstTciCw::closedKeyerDoesNotTick()
{
    // While closed the ticks play nothing, messages still queue; open keys them.
    CwStateMachine keyer;
    keyer.setDelayBefore(0);
    KeyRecorder recorder(&keyer);
    keyer.sendMessage("_", "e", "");
    QCOMPARE(keyer.queuedSymbols(), size_t(4));
    tick(keyer, recorder, 1000);
    QVERIFY(recorder.events.empty());
    QVERIFY(keyer.isBusy());
    keyer.open();
    tick(keyer, recorder, 1000);
    QCOMPARE(recorder.trace(), (QStringList{"1041:1", "1081:0", "1201:f-1"}));
}

void TstTciCw::queueBoundFollowsTheSpeed_data()
{
    QTest::addColumn<uint>("wpm");
    QTest::addColumn<int>("characters");
    QTest::addColumn<bool>("taken");

    // "e" is two symbols; a symbol counts a unit (1200 / wpm ms) of the
    // 15 minutes, and 16384 symbols at most.
    QTest::newRow("30 wpm, below the count") << 30u << 8000 << true;
    QTest::newRow("30 wpm, beyond the count") << 30u << 8200 << false;
    QTest::newRow("10 wpm, 14.8 minutes") << 10u << 3700 << true;
    QTest::newRow("10 wpm, 15.2 minutes") << 10u << 3800 << false;
    QTest::newRow("1 wpm, 12 minutes") << 1u << 300 << true;
    QTest::newRow("1 wpm, 16 minutes") << 1u << 400 << false;
}

void TstTciCw::queueBoundFollowsTheSpeed()
{
    QFETCH(uint, wpm);
    QFETCH(int, characters);
    QFETCH(bool, taken);

    auto keyer = openKeyer();
    keyer->setWpm(wpm);
    if (!taken)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CW keyer: a text of .* refused"));
    keyer->send(QString(characters, QLatin1Char('e')));
    QCOMPARE(keyer->queuedSymbols(), taken ? size_t(2 * characters) : size_t(0));
}

void TstTciCw::textBeyondTheQueueRefused()
{
    // "e" is two symbols: a dot and the character gap.
    const int fill = int(CwStateMachine::QueueCapacity / 2);
    auto keyer = openKeyer();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CW keyer: a text of .* refused"));
    keyer->send("|" + QString(fill + 1, QLatin1Char('e')));
    QCOMPARE(keyer->queuedSymbols(), size_t(0));
    QVERIFY(!keyer->isBusy());
    // The refused text's bar did not join what follows.
    QCOMPARE(symbolsText(keyer->stringToKey("e")), QString(".c"));

    keyer->send(QString(fill, QLatin1Char('e')));
    QCOMPARE(keyer->queuedSymbols(), CwStateMachine::QueueCapacity);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CW keyer: a text of 1 characters .* refused"));
    keyer->send("e");
    // Refused in the same episode of a full queue: not logged again.
    keyer->sendMessage("_", "k1abc", "");
    QCOMPARE(keyer->queuedSymbols(), CwStateMachine::QueueCapacity);
    QCOMPARE(keyer->currentCallsign(), QString());

    // What fitted keys from its head.
    KeyRecorder recorder(keyer.get());
    tick(*keyer, recorder, 40 + 40 + 1);
    QCOMPARE(recorder.trace(), (QStringList{"41:1", "81:0"}));
}

void TstTciCw::quietMembers()
{
    auto keyer = openKeyer();
    using Kestrova::CwSymbol;
    QCOMPARE(keyer->getKeyerStates(CwSymbol::Dot), std::vector<bool>(40, true));
    QCOMPARE(keyer->getKeyerStates(CwSymbol::Dash), std::vector<bool>(120, true));
    QCOMPARE(keyer->getKeyerStates(CwSymbol::SymbolPause), std::vector<bool>(40, false));
    QCOMPARE(keyer->getKeyerStates(CwSymbol::CharPause), std::vector<bool>(120, false));
    QCOMPARE(keyer->getKeyerStates(CwSymbol::ExtraPause), std::vector<bool>(120, false));
    QCOMPARE(keyer->getKeyerStates(CwSymbol::SpeedUp), std::vector<bool>(120, false));
    keyer->setDotLength(70);
    keyer->setSymbolPause(130);
    QCOMPARE(keyer->getDot(), std::vector<bool>(28, true));
    QCOMPARE(keyer->getPause(), std::vector<bool>(52, false));
    QCOMPARE(keyer->getDelayBefore(), std::vector<bool>(40, false));
    keyer->setDelayBefore(10);
    QCOMPARE(keyer->getDelayBefore().size(), size_t(50));

    QSignalSpy keys(keyer.get(), &CwStateMachine::keyer);
    keyer->onKey(true);
    keyer->onKey(true);
    keyer->onKey(false);
    QCOMPARE(keys.count(), 2);

    // The local speed offset moves the effective speed, not the base.
    QVERIFY(QMetaObject::invokeMethod(keyer.get(), "setMakrosLocalSpeed", Qt::DirectConnection, Q_ARG(int, 10)));
    QCOMPARE(keyer->keyingWpm(), 40u);
    QCOMPARE(keyer->unit(), 30);
    QCOMPARE(keyer->wpm(), 30u);
    QVERIFY(QMetaObject::invokeMethod(keyer.get(), "setMakrosLocalSpeed", Qt::DirectConnection, Q_ARG(int, -100)));
    QCOMPARE(keyer->keyingWpm(), 1u);

    // onFinish: nothing while idle; the finishing step while keying.
    QSignalSpy finished(keyer.get(), &CwStateMachine::finish);
    QSignalSpy results(keyer.get(), &CwStateMachine::resultCallsignChanged);
    QVERIFY(QMetaObject::invokeMethod(keyer.get(), "onFinish", Qt::DirectConnection));
    QCOMPARE(finished.count(), 0);
    keyer->setCurrentTrx(2);
    keyer->send("e");
    keyer->process();
    QVERIFY(QMetaObject::invokeMethod(keyer.get(), "onFinish", Qt::DirectConnection));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 2);
    QCOMPARE(keyer->keyingWpm(), 30u);
    QCOMPARE(keyer->currentTrx(), -1);
    QCOMPARE(results.count(), 0);
}

QTEST_GUILESS_MAIN(TstTciCw)
#include "tst_tci_cw.moc"
