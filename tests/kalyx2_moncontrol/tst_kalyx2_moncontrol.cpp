// The monitor rule: scripts of monitor inputs with the engine's monitor
// calls ("e(s)") and the radio's monitor signal ("r(s)") they cause.
//
// Steps ("; " separated): "mode MODE", "sw 0|1" (the user's switch),
// "vacopt 0|1", "voiceopt 0|1", "vac 0|1", "tone 0|1", "trx 0|1",
// "voice 0|1" (the engine reports a voice message playing), "start",
// "clear".

#include "Control/MonControl/MonControl.h"
#include "Control/MonControl/MonitorEngineAbstract.h"

#include <QtTest>

namespace {

using M = DeviceFunctionsAbstract;

// Stands at both ends of MonControl: the calls it receives go into the log, and its own signal
// plays the engine's voice report. QObject stays first in the base list because moc requires it.
class FakeEngine : public QObject, public MonitorEngineAbstract
{
    Q_OBJECT
public:
    // Borrowed from the Rig. It must be set before the first engine call, because setMonitorEnable
    // writes through it unchecked.
    QStringList* log = nullptr;
    void setMonitorEnable(bool on) override { *log << QString("e(%1)").arg(on ? 1 : 0); }
    // The fake is its own notifier, so emitting sTxVoicePlaying on it is enough to reach the rule.
    QObject* voicePlayingNotifier() override { return this; }

signals:
    void sTxVoicePlaying(bool state);
};

// One log, one engine and one MonControl per script, so no state passes from one row to the next.
struct Rig
{
    // Declared first and so destroyed last: the engine and the lambda below both write to it.
    QStringList log;
    FakeEngine engine;
    // Must follow engine, whose address it takes at construction.
    MonControl mon{&engine};

    Rig()
    {
        engine.log = &log;
        // The functor has no receiver object, so Qt calls it inside the emit and each "r" entry
        // keeps its true place among the "e" entries.
        QObject::connect(&mon, &MonControl::monChanged, [this](bool s) { log << QString("r(%1)").arg(s ? 1 : 0); });
    }

    void run(const QString& script)
    {
        for (const QString& raw : script.split(';', Qt::SkipEmptyParts)) {
            // Cleans up the blank after each semicolon: " sw 1" becomes "sw" and "1".
            const QStringList a = raw.simplified().split(' ', Qt::SkipEmptyParts);
            if (a.isEmpty())
                continue;
            const QString& op = a.at(0);
            // Anything but "1", a missing argument included, counts as off; steps without an
            // argument ignore it.
            const bool on = a.size() > 1 && a.at(1) == "1";
            if (op == "clear")
                log.clear();
            else if (op == "mode")
                mon.setMode(M::modeFromString(a.at(1)));
            else if (op == "sw")
                mon.setMonEnable(on);
            else if (op == "vacopt")
                mon.setAlwaysEnabledMonSsbVac(on);
            else if (op == "voiceopt")
                mon.setAlwaysEnabledMonVoiceRecorder(on);
            else if (op == "vac")
                mon.setVacTxEnable(on);
            else if (op == "tone")
                mon.setToneMode(on);
            else if (op == "trx")
                mon.setTrxMode(on);
            else if (op == "voice")
                emit engine.sTxVoicePlaying(on);
            else if (op == "start")
                mon.start();
            else
                QFAIL(qPrintable("unknown step " + op));
        }
    }
};

} // namespace

class tst_kalyx2_moncontrol : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void voiceFromAnotherThread();
};

// The expected text is the exact log in order, the engine's entry before the radio's. "clear"
// drops what the preparing steps sent, so a row covers just the steps after it.
void tst_kalyx2_moncontrol::rule_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing sent at construction") << "" << "";
    QTest::newRow("USB, switch on") << "mode USB; clear; sw 1" << "e(1) r(1)";
    QTest::newRow("NFM, switch on: engine only") << "mode NFM; clear; sw 1" << "e(1) r(0)";
    QTest::newRow("WFM, switch on: both off") << "mode WFM; clear; sw 1" << "e(0) r(0)";
    QTest::newRow("DRM, switch on: both off") << "mode DRM; clear; sw 1" << "e(0) r(0)";
    QTest::newRow("mode change recomputes") << "sw 1; mode USB; clear; mode WFM; mode DIGU" << "e(0) r(0) e(1) r(1)";
    QTest::newRow("VAC forced in USB") << "mode USB; vacopt 1; clear; vac 1; vac 0" << "e(1) r(1) e(0) r(0)";
    QTest::newRow("VAC forced in NFM and WFM")
        << "vacopt 1; vac 1; mode NFM; clear; mode WFM" << "e(1) r(1)";
    QTest::newRow("VAC without the option") << "mode USB; clear; vac 1" << "e(0) r(0)";
    // A tone looks at the switch alone. The switch is off here, so the forced VAC monitor stops
    // for the tone and returns when it ends.
    QTest::newRow("tone with switch off, VAC forced: both off; then the mode's rule")
        << "mode USB; vacopt 1; vac 1; clear; tone 1; tone 0" << "e(0) r(0) e(1) r(1)";
    QTest::newRow("tone follows the switch even in WFM")
        << "mode WFM; clear; tone 1; sw 1; tone 0" << "e(0) r(0) e(1) r(1) e(0) r(0)";
    QTest::newRow("voice message forced in LSB") << "mode LSB; voiceopt 1; clear; voice 1; voice 0"
                                                 << "e(1) r(1) e(0) r(0)";
    QTest::newRow("voice message forced, but not in NFM") << "mode NFM; voiceopt 1; clear; voice 1" << "e(0) r(0)";
    QTest::newRow("voice message without the option") << "mode LSB; clear; voice 1" << "e(0) r(0)";
    // VAC forces both on, and "sw 1" sends the same result again. When VAC ends, the switch keeps
    // the engine on, but NFM turns the radio's monitor off.
    QTest::newRow("NFM engine follows switch and VAC")
        << "mode NFM; vacopt 1; clear; vac 1; sw 1; vac 0" << "e(1) r(1) e(1) r(1) e(1) r(0)";
    // It is the input that is compared, not the result: the MOX row below changes an input and
    // sends an identical result.
    QTest::newRow("an unchanged input sends nothing")
        << "mode USB; sw 1; clear; sw 1; mode USB; vac 0; tone 0; voice 0; trx 0" << "";
    QTest::newRow("MOX change recomputes the same result") << "mode USB; sw 1; clear; trx 1; trx 0"
                                                           << "e(1) r(1) e(1) r(1)";
    // WFM computes off for both, and the tone then turns both on through the switch. start() sends
    // the earlier off.
    QTest::newRow("start during a tone sends the state from before it")
        << "mode WFM; sw 1; tone 1; clear; start" << "e(0) r(0)";
    // "sw 0" during the tone changes the tone's result but not the state kept from before it, so
    // start() still sends on.
    QTest::newRow("start keeps the state computed before the tone")
        << "mode USB; sw 1; tone 1; sw 0; clear; start" << "e(1) r(1)";
    // "tone 0" computes the mode's rule with the switch now off, and start() repeats that new
    // state.
    QTest::newRow("the end of the tone recomputes")
        << "mode USB; sw 1; tone 1; sw 0; clear; tone 0; start" << "e(0) r(0) e(0) r(0)";
}

void tst_kalyx2_moncontrol::rule()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);

    Rig rig;
    rig.run(script);
    QCOMPARE(rig.log.join(' '), expected);
}

// A voice report from the engine's own thread reaches the rule on the
// object's thread.
void tst_kalyx2_moncontrol::voiceFromAnotherThread()
{
    Rig rig;
    rig.run("mode USB; voiceopt 1; clear");
    // The signal is emitted on the worker thread while the engine object belongs to the test's
    // thread.
    QThread* worker = QThread::create([&rig] { emit rig.engine.sTxVoicePlaying(true); });
    worker->start();
    // Waiting blocks this thread without running its event loop, so a queued report is still
    // undelivered at the next check.
    QVERIFY(worker->wait(5000));
    delete worker;
    QCOMPARE(rig.log.join(' '), QString());
    // Runs the event loop until the report arrives, or fails at the time limit.
    QTRY_COMPARE(rig.log.join(' '), QString("e(1) r(1)"));
}

QTEST_GUILESS_MAIN(tst_kalyx2_moncontrol)
#include "tst_kalyx2_moncontrol.moc"
