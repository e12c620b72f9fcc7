// The front-panel key dispatcher and the knob hub with recording receivers:
// every key function's short and long action, the press timing of a held
// key and of the zoom keys' auto-repeat, the shared flags and their signals,
// a receiver that goes away, the knob receivers and the two knob
// accumulators, and the desktop key sender on a platform without an X11
// display (this test runs offscreen).

#include "KeyControl.h"
#include "KeyControlEvent.h"
#include "KnobAdaptiveValue.h"
#include "KnobControl.h"
#include "KnobFixedValue.h"
#include "RecordingReceiver.h"
#include "SenderKeyToSystem.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

// Drives the key dispatcher and the knob hub through their public calls and posted key events, and
// compares what comes out with expected text. The recording receivers and SignalLog append to one
// shared list, so the order of operations and signals is checked along with their content;
// expand() writes the expected side in the same form. Both hubs are process-wide singletons, so
// init() brings them back to a known state through resetHubs() before each test function and data
// row. Key timing runs in real time with an event loop, while the knob accumulators take their
// timestamps as arguments and need no waiting.
Q_DECLARE_METATYPE(std::function<void(KnobControl&)>)

namespace {

// qInstallMessageHandler() takes a plain function, which cannot carry state, so the handler
// reaches its list through this pointer. It points at a local of the test that uses it and has to
// be null again before that local goes.
QStringList* g_messages = nullptr;

// While installed this replaces Qt's own handler: debug lines are kept if a list is set,
// everything else is dropped. That is why no check runs between installing and removing it.
void keepMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (g_messages && type == QtDebugMsg)
        g_messages->append(text);
}

// The dispatcher's and the knob hub's signals in the order they come, as
// "signal <name> <arguments>".
struct SignalLog : QObject
{
    // The connections use this object as their context and end with it, so a test limits what is
    // recorded by giving the object a scope of its own. The list is held by pointer and must
    // outlive it. With hub and log in one thread each slot runs inside the emit, which keeps the
    // lines in true order.
    explicit SignalLog(QStringList* log)
    {
        KeyControl* k = KeyControl::instance();
        // The name is captured as a bare pointer, which is enough for the string literals passed
        // below, as they live as long as the program.
        const auto plain = [log](const char* name) { return [log, name] { log->append(QStringLiteral("signal ") + name); }; };
        const auto trx = [log](const char* name) {
            return [log, name](quint32 t) { log->append(QStringLiteral("signal %1 %2").arg(name).arg(t)); };
        };
        connect(k, &KeyControl::shiftChanged, this, plain("shiftChanged"));
        // The signal exists with and without an argument, so qOverload picks the form for each
        // connection. Switching the second receiver raises both, and the lines differ by a
        // trailing 1 or 0, the text arg() makes of the bool.
        connect(k, qOverload<>(&KeyControl::rx2EnableChanged), this, plain("rx2EnableChanged"));
        connect(k, qOverload<bool>(&KeyControl::rx2EnableChanged), this,
                [log](bool on) { log->append(QStringLiteral("signal rx2EnableChanged %1").arg(on)); });
        connect(k, &KeyControl::rx2TuneChanged, this, plain("rx2TuneChanged"));
        connect(k, &KeyControl::swapABChanged, this, plain("swapABChanged"));
        connect(k, &KeyControl::swapDIChanged, this, plain("swapDIChanged"));
        connect(k, &KeyControl::ritChanged, this, plain("ritChanged"));
        connect(k, &KeyControl::xitChanged, this, plain("xitChanged"));
        connect(k, &KeyControl::playChanged, this, trx("playChanged"));
        connect(k, &KeyControl::playTxChanged, this, trx("playTxChanged"));
        connect(k, &KeyControl::recChanged, this, trx("recChanged"));
        KnobControl* n = KnobControl::instance();
        connect(n, &KnobControl::stepChanged, this,
                [log](int id) { log->append(QStringLiteral("signal stepChanged %1").arg(id)); });
        const auto level = [log](const char* name) {
            return [log, name](int v) { log->append(QStringLiteral("signal %1 %2").arg(name).arg(v)); };
        };
        const auto two = [log](const char* name) {
            return [log, name](quint32 t, int v) { log->append(QStringLiteral("signal %1 %2 %3").arg(name).arg(t).arg(v)); };
        };
        connect(n, &KnobControl::stepsVOXChanged, this, level("stepsVOXChanged"));
        connect(n, &KnobControl::stepsCOMPChanged, this, level("stepsCOMPChanged"));
        connect(n, &KnobControl::stepsNB1Changed, this, level("stepsNB1Changed"));
        connect(n, &KnobControl::stepsNB2Changed, this, level("stepsNB2Changed"));
        connect(n, &KnobControl::stepsTNFPChanged, this, two("stepsTNFPChanged"));
        connect(n, &KnobControl::stepsTNFWChanged, this, two("stepsTNFWChanged"));
        connect(n, &KnobControl::stepsRitChanged, this, two("stepsRitChanged"));
        connect(n, &KnobControl::stepsXitChanged, this, two("stepsXitChanged"));
        connect(n, &KnobControl::multiStep, this, two("multiStep"));
        const auto three = [log](const char* name) {
            return [log, name](quint32 t, quint32 c, int v) {
                log->append(QStringLiteral("signal %1 %2 %3 %4").arg(name).arg(t).arg(c).arg(v));
            };
        };
        connect(n, &KnobControl::vfoChanged, this, three("vfoChanged"));
        connect(n, &KnobControl::ifChanged, this, three("ifChanged"));
        connect(n, &KnobControl::vfoChanged2, this, three("vfoChanged2"));
        connect(n, &KnobControl::ifChanged2, this, three("ifChanged2"));
    }
};

// Every flag back to its start: the first transceiver, the second receiver
// off, no shift, no swaps, RIT and XIT off, knob step 0, no receivers.
void resetHubs(const std::vector<KeyControlItem*>& receivers = {})
{
    KeyControl* k = KeyControl::instance();
    // Taken out before the flags move, so these receivers hear nothing of the reset.
    for (KeyControlItem* r : receivers)
        k->removeControlItem(r);
    // setRx2Tune(true) is refused while the second receiver is off, so it is switched on for the
    // loop. Without this the second transceiver's swap, RIT and XIT would keep their values from
    // the test before.
    k->setRx2Enable(true);
    // The three setters inside act on the current transceiver, hence one pass for each. The order
    // true, false leaves the first transceiver current.
    for (bool tune : {true, false}) {
        k->setRx2Tune(tune);
        k->setSwapAB(false);
        k->setRit(false);
        k->setXit(false);
    }
    // Switching the second receiver off does not move the tune flag back by itself, so this has to
    // follow the loop.
    k->setRx2Enable(false);
    k->setShift(false);
    k->setSwapDI(false);
    // The step key's row in kActions counts on this: its "stepChanged 1" is the step after 0.
    KnobControl::instance()->setCurrentStepId(0);
    KnobControl::instance()->receivers.clear();
}

// sendEvent() delivers at once and leaves ownership with the caller, so the event can sit on the
// stack and its effects are there when post() returns. What a timer brings, such as a long press,
// needs the event loop to run afterwards.
void post(int id)
{
    KeyControlEvent e(id);
    QCoreApplication::sendEvent(KeyControl::instance(), &e);
}

// Runs the event loop until `ms` after `clock`'s start.
void runUntil(const QElapsedTimer& clock, qint64 ms)
{
    // Measured from the clock's start and not from now, so time already spent does not push the
    // target back: at 503 ms a target of 1000 leaves 497. A target already passed returns without
    // running the loop.
    const qint64 left = ms - clock.elapsed();
    if (left <= 0)
        return;
    QEventLoop loop;
    // Qt's coarse timers may be off by 5 percent, 155 ms at 3100, far more than the 20 ms
    // pressTiming() allows.
    QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Expected calls, one token a call: "*op" is the operation on every
// receiver in registration order, anything else a line as it stands; "%t"
// is the keys' transceiver.
QStringList expand(const QString& spec, int trx, const QStringList& receivers)
{
    QStringList out;
    // An operation goes to all receivers before the next token starts. With trx 1 and receivers A
    // and B, "*switchRit(%t);A getRitEnable(%t)" becomes "A switchRit(1)", "B switchRit(1)", "A
    // getRitEnable(1)". The token is a copy because it is rewritten in place.
    for (QString token : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        token.replace(QLatin1String("%t"), QString::number(trx));
        if (token.startsWith(QLatin1Char('*'))) {
            for (const QString& r : receivers)
                out << r + QLatin1Char(' ') + token.mid(1);
        } else {
            out << token;
        }
    }
    return out;
}

// The key functions' actions: short press, long press.
struct Action
{
    // The number given to execute(), also used in the row's name. The two texts after it are in
    // expand()'s notation.
    int function;
    const char* shortPress;
    const char* longPress;
};
// Functions 11 to 31 and 64 to 74 are absent because their calls follow from the number;
// actionTable_data() computes those rows. In the RIT and XIT rows the tokens after the first are
// the read-back: A alone is asked, and the signal follows because A answers on while the flag was
// off.
const Action kActions[] = {
    {0, "*enableRxEqChanged(%t)", "*showRxEqChanged()"},
    {1, "*enableTxEqChanged(%t)", "*showTxEqChanged()"},
    {2, "*switchWF()", "signal shiftChanged"},
    {3, "*switchMox(%t)", "*switchMox(%t)"},
    {4, "*switchTune(%t)", "*showTunerOptChanged()"},
    {5, "*switchMute()", "*showMixerChanged()"},
    {6, "*switchMon()", "*switchMon()"},
    {7, "*switchAgc(%t)", "*switchOffAgc(%t)"},
    {8, "*switchAtt()", "*switchVhfLna()"},
    {9, "*switchPa()", "*showTransmitterChanged()"},
    {10, "*switchAnt()", "*showReceiverChanged()"},
    {32, "*switchNr(%t)", "*showDspOptChanged()"},
    {33, "*switchNb1(%t)", "*showDspOptChanged()"},
    {34, "*switchNb2(%t)", "*showDspOptChanged()"},
    {35, "*switchAnf(%t)", "*showDspOptChanged()"},
    {36, "*switchTnf(%t)", "*showDspOptChanged()"},
    {37, "*switchBin(%t)", "*showDspOptChanged()"},
    {38, "*switchRit(%t);A getRitEnable(%t);signal ritChanged", "*resetRit(%t)"},
    {39, "*switchXit(%t);A getXitEnable(%t);signal xitChanged", "*resetXit(%t)"},
    {40, "*switchLock(%t)", ""},
    {41, "*switchSubRx(%t)", ""},
    {42, "*switchAtoB(%t)", ""},
    {43, "*switchBtoA(%t)", ""},
    {44, "*switchAswapB(%t)", ""},
    {45, "*switchTxB(%t)", "*switchTxB(%t)"},
    {46, "*switchSplit(%t)", ""},
    {47, "signal playTxChanged %t", "signal playChanged %t"},
    {48, "signal recChanged %t", "signal recChanged %t"},
    {49, "*switchMemIn()", "*showMemoryOptChanged()"},
    {50, "*switchMemRead()", "*showMemoryOptChanged()"},
    {51, "*switchModDown(%t)", "*showModulationOptChanged()"},
    {52, "*switchModUp(%t)", "*showModulationOptChanged()"},
    {53, "*switchFilterDown(%t)", "*switchFilterDown(%t)"},
    {54, "*switchFilterUp(%t)", "*switchFilterUp(%t)"},
    {55, "*switchMic()", "*showMicCwOptChanged()"},
    {56, "*switchCmp(%t)", "*showVoxCmpOptChanged()"},
    {57, "*switchVox()", "*showVoxCmpOptChanged()"},
    {58, "*switchSql(%t)", "*switchSql(%t)"},
    {59, "*switchIQ(%t)", "*switchIQ(%t)"},
    {60, "*switchXvtr()", "*switchXvtr()"},
    {61, "signal stepChanged 1", "signal stepChanged 1"},
    {62, "*switchZoomAdd(%t)", ""},
    {63, "*switchZoomSub(%t)", ""},
    {75, "*onEnterFreq()", "*showSetFreqOptChanged()"},
};

} // namespace

// Qt Test runs the private slots in the order they are declared, calls init() before each one and
// again for each data row, and finds a test's rows by the _data suffix. A slot that sends a
// desktop key must not be placed before the first one, or it would use up the line that test waits
// for.
class TstKeyControl : public QObject
{
    Q_OBJECT
private slots:
    // First: the sender's one line comes with the first key of the process.
    void desktopKeysWithoutDisplay();
    // Also clears up after a failed test: a failing check returns early and skips that test's own
    // resetHubs() call.
    void init() { resetHubs(); }

    void actionTable_data();
    void actionTable();
    void nothingOutsideTheTable_data();
    void nothingOutsideTheTable();
    void pressTiming_data();
    void pressTiming();
    void voiceKeysEndAtRelease();

    void rx2TuneRefusedWithoutRx2();
    void rx2TuneAnnouncesEvenUnchanged();
    void swapABPerTransceiver();
    void ritXitOfTheCurrentTransceiver();
    void ritReadBack_data();
    void ritReadBack();
    void shiftAndUpdate();
    void keyEventsForFlags_data();
    void keyEventsForFlags();
    void shiftedEnterKeyCallsNoReceiver();

    void destroyedReceiverIsNotCalled();
    void receiverRemovedDuringACall();
    void receiverAddedTwiceAndRemoved();

    void knobReceivers_data();
    void knobReceivers();
    void knobSignals_data();
    void knobSignals();
    void knobShowSettingsAndStepHz_data();
    void knobShowSettingsAndStepHz();
    void knobFixedValue();
    void knobFixedValueDirectionAndPause();
    void knobAdaptiveValue_data();
    void knobAdaptiveValue();
    void knobAdaptiveValueMultipliers_data();
    void knobAdaptiveValueMultipliers();
};

// Without a display nothing reaches the desktop, the calls return, and one
// debug line in all says so.
void TstKeyControl::desktopKeysWithoutDisplay()
{
    // A failing check returns, so on another platform the test stops here before it sends a key.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QStringList messages;
    g_messages = &messages;
    const QtMessageHandler before = qInstallMessageHandler(keepMessages);
    SenderKeyToSystem* sender = SenderKeyToSystem::instance();
    sender->sendVolumeUp();
    sender->sendVolumeDown();
    sender->sendVolumeMute();
    sender->sendPlayPauseKey();
    sender->sendNextKey();
    sender->sendPrevKey();
    sender->pressKey(Qt::Key_7);
    sender->releaseKey(Qt::Key_7);
    // From here on the keys go through the dispatcher instead of straight to the sender, and they
    // must not add a second line either.
    post(2096);
    post(2097);
    KeyControl::instance()->setShift(true);
    KeyControl::instance()->execute(KeyControl::KeyEnterFreq, KeyControl::ShortPress);
    KeyControl::instance()->setShift(false);
    // Put back before the checks. A failing check returns at once, which would leave the handler
    // installed, swallowing the failure's own messages and pointing at a list that is gone.
    qInstallMessageHandler(before);
    g_messages = nullptr;
    // Debug lines from elsewhere may have been kept too, so only those naming the sender count.
    // The size is checked first because first() needs an element.
    const QStringList lines = messages.filter(QStringLiteral("SenderKeyToSystem"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("no X11 display")), qPrintable(lines.first()));
    // It is the one the key-control unit made when it was loaded.
    QCOMPARE(SenderKeyToSystem::instance(), sender);
}

void TstKeyControl::actionTable_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("timeType");
    QTest::addColumn<int>("trx");
    QTest::addColumn<QStringList>("calls");

    // Names and order match the receivers that actionTable() registers.
    const QStringList both{"A", "B"};
    for (int trx : {0, 1}) {
        for (const Action& a : kActions) {
            // execute() takes 0 for a short press and 1 for a long one.
            QTest::addRow("%d short, trx %d", a.function, trx)
                << a.function << 0 << trx << expand(QString::fromLatin1(a.shortPress), trx, both);
            QTest::addRow("%d long, trx %d", a.function, trx)
                << a.function << 1 << trx << expand(QString::fromLatin1(a.longPress), trx, both);
        }
        // The custom functions pass on an index: short presses give 0 to 20, long presses 21 to
        // 41. Function 31, for example, gives 20 when short and 41 when long.
        for (int f = 11; f <= 31; ++f) {
            QTest::addRow("custom %d short, trx %d", f, trx)
                << f << 0 << trx << expand(QStringLiteral("*executeFunction(%1)").arg(f - 11), trx, both);
            QTest::addRow("custom %d long, trx %d", f, trx)
                << f << 1 << trx << expand(QStringLiteral("*executeFunction(%1)").arg(f - 11 + 21), trx, both);
        }
        // The band is the function less 64, so 64 gives band 0 and 74 gives band 10. The length of
        // the press makes no difference.
        for (int f = 64; f <= 74; ++f) {
            for (int t : {0, 1}) {
                QTest::addRow("band %d %s, trx %d", f, t ? "long" : "short", trx)
                    << f << t << trx << expand(QStringLiteral("*switchBand(%t,%1)").arg(f - 64), trx, both);
            }
        }
    }
}

// Each function with two receivers: the operations, the transceiver they
// are given, the receivers' order, and the dispatcher's own signals.
void TstKeyControl::actionTable()
{
    QFETCH(int, function);
    QFETCH(int, timeType);
    QFETCH(int, trx);
    QFETCH(QStringList, calls);

    KeyControl* keys = KeyControl::instance();
    keys->setRx2Enable(true);
    // Has to follow setRx2Enable(true), or the tune would be refused and the trx 1 rows would run
    // on transceiver 0. Both come before SignalLog, so their signals stay out of the log.
    keys->setRx2Tune(trx == 1);
    QStringList log;
    RecordingReceiver a(QStringLiteral("A"), &log);
    RecordingReceiver b(QStringLiteral("B"), &log);
    a.ritAnswer = a.xitAnswer = true; // the first receiver's answers count
    b.ritAnswer = b.xitAnswer = false;
    keys->addControlItem(&a);
    // A null between the two must leave no trace: B is still called right after A.
    keys->addControlItem(nullptr);
    keys->addControlItem(&b);
    {
        // The inner scope ends the recording with execute(), so the log holds what that one call
        // caused.
        SignalLog watch(&log);
        keys->execute(function, timeType);
    }
    QCOMPARE(log, calls);
    // The key acts on the current transceiver and does not change which one that is.
    QCOMPARE(int(keys->currentTrx()), trx);
    resetHubs({&a, &b});
}

void TstKeyControl::nothingOutsideTheTable_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("timeType");

    // 76 follows the table's last function and -1 precedes its first; the press kinds -1 and 2 lie
    // on either side of 0 and 1. Function 3 acts on both valid kinds, so a call there could only
    // come from the bad kind.
    QTest::newRow("function 76") << 76 << 0;
    QTest::newRow("function 3, no press") << 3 << -1;
    QTest::newRow("function 3, press kind 2") << 3 << 2;
    QTest::newRow("function -1, long") << -1 << 1;
}

void TstKeyControl::nothingOutsideTheTable()
{
    QFETCH(int, function);
    QFETCH(int, timeType);
    QStringList log;
    RecordingReceiver a(QStringLiteral("A"), &log);
    KeyControl::instance()->addControlItem(&a);
    {
        SignalLog watch(&log);
        KeyControl::instance()->execute(function, timeType);
    }
    QCOMPARE(log, QStringList());
}

void TstKeyControl::pressTiming_data()
{
    QTest::addColumn<int>("downId");
    QTest::addColumn<int>("releaseMs");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QList<int>>("atMs"); // -1: at the release

    // 500 ms is short of the 800 that make a long press, so the short action comes with the
    // release.
    QTest::newRow("tune released after 500 ms") << 2002 << 500 << "A switchTune(0)" << QList<int>{-1};
    QTest::newRow("tune held 1 s") << 2002 << 1000 << "A showTunerOptChanged()" << QList<int>{800};
    // A held zoom key repeats its short action: three ticks 800 ms apart, then one each 200 ms, so
    // 2400 is followed by 2600 and so on to 3000. The release at 3100 falls between ticks and must
    // add nothing.
    QTest::newRow("zoom held 3.1 s") << 2176 << 3100 << "A switchZoomAdd(0)"
                                     << QList<int>{800, 1600, 2400, 2600, 2800, 3000};
    QTest::newRow("zoom tapped for 300 ms") << 2176 << 300 << "A switchZoomAdd(0)" << QList<int>{-1};
    // Released between the second tick at 1600 and the third, which would come at 2400.
    QTest::newRow("zoom out held 1.7 s") << 2178 << 1700 << "A switchZoomSub(0)" << QList<int>{800, 1600};
}

// A key down, then its release: when each action comes, within 20 ms.
void TstKeyControl::pressTiming()
{
    QFETCH(int, downId);
    QFETCH(int, releaseMs);
    QFETCH(QString, call);
    QFETCH(QList<int>, atMs);

    QStringList expected;
    for (int i = 0; i < atMs.size(); ++i)
        expected << call;
    // A machine busy with other work can hand the timer's event over late;
    // what the keys do (which calls, how many, none early, none at a long
    // release) must hold on every try, the lateness bound on one of three.
    QString late;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QStringList log;
        QList<qint64> times;
        QElapsedTimer clock;
        RecordingReceiver a(QStringLiteral("A"), &log);
        // Notes the time of each call as it is made. The list and the clock are captured by
        // reference, so they are declared before the receiver and outlive it.
        a.after = [&](const QString&) { times << clock.elapsed(); };
        KeyControl::instance()->addControlItem(&a);

        clock.start();
        post(downId);
        runUntil(clock, releaseMs);
        // Read before the release is posted, so a call made by the release cannot seem to come
        // before its due time.
        const qint64 releasedAt = clock.elapsed();
        // A key's release id is its press id plus one.
        post(downId + 1);
        QTest::qWait(50); // a tick after the release would come now
        KeyControl::instance()->removeControlItem(&a);

        // Comes before the loop because times is indexed there by the position of the expected
        // calls. A wrong set of calls fails at once, without another try.
        QCOMPARE(log, expected);
        late.clear();
        // Each tick is due one period after the one before (the zoom keys'
        // timer runs on from its last tick): 800 ms, then 800, 800, 200, ...
        qint64 previous = 0;
        for (int i = 0; i < atMs.size(); ++i) {
            // previous is the measured time of the last call, so one late tick does not make the
            // next ones late as well: if the first comes at 812, the second is due at 1612 and not
            // at 1600.
            const qint64 due = atMs[i] < 0 ? releasedAt : previous + (i < 3 ? 800 : 200);
            // Holds the data row against the periods used here: for the fourth zoom tick 2600 -
            // 2400 must be 200. A row with -1 has no time to compare.
            if (atMs[i] >= 0)
                QCOMPARE(due - previous, qint64(atMs[i] - (i ? atMs[i - 1] : 0)));
            const QString what = QStringLiteral("call %1 at %2 ms, due at %3 ms").arg(i).arg(times[i]).arg(due);
            QVERIFY2(times[i] >= due - 20, qPrintable(what));
            // Only remembered, so the remaining calls are still checked for coming early. If
            // several are late, the last one is reported.
            if (times[i] > due + 20)
                late = what;
            previous = times[i];
        }
        if (late.isEmpty())
            return;
        qWarning("late on a busy machine, trying again: %s", qPrintable(late));
    }
    QFAIL(qPrintable(late));
}

// Play and record end at their release, whatever the press's length; a long
// press of play plays here and its release does nothing.
void TstKeyControl::voiceKeysEndAtRelease()
{
    QStringList log;
    SignalLog watch(&log);
    QElapsedTimer clock;
    clock.start();
    post(KeyControlEvent::PlayDown);
    runUntil(clock, 500);
    post(KeyControlEvent::PlayUp);
    QCOMPARE(log, QStringList{"signal playTxChanged 0"});

    log.clear();
    // runUntil() counts from the clock's start, so the second press needs a start of its own.
    clock.restart();
    post(KeyControlEvent::PlayDown);
    runUntil(clock, 1000);
    // Checked before the release to show that the signal came while the key was down. The same
    // list after the release shows that the release added none.
    QCOMPARE(log, QStringList{"signal playChanged 0"});
    post(KeyControlEvent::PlayUp);
    QCOMPARE(log, QStringList{"signal playChanged 0"});
}

void TstKeyControl::rx2TuneRefusedWithoutRx2()
{
    KeyControl* keys = KeyControl::instance();
    QStringList log;
    SignalLog watch(&log);
    // init() left the second receiver off. The refusal is silent: no signal, and the flag and the
    // current transceiver stay as they were.
    keys->setRx2Tune(true);
    QCOMPARE(log, QStringList());
    QVERIFY(!keys->rx2Tune());
    QCOMPARE(keys->currentTrx(), 0u);
}

void TstKeyControl::rx2TuneAnnouncesEvenUnchanged()
{
    KeyControl* keys = KeyControl::instance();
    QStringList log;
    SignalLog watch(&log);
    // The flag is already false after init(), yet four signals come. Swap, RIT and XIT are read
    // for the current transceiver, so they are announced together with the tune flag.
    keys->setRx2Tune(false);
    const QStringList four{"signal rx2TuneChanged", "signal swapABChanged", "signal ritChanged", "signal xitChanged"};
    QCOMPARE(log, four);
    log.clear();
    keys->setRx2Enable(true);
    keys->setRx2Tune(true);
    // The receiver's switch raises the form without an argument first, then the one with the
    // value.
    QCOMPARE(log, QStringList{"signal rx2EnableChanged"} << "signal rx2EnableChanged 1" << four);
    QCOMPARE(keys->currentTrx(), 1u);
}

// Each transceiver has its own A/B swap; the setter and the panel's switch
// (2154) act on the current one.
void TstKeyControl::swapABPerTransceiver()
{
    KeyControl* keys = KeyControl::instance();
    QSignalSpy spy(keys, &KeyControl::swapABChanged);
    keys->setSwapAB(true);
    // Finds the flag already set and raises nothing, unlike setRx2Tune().
    keys->setSwapAB(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(keys->swapAB());
    keys->setRx2Enable(true);
    keys->setRx2Tune(true);
    QVERIFY(!keys->swapAB()); // the second transceiver's is still off
    // setRx2Tune(true) raised swapABChanged too, and that must not count for the switch below.
    spy.clear();
    post(KeyControlEvent::SwitchAB);
    QCOMPARE(spy.count(), 1);
    QVERIFY(keys->swapAB());
    post(KeyControlEvent::SwitchAB);
    QVERIFY(!keys->swapAB());
    keys->setRx2Tune(false);
    // The first transceiver's swap is still on, although the second's was switched on and off in
    // between.
    QVERIFY(keys->swapAB());
    spy.clear();
    post(KeyControlEvent::SwitchAB);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!keys->swapAB());
}

void TstKeyControl::ritXitOfTheCurrentTransceiver()
{
    KeyControl* keys = KeyControl::instance();
    QSignalSpy rit(keys, &KeyControl::ritChanged);
    QSignalSpy xit(keys, &KeyControl::xitChanged);
    keys->setRit(true);
    keys->setRit(true);
    QCOMPARE(rit.count(), 1);
    // rit() reads the current transceiver, rit(n) the one given.
    QVERIFY(keys->rit() && keys->rit(0u) && !keys->rit(1u));
    keys->setRx2Enable(true);
    keys->setRx2Tune(true);
    QVERIFY(!keys->rit());
    // Drops the xitChanged that came with the change of transceiver.
    xit.clear();
    keys->setXit(true);
    QCOMPARE(xit.count(), 1);
    QVERIFY(keys->xit(1u) && !keys->xit(0u) && keys->xit());
    // Beyond the two transceivers: ignored, read as off.
    rit.clear();
    keys->setRit(5u, true);
    QCOMPARE(rit.count(), 0);
    QVERIFY(!keys->rit(5u));
}

void TstKeyControl::ritReadBack_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("receivers");
    QTest::addColumn<bool>("firstAnswers");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("announced");

    // With no receiver there is nobody to ask, so the flag stays off and firstAnswers has no
    // effect.
    QTest::newRow("RIT, no receiver") << 38 << 0 << true << false << 0;
    QTest::newRow("RIT, first answers on") << 38 << 2 << true << true << 1;
    // An off answer meets a flag that is already off, so nothing is announced.
    QTest::newRow("RIT, first answers off") << 38 << 2 << false << false << 0;
    QTest::newRow("RIT, one receiver on") << 38 << 1 << true << true << 1;
    QTest::newRow("XIT, no receiver") << 39 << 0 << true << false << 0;
    QTest::newRow("XIT, first answers on") << 39 << 2 << true << true << 1;
    QTest::newRow("XIT, first answers off") << 39 << 2 << false << false << 0;
}

// After the RIT (XIT) key the first receiver's answer is the flag of the
// keys' transceiver; the second receiver's answer is not asked.
void TstKeyControl::ritReadBack()
{
    QFETCH(int, function);
    QFETCH(int, receivers);
    QFETCH(bool, firstAnswers);
    QFETCH(bool, flag);
    QFETCH(int, announced);

    KeyControl* keys = KeyControl::instance();
    keys->setRx2Enable(true);
    // With the second transceiver current, an answer stored under transceiver 0 by mistake would
    // show in the checks below.
    keys->setRx2Tune(true);
    QStringList log;
    RecordingReceiver a(QStringLiteral("A"), &log);
    RecordingReceiver b(QStringLiteral("B"), &log);
    a.ritAnswer = a.xitAnswer = firstAnswers;
    // B answers the opposite, so a flag taken from B, or from whichever receiver comes last, would
    // turn out wrong.
    b.ritAnswer = b.xitAnswer = !firstAnswers;
    if (receivers > 0)
        keys->addControlItem(&a);
    if (receivers > 1)
        keys->addControlItem(&b);
    // Made after setRx2Tune(), which raises both of these signals itself.
    QSignalSpy spy(keys, function == 38 ? &KeyControl::ritChanged : &KeyControl::xitChanged);
    keys->execute(function, KeyControl::ShortPress);
    QCOMPARE(function == 38 ? keys->rit(1u) : keys->xit(1u), flag);
    QVERIFY(!keys->rit(0u) && !keys->xit(0u));
    QCOMPARE(spy.count(), announced);
    // The switch goes to all receivers but the question to one, so there is a single "get" line
    // even with two receivers.
    QCOMPARE(log.filter(QStringLiteral("get")).size(), receivers > 0 ? 1 : 0);
    // Asked again with the same answer: nothing new.
    spy.clear();
    keys->execute(function, KeyControl::ShortPress);
    QCOMPARE(spy.count(), 0);
    // In rows with fewer than two receivers this also removes some that were not added, which has
    // to be harmless.
    resetHubs({&a, &b});
}

void TstKeyControl::shiftAndUpdate()
{
    KeyControl* keys = KeyControl::instance();
    QStringList log;
    SignalLog watch(&log);
    keys->setShift(true);
    keys->setShift(true);
    QVERIFY(keys->shift());
    QCOMPARE(log, QStringList{"signal shiftChanged"});
    // The shift-waterfall key held inverts it.
    keys->execute(KeyControl::KeyShiftWf, KeyControl::LongPress);
    QVERIFY(!keys->shift());
    log.clear();
    // Raises a signal for each flag whether or not it changed, and rx2EnableChanged only in the
    // form without an argument.
    keys->update();
    QCOMPARE(log, (QStringList{"signal shiftChanged", "signal rx2EnableChanged", "signal rx2TuneChanged",
                               "signal swapABChanged", "signal swapDIChanged", "signal ritChanged",
                               "signal xitChanged"}));
}

void TstKeyControl::keyEventsForFlags_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("raised");

    // Among these are the release ids of switches that act on the press, such as 2151 after 2150
    // and 2187 after 2186.
    QTest::newRow("ids without a meaning") << QList<int>{2001, 2151, 2153, 2155, 2157, 2187} << QStringList{};
    // No press came before, so the release has neither a short nor a long action to give.
    QTest::newRow("key-up without its key-down") << QList<int>{2003, 2121, 2183} << QStringList{};
    QTest::newRow("2150 to the second transceiver and back")
        << QList<int>{2186, 2150, 2150}
        << QStringList{"signal rx2EnableChanged", "signal rx2EnableChanged 1", "signal rx2TuneChanged",
                       "signal swapABChanged", "signal ritChanged", "signal xitChanged", "signal rx2TuneChanged",
                       "signal swapABChanged", "signal ritChanged", "signal xitChanged"};
    // 2186 switches the second receiver on and 2150 moves to it. The next 2186 switches it off
    // without moving the tune, so the following 2150 can still go back and raises its four
    // signals. The last 2150 would move to a receiver that is off and is refused in silence.
    QTest::newRow("2150 back with the second receiver off")
        << QList<int>{2186, 2150, 2186, 2150, 2150}
        << QStringList{"signal rx2EnableChanged", "signal rx2EnableChanged 1", "signal rx2TuneChanged",
                       "signal swapABChanged", "signal ritChanged", "signal xitChanged", "signal rx2EnableChanged",
                       "signal rx2EnableChanged 0", "signal rx2TuneChanged", "signal swapABChanged",
                       "signal ritChanged", "signal xitChanged"};
    QTest::newRow("2154 swaps A/B") << QList<int>{2154, 2154} << QStringList{"signal swapABChanged", "signal swapABChanged"};
    QTest::newRow("mox and lock on key-down only")
        << QList<int>{2000, 2001, 2152, 2153} << QStringList{"A switchMox(0)", "A switchLock(0)"};
    // No ritChanged follows, because the answer leaves the flag off as it was.
    QTest::newRow("RIT key pair") << QList<int>{2182, 2183} << QStringList{"A switchRit(0)", "A getRitEnable(0)"};
    // 2078 is the press of function 74, so the band is 74 - 64 = 10.
    QTest::newRow("band 2 m and enter") << QList<int>{2078, 2079, 2080, 2081}
                                        << QStringList{"A switchBand(0,10)", "A onEnterFreq()"};
    // Function 31, whose index counts from 0: 31 - 11 = 20.
    QTest::newRow("custom 21") << QList<int>{2056, 2057} << QStringList{"A executeFunction(20)"};
    QTest::newRow("rx and tx equalizer") << QList<int>{2166, 2167, 2168, 2169}
                                         << QStringList{"A enableRxEqChanged(0)", "A enableTxEqChanged(0)"};
    QTest::newRow("shift waterfall") << QList<int>{2180, 2181} << QStringList{"A switchWF()"};
    QTest::newRow("noise reduction to binaural")
        << QList<int>{2120, 2121, 2130, 2131} << QStringList{"A switchNr(0)", "A switchBin(0)"};
    QTest::newRow("sub-receiver and split") << QList<int>{2132, 2133, 2142, 2143}
                                            << QStringList{"A switchSubRx(0)", "A switchSplit(0)"};
    QTest::newRow("memory in and filter up") << QList<int>{2108, 2109, 2118, 2119}
                                             << QStringList{"A switchMemIn()", "A switchFilterUp(0)"};
    QTest::newRow("mic and squelch") << QList<int>{2158, 2159, 2164, 2165}
                                     << QStringList{"A switchMic()", "A switchSql(0)"};
    QTest::newRow("IQ and zoom out") << QList<int>{2170, 2171, 2178, 2179}
                                     << QStringList{"A switchIQ(0)", "A switchZoomSub(0)"};
}

// Key ids as a panel posts them, each press released at once, with one
// receiver.
void TstKeyControl::keyEventsForFlags()
{
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, raised);
    QStringList log;
    RecordingReceiver a(QStringLiteral("A"), &log);
    KeyControl::instance()->addControlItem(&a);
    {
        SignalLog watch(&log);
        // No event loop runs between the ids, so no long-press timer can fire and a pair counts as
        // a short press.
        for (int id : ids)
            post(id);
    }
    QCOMPARE(log, raised);
}

// With shift set, the enter key is the desktop's Return key: no receiver
// hears of it.
void TstKeyControl::shiftedEnterKeyCallsNoReceiver()
{
    QStringList log;
    RecordingReceiver a(QStringLiteral("A"), &log);
    KeyControl::instance()->addControlItem(&a);
    KeyControl::instance()->setShift(true);
    post(2080);
    post(2081);
    QCOMPARE(log, QStringList());
    // The same two ids now reach the receiver, which shows that shift alone kept them from it
    // before.
    KeyControl::instance()->setShift(false);
    post(2080);
    post(2081);
    QCOMPARE(log, QStringList{"A onEnterFreq()"});
}

// A receiver that is destroyed leaves both lists: neither hub calls it
// (AddressSanitizer would report the call).
void TstKeyControl::destroyedReceiverIsNotCalled()
{
    QStringList log;
    RecordingReceiver a(QStringLiteral("A"), &log);
    // Held by pointer so that it can be destroyed while registered. It sits between A and B, so
    // its removal must close the gap and keep their order.
    auto gone = std::make_unique<RecordingReceiver>(QStringLiteral("gone"), &log);
    RecordingReceiver b(QStringLiteral("B"), &log);
    KeyControl* keys = KeyControl::instance();
    KnobControl* knobs = KnobControl::instance();
    for (RecordingReceiver* r : {&a, gone.get(), &b}) {
        keys->addControlItem(r);
        knobs->receivers.push_back(r);
    }
    gone.reset();
    // The knob list is public and can be counted directly; the key list is checked through the
    // calls below.
    QCOMPARE(knobs->receivers.size(), size_t(2));
    keys->execute(KeyControl::KeyMox, KeyControl::ShortPress);
    keys->execute(KeyControl::KeyRit, KeyControl::ShortPress);
    knobs->setStepsVOX(2);
    QCOMPARE(log, (QStringList{"A switchMox(0)", "B switchMox(0)", "A switchRit(0)", "B switchRit(0)",
                               "A getRitEnable(0)", "A onStepsVOX(2)", "B onStepsVOX(2)"}));
    resetHubs({&a, &b});
}

// A receiver that destroys a later one while it is called: the later one is
// not called any more.
void TstKeyControl::receiverRemovedDuringACall()
{
    QStringList log;
    RecordingReceiver a(QStringLiteral("A"), &log);
    auto b = std::make_unique<RecordingReceiver>(QStringLiteral("B"), &log);
    RecordingReceiver c(QStringLiteral("C"), &log);
    // Destroys B inside the call to A, while the dispatcher is still going through its list. The
    // removal must neither end that walk nor make it skip C, which moves up into B's place.
    a.after = [&b](const QString&) { b.reset(); };
    KeyControl::instance()->addControlItem(&a);
    KeyControl::instance()->addControlItem(b.get());
    KeyControl::instance()->addControlItem(&c);
    // B is left out here, so its destruction also meets a knob list that does not hold it.
    KnobControl::instance()->receivers = {&a, &c};
    KeyControl::instance()->execute(KeyControl::KeyTune, KeyControl::ShortPress);
    QCOMPARE(log, (QStringList{"A switchTune(0)", "C switchTune(0)"}));
    a.after = nullptr;
    resetHubs({&a, &c});
}

void TstKeyControl::receiverAddedTwiceAndRemoved()
{
    QStringList log;
    RecordingReceiver a(QStringLiteral("A"), &log);
    KeyControl* keys = KeyControl::instance();
    keys->addControlItem(&a);
    // Adding does not look for duplicates: two entries, two calls. A single removeControlItem()
    // takes out both, so the second press adds nothing and the log stays at two lines.
    keys->addControlItem(&a);
    keys->execute(KeyControl::KeyMute, KeyControl::ShortPress);
    QCOMPARE(log, (QStringList{"A switchMute()", "A switchMute()"}));
    keys->removeControlItem(&a);
    keys->execute(KeyControl::KeyMute, KeyControl::ShortPress);
    QCOMPARE(log.size(), 2);
}

void TstKeyControl::knobReceivers_data()
{
    using Act = std::function<void(KnobControl&)>;
    // A std::function can be a data column through the metatype declaration at the top. QFETCH
    // checks the column's type, so the test has to name the same function type.
    QTest::addColumn<Act>("act");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("VOX") << Act([](KnobControl& k) { k.setStepsVOX(-3); })
                         << QStringList{"A onStepsVOX(-3)", "B onStepsVOX(-3)"};
    QTest::newRow("compressor") << Act([](KnobControl& k) { k.setStepsCOMP(4); })
                                << QStringList{"A onStepsCOMP(4)", "B onStepsCOMP(4)"};
    QTest::newRow("noise blanker 1") << Act([](KnobControl& k) { k.setStepsNB1(1); })
                                     << QStringList{"A onStepsNB1(1)", "B onStepsNB1(1)"};
    QTest::newRow("noise blanker 2") << Act([](KnobControl& k) { k.setStepsNB2(-7); })
                                     << QStringList{"A onStepsNB2(-7)", "B onStepsNB2(-7)"};
}

// Each receiver once, in list order, and no signal of the hub.
void TstKeyControl::knobReceivers()
{
    using Act = std::function<void(KnobControl&)>;
    QFETCH(Act, act);
    QFETCH(QStringList, calls);
    QStringList log;
    RecordingReceiver a(QStringLiteral("A"), &log);
    RecordingReceiver b(QStringLiteral("B"), &log);
    KnobControl* knobs = KnobControl::instance();
    knobs->receivers = {&a, &b};
    {
        SignalLog watch(&log);
        act(*knobs);
    }
    QCOMPARE(log, calls);
    // The key hub does not call the knob operations.
    log.clear();
    // A is now on both hubs' lists. Running through the key functions with both press lengths
    // shows that none of them leads to a knob operation. The flags and the step they change on the
    // way are put back by the next init().
    KeyControl::instance()->addControlItem(&a);
    for (int f = 0; f < KeyControl::FunctionCount; ++f)
        for (int t : {0, 1})
            KeyControl::instance()->execute(f, t);
    QCOMPARE(log.filter(QStringLiteral("onSteps")), QStringList());
    QCOMPARE(log.filter(QStringLiteral("switchStep")), QStringList());
    QCOMPARE(log.filter(QStringLiteral("showAgcChanged")), QStringList());
}

void TstKeyControl::knobSignals_data()
{
    using Act = std::function<void(KnobControl&)>;
    QTest::addColumn<int>("stepId");
    QTest::addColumn<Act>("act");
    QTest::addColumn<QStringList>("raised");

    QTest::newRow("notch position and width")
        << 0 << Act([](KnobControl& k) {
               k.setStepsTNFP(1, -5);
               k.setStepsTNFW(0, 3);
           })
        << QStringList{"signal stepsTNFPChanged 1 -5", "signal stepsTNFWChanged 0 3"};
    QTest::newRow("RIT and XIT") << 0
                                 << Act([](KnobControl& k) {
                                        k.setStepsRit(0, 2);
                                        k.setStepsXit(1, -1);
                                    })
                                 << QStringList{"signal stepsRitChanged 0 2", "signal stepsXitChanged 1 -1"};
    QTest::newRow("multi step") << 0 << Act([](KnobControl& k) { k.setMultiStep(1, 50); })
                                << QStringList{"signal multiStep 1 50"};
    // 9 is the highest transceiver let through and 10 is ignored. With a fixed step the detents
    // are passed on at once and unscaled: 4 stays 4 although step id 2 stands for 10 Hz.
    QTest::newRow("VFO of transceiver 9, fixed step") << 2 << Act([](KnobControl& k) { k.setStepsVFO(9, 0, 4); })
                                                      << QStringList{"signal vfoChanged2 9 0 4"};
    QTest::newRow("VFO of transceiver 10, fixed step")
        << 2 << Act([](KnobControl& k) { k.setStepsVFO(10, 0, 4); }) << QStringList{};
    QTest::newRow("IF of transceiver 12, fixed step")
        << 4 << Act([](KnobControl& k) { k.setStepsIF(12, 1, -3); }) << QStringList{};
    QTest::newRow("IF of transceiver 10, adaptive") << 0 << Act([](KnobControl& k) { k.setStepsIF(10, 0, 3); })
                                                    << QStringList{};
}

void TstKeyControl::knobSignals()
{
    using Act = std::function<void(KnobControl&)>;
    QFETCH(int, stepId);
    QFETCH(Act, act);
    QFETCH(QStringList, raised);
    // Set ahead of the log, which is to hold only what act raises.
    KnobControl::instance()->setCurrentStepId(stepId);
    QStringList log;
    {
        SignalLog watch(&log);
        act(*KnobControl::instance());
    }
    QCOMPARE(log, raised);
}

void TstKeyControl::knobShowSettingsAndStepHz_data()
{
    QTest::addColumn<int>("stepId");
    QTest::addColumn<int>("hz");

    // The adaptive step reports 100 Hz, the same as step id 4.
    QTest::newRow("adaptive") << 0 << 100;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("10") << 2 << 10;
    QTest::newRow("50") << 3 << 50;
    QTest::newRow("100") << 4 << 100;
}

void TstKeyControl::knobShowSettingsAndStepHz()
{
    QFETCH(int, stepId);
    QFETCH(int, hz);
    KnobControl* knobs = KnobControl::instance();
    knobs->setCurrentStepId(stepId);
    // The argument does not enter.
    QCOMPARE(knobs->getStepHz(KnobControl::Step1), hz);
    QCOMPARE(knobs->getStepHz(KnobControl::Step100), hz);
    QSignalSpy step(knobs, &KnobControl::stepChanged);
    knobs->setShowSettings(true);
    QVERIFY(knobs->showSettings());
    // resetHubs() does not touch this setting, so the test has to leave it off itself.
    knobs->setShowSettings(false);
    QVERIFY(!knobs->showSettings());
    QCOMPARE(step.count(), 0);
}

// Single detents: a tenth each, plus the total's own average; the eighth in
// a row makes a whole step.
void TstKeyControl::knobFixedValue()
{
    KnobFixedValue knob;
    // An event turns the total T into T + 0.9 * T + 0.1 * x, where x is the number of detents, or
    // 0.1 for a single one. Single detents therefore give 0.01, 0.029, 0.0651 and so on, up to
    // about 0.982 at the seventh and 1.876 at the eighth.
    knob.setSteps(1, 1000);
    QCOMPARE(knob.total(), 0.01f);
    QVERIFY(!knob.ready());
    // Gaps of 100 ms, too short to count as a pause that would restart the total.
    for (int i = 1; i < 7; ++i)
        knob.setSteps(1, 1000 + 100 * i);
    QVERIFY(!knob.ready());
    QVERIFY2(qAbs(knob.total() - 0.98204f) < 1e-4f, qPrintable(QString::number(knob.total())));
    knob.setSteps(1, 1700);
    QVERIFY(knob.ready());
    QVERIFY2(qAbs(knob.total() - 1.875876f) < 1e-4f, qPrintable(QString::number(knob.total())));
    // Only whole steps are handed out: 1.876 gives 1, and the 0.876 left over is dropped as the
    // total goes to 0.
    QCOMPARE(knob.getOffset(), 1.0f);
    QCOMPARE(knob.total(), 0.0f);
    QVERIFY(!knob.ready());
    // With the total at 0 only the new value's tenth is left: 0 * 0.9 + 2 * 0.1.
    QCOMPARE(knob.averaging(2.0f), 0.2f);
}

void TstKeyControl::knobFixedValueDirectionAndPause()
{
    KnobFixedValue knob;
    // Events of 2 detents and more count their size.
    knob.setSteps(-3, 1000);
    // The total is kept without a sign; the direction comes back in getOffset().
    QVERIFY(qAbs(knob.total() - 0.3f) < 1e-6f);
    knob.setSteps(-12, 1100);
    // 0.3 is the old total, 0.27 is 0.9 of it, and 1.2 is a tenth of the 12 detents.
    QVERIFY(qAbs(knob.total() - (0.3f + 0.27f + 1.2f)) < 1e-5f);
    // A change of direction keeps the total; the offset takes the last one's.
    knob.setSteps(5, 1200);
    const float total = 1.77f + 1.77f * 0.9f + 0.5f;
    QVERIFY(qAbs(knob.total() - total) < 1e-5f);
    QCOMPARE(knob.getOffset(), 3.0f); // 3.863 towards zero
    // The total was emptied by getOffset(), so 20 detents make exactly 2.0, and their direction
    // gives the sign.
    knob.setSteps(-20, 1300);
    QCOMPARE(knob.getOffset(), -2.0f);
    // 400 ms after the last event the total starts from nothing.
    knob.setSteps(10, 1400);
    knob.setSteps(1, 1800);
    // Had the total of 1.0 been carried on, this would be 1.0 + 0.9 + 0.01 = 1.91.
    QCOMPARE(knob.total(), 0.01f);
}

void TstKeyControl::knobAdaptiveValue_data()
{
    QTest::addColumn<QList<int>>("steps");
    // The time before the step of the same index, so the two lists need the same length.
    QTest::addColumn<QList<int>>("gapsMs");
    QTest::addColumn<double>("average");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("offset");

    // Worked through the rules: e is the time since the event before; the
    // first event of each row comes after a pause (average 0.1, and slow).
    // One detent: 0.1 * 0.94 + 0.1 * 1 * 0.06 = 0.1, times 1.
    QTest::newRow("one detent") << QList<int>{1} << QList<int>{1000} << 0.1 << 0.1 << 0.1;
    // 0.094 + 0.1 * 3 * 0.06 = 0.112.
    QTest::newRow("three detents after a pause") << QList<int>{3} << QList<int>{1000} << 0.112 << 0.112 << 0.112;
    // Then 30 ms later ten detents count fully: 0.112 * 0.94 + 0.6.
    QTest::newRow("three, then ten fast") << QList<int>{3, 10} << QList<int>{1000, 30} << 0.70528 << 0.81728
                                          << 0.81728;
    // Ten detents 50 ms later count a tenth: 0.112 * 0.94 + 0.06.
    QTest::newRow("three, then ten slow") << QList<int>{3, 10} << QList<int>{1000, 50} << 0.16528 << 0.27728
                                          << 0.27728;
    // Back: average and total start from nothing: 1 * 4 * 0.06.
    QTest::newRow("three, then four back") << QList<int>{3, -4} << QList<int>{1000, 20} << 0.24 << 0.24 << -0.24;
    // 25 detents, the first slow, then fast: averages 0.244, 1.72936,
    // 3.1256, 4.43806; the last three times 2.
    QTest::newRow("fast turning") << QList<int>{25, 25, 25, 25} << QList<int>{1000, 10, 10, 10} << 4.4380625
                                  << 18.830042 << 18.830042;
    // Back after fast turning: only the new direction counts.
    QTest::newRow("fast turning, then back") << QList<int>{25, 25, 25, 25, -2} << QList<int>{1000, 10, 10, 10, 10}
                                             << 0.12 << 0.12 << -0.12;
}

void TstKeyControl::knobAdaptiveValue()
{
    QFETCH(QList<int>, steps);
    QFETCH(QList<int>, gapsMs);
    QFETCH(double, average);
    QFETCH(double, total);
    QFETCH(double, offset);
    KnobAdaptiveValue knob;
    qint64 t = 0;
    for (int i = 0; i < steps.size(); ++i) {
        t += gapsMs[i];
        knob.setSteps(steps[i], t);
    }
    // The tolerance is absolute below 1 and relative above, since the rounding error of a float
    // grows with its value.
    QVERIFY2(qAbs(knob.average() - average) < 1e-4 * qMax(1.0, average), qPrintable(QString::number(knob.average())));
    // The total sums each event's average times its multiplier. For the fast turning row that is
    // 0.244 + 2 * (1.72936 + 3.1256 + 4.43806) = 18.83.
    QVERIFY2(qAbs(knob.total() - total) < 1e-4 * qMax(1.0, total), qPrintable(QString::number(knob.total())));
    // Ready from a total of 1: 0.81728 is not enough, 18.83 is.
    QCOMPARE(knob.ready(), total >= 1.0);
    // Unlike KnobFixedValue the offset keeps its fraction, so a total of 0.112 comes out as 0.112.
    QVERIFY(qAbs(knob.getOffset() - offset) < 1e-4 * qMax(1.0, qAbs(offset)));
    QCOMPARE(knob.total(), 0.0f);
    // getOffset() empties the total but leaves the average, so later events still build on it: an
    // average of 0.1 gives 0.1 * 0.94 + 0.06 = 0.154.
    QVERIFY(qAbs(knob.averaging(1.0f) - (average * 0.94 + 0.06)) < 1e-5 * qMax(1.0, average));
}

void TstKeyControl::knobAdaptiveValueMultipliers_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<float>("value");

    // One event of n detents 10 ms after a pause-free start of 0: the
    // average is n * 0.06 (n > 1) and the value that times its multiplier.
    QTest::newRow("below 1.2: x1") << 19 << 1.14f * 1;
    // 21 * 0.06 = 1.26, times 2 is 2.52. The rows stay off the exact limits, where rounding could
    // decide the multiplier.
    QTest::newRow("1.2 to 5: x2") << 21 << 1.26f * 2;
    QTest::newRow("5 to 9: x3") << 100 << 6.0f * 3;
    QTest::newRow("9 to 12: x5") << 160 << 9.6f * 5;
    QTest::newRow("12 to 16: x10") << 210 << 12.6f * 10;
    QTest::newRow("16 to 20: x20") << 300 << 18.0f * 20;
    QTest::newRow("20 to 30: x50") << 400 << 24.0f * 50;
    QTest::newRow("30 and more: x250") << 510 << 30.6f * 250;
    // A single detent counts a tenth, so its average would be 0.1 * 0.06 = 0.006; the value is
    // lifted to 0.1.
    QTest::newRow("one detent: at least 0.1") << 1 << 0.1f;
}

void TstKeyControl::knobAdaptiveValueMultipliers()
{
    QFETCH(int, steps);
    QFETCH(float, value);
    KnobAdaptiveValue knob;
    // The first event 10 ms after construction: no pause, the average starts
    // at 0 (direction +1 as at construction).
    knob.setSteps(steps, 10);
    QVERIFY2(qAbs(knob.value() - value) < 1e-3f * qMax(1.0f, value), qPrintable(QString::number(knob.value())));
    // A single detent counts a tenth even with no gap at all. For several detents 40 ms is the
    // longest gap that still counts fully, and 41 ms already counts a tenth.
    QCOMPARE(knob.calkGain(1, 0), 0.1f);
    QCOMPARE(knob.calkGain(5, 41), 0.1f);
    QCOMPARE(knob.calkGain(5, 40), 1.0f);
}

// Supplies main() with the application object that the event loops and the platform name need. The
// moc output is included after it because a class with Q_OBJECT is defined in this .cpp and not in
// a header.
QTEST_MAIN(TstKeyControl)
#include "tst_key_control.moc"
