// The shared key, knob, microphone and CW holders and the synchronisation
// controller's mode mapping and hold-off.

#include "CwSync.h"
#include "KeyControl.h"
#include "KeyControlEvent.h"
#include "KnobControl.h"
#include "MicSync.h"
#include "SyncControl.h"
#include "SyncReader.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

// Edit below names this same function type, and addColumn and QFETCH carry each row's function in
// the test table by its meta-type, so without the declaration those rows would not compile.
Q_DECLARE_METATYPE(std::function<void(SDR::CwParam&)>)
Q_DECLARE_METATYPE(std::function<void(KnobControl&)>)

namespace {

using Edit = std::function<void(SDR::CwParam&)>;

// Lets the send passes of the synchronisation controller run until every
// send flag is dropped, as they do while no link exists.
void runSendPasses()
{
    // Nothing is sent from here. The wait spins the event loop, so the controller's own timers
    // run, and it ends as soon as no receiver's record has a non-zero marker, or after 20 s.
    SyncControl* sync = SyncControl::instance();
    const bool dropped = QTest::qWaitFor(
        [sync] {
            for (quint32 r = 0; r < sync->receivers(); ++r)
                if (sync->record(r).marker != 0)
                    return false;
            return true;
        },
        20000);
    Q_UNUSED(dropped) // the callers look at the flags
}

// The two VFOs differ so that a mix-up of A and B would show, and transmit is set so that a test
// can tell it from the 0 of a fresh record. Fields not set here keep the datagram's defaults.
eSyncDatagram receivedState(quint8 receiver, quint8 code)
{
    eSyncDatagram d;
    d.kind = eSyncDatagram::State;
    d.receiver = receiver;
    d.vfoA = 7074000.0;
    d.vfoB = 7076000.0;
    d.modulation = code;
    d.transmit = 1;
    return d;
}

// Every signal of the key and knob hubs that a window listens to, as
// "name arg arg".
struct HubLog : QObject
{
    // One list for all signals, so a comparison checks the order between different signals and the
    // absence of extra ones at the same time.
    QStringList lines;
    // Create the log after the starting state has been set, or the signals of that setup end up in
    // it. The log is the context object of every connection, so they all end when it goes out of
    // scope.
    HubLog()
    {
        KeyControl* k = KeyControl::instance();
        KnobControl* n = KnobControl::instance();
        // These helpers build one slot for each argument shape. They capture only the pointer to
        // the name, which is enough because the names are string literals and live as long as the
        // program.
        const auto one = [this](const char* name) {
            return [this, name](quint32 trx) { lines << QString("%1 %2").arg(name).arg(trx); };
        };
        const auto two = [this](const char* name) {
            return [this, name](quint32 trx, int v) { lines << QString("%1 %2 %3").arg(name).arg(trx).arg(v); };
        };
        const auto three = [this](const char* name) {
            return [this, name](quint32 trx, quint32 c, int v) {
                lines << QString("%1 %2 %3 %4").arg(name).arg(trx).arg(c).arg(v);
            };
        };
        // For signals that carry a single number and no transceiver, such as a level or the step
        // id.
        const auto level = [this](const char* name) { return [this, name](int v) { lines << QString("%1 %2").arg(name).arg(v); }; };
        connect(k, &KeyControl::playChanged, this, one("play"));
        connect(k, &KeyControl::playTxChanged, this, one("playTx"));
        connect(k, &KeyControl::recChanged, this, one("rec"));
        connect(k, qOverload<bool>(&KeyControl::rx2EnableChanged), this,
                [this](bool on) { lines << QString("rx2 %1").arg(on); });
        // The transceiver is read back from the hub, not taken from the signal, so "tune 1" is
        // logged only if the hub has switched before it announces the change.
        connect(k, &KeyControl::rx2TuneChanged, this, [this] { lines << QString("tune %1").arg(KeyControl::instance()->currentTrx()); });
        connect(n, &KnobControl::vfoChanged, this, three("vfo"));
        connect(n, &KnobControl::ifChanged, this, three("if"));
        connect(n, &KnobControl::vfoChanged2, this, three("vfo2"));
        connect(n, &KnobControl::ifChanged2, this, three("if2"));
        connect(n, &KnobControl::stepsSQLChanged, this, two("sql"));
        connect(n, &KnobControl::stepsSHIFTChanged, this, two("shift"));
        connect(n, &KnobControl::stepsWIDTHChanged, this, two("width"));
        connect(n, &KnobControl::stepsRFChanged, this, two("rf"));
        connect(n, &KnobControl::stepsPwrChanged, this, level("power"));
        connect(n, &KnobControl::stepsMicChanged, this, level("mic"));
        connect(n, &KnobControl::stepsCWChanged, this, level("cw"));
        connect(n, &KnobControl::stepChanged, this, level("step"));
        connect(n, &KnobControl::stepsMONChanged, this, level("mon"));
        connect(n, &KnobControl::stepsAFChanged, this, two("af"));
        connect(k, &KeyControl::shutDown, this, [this] { lines << QStringLiteral("shut down"); });
        // As with the tune signal, the new state is read from the hub while the signal runs, so it
        // must be stored before it is announced.
        connect(k, &KeyControl::swapDIChanged, this,
                [this] { lines << QString("di %1").arg(KeyControl::instance()->swapDI()); });
    }
};

// sendEvent handles each event before it returns, so the ids take effect strictly in order and the
// event can live on the stack. postEvent would need one on the heap and a turn of the event loop.
void sendKeys(const QList<int>& ids)
{
    for (int id : ids) {
        KeyControlEvent e(id);
        QCoreApplication::sendEvent(KeyControl::instance(), &e);
    }
}

// Back to transceiver 0 with the second receiver off.
void resetKeys()
{
    KeyControl* k = KeyControl::instance();
    // Switching the second receiver off does not bring the keys back to transceiver 0, as the row
    // "second receiver off, keys stay on it" shows, so the tune flag has to be cleared as well.
    k->setRx2Tune(false);
    k->setRx2Enable(false);
    k->setSwapDI(false);
}

// A settings file holding `value` under `key` (none when the value is
// invalid), in a fresh folder.
struct SettingsFile
{
    SettingsFile(const QString& key, const QVariant& value)
    {
        // The temporary QSettings is destroyed at the end of the statement and writes its change
        // to the file then, so a reader opened later finds the value.
        if (value.isValid())
            QSettings(path(), QSettings::IniFormat).setValue(key, value);
    }
    QString path() const { return dir.filePath(QStringLiteral("options.ini")); }
    // The folder is deleted together with this object, so a SettingsFile must outlive every
    // QSettings opened on its path.
    QTemporaryDir dir;
};

// The multipliers of a run of events of `steps` detents on channel 0 of a
// fresh knob, `gapMs` apart, from t = 1000 ms.
QList<int> multipliers(KnobControl::Averager& a, int steps, int count, qint64 gapMs, qint64& t)
{
    // The time is passed by reference and moved on after every event, the last one too. 60 events
    // 10 ms apart from 1000 come at 1000 to 1590 and leave t at 1600, from where the caller can go
    // on.
    QList<int> out;
    for (int i = 0; i < count; ++i, t += gapMs)
        out << a.multiplier(0, steps, t);
    return out;
}

} // namespace

// The tests share process-wide instances and run in the order of the slots below, so what one
// leaves behind is still there for the next. Each therefore sets its own starting state, and
// several put an option back at the end. Slots ending in _data fill the rows for the test of the
// same name. As the class has Q_OBJECT and lives in a .cpp file, the generated moc file is
// included at the end.
class TstKeySync : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy stores signal arguments as QVariant, so the type must be registered before the
    // first spy on cwParamChanged is made. initTestCase runs ahead of all tests.
    void initTestCase() { qRegisterMetaType<SDR::CwParam>(); }
    void cwSyncAnnouncesDifferencesOnly_data();
    void cwSyncAnnouncesDifferencesOnly();
    void micSyncSelection();
    void micSyncInitKeepsValues();
    void keyControlRitXit_data();
    void keyControlRitXit();
    void keyControlSettings_data();
    void keyControlSettings();
    void knobStepSettings_data();
    void knobStepSettings();
    void knobStepCycle();
    void knobStepLimits_data();
    void knobStepLimits();
    void syncModeMapping_data();
    void syncModeMapping();
    void syncModeOutsideTableIgnored_data();
    void syncModeOutsideTableIgnored();
    void syncReceivedCodes_data();
    void syncReceivedCodes();
    void syncHoldOffAfterReceivedState();
    void syncStateForUnknownReceiverStartsNoHoldOff();
    void syncVfoSetters_data();
    void syncVfoSetters();
    void syncVfoIgnoredDuringHoldOff();
    void syncTrxFlagsChangesOnly();
    void syncFilterKeptAndSentWithOption();
    void syncRitKeptAndSentWithOption();
    void syncReadRecords_data();
    void syncReadRecords();

    void keyEvents_data();
    void keyEvents();
    void keyLongPress_data();
    void keyLongPress();
    void knobAccelerationBurst();
    void knobSlowEventsAfterFastTurning();
    void knobSingleEventAfterPause_data();
    void knobSingleEventAfterPause();
    void knobSignals_data();
    void knobSignals();
};

void TstKeySync::cwSyncAnnouncesDifferencesOnly_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("announced");

    QTest::newRow("identical") << Edit([](SDR::CwParam&) {}) << false;
    // The comparison of two parameter sets leaves this byte out, so a set that differs only here
    // counts as equal and is dropped whole: the holder keeps its old byte.
    QTest::newRow("only the uncompared byte") << Edit([](SDR::CwParam& p) { p.keyerEnable = 1; }) << false;
    // This and the following rows work only while the value differs from that of a default
    // CwParam, which is what the holder starts with.
    QTest::newRow("speed") << Edit([](SDR::CwParam& p) { p.speed = 25; }) << true;
    QTest::newRow("pitch") << Edit([](SDR::CwParam& p) { p.pitch = 600; }) << true;
    QTest::newRow("iambic off") << Edit([](SDR::CwParam& p) { p.iambic = false; }) << true;
    QTest::newRow("type B") << Edit([](SDR::CwParam& p) { p.typeB = true; }) << true;
}

void TstKeySync::cwSyncAnnouncesDifferencesOnly()
{
    QFETCH(Edit, edit);
    QFETCH(bool, announced);

    CwSync* sync = CwSync::instance();
    // Puts the shared holder back to the defaults before the spy exists, so a change left over
    // from the previous row is not counted.
    sync->setCwParam(SDR::CwParam{});
    QSignalSpy spy(sync, &CwSync::cwParamChanged);

    SDR::CwParam p;
    edit(p);
    sync->setCwParam(p);
    sync->setCwParam(p); // the echo stops here

    // Two calls with the same set give one signal at most, since the second finds the value
    // already held. This is what ends a loop between a sender and a listener that writes the value
    // back.
    QCOMPARE(spy.count(), announced ? 1 : 0);
    const SDR::CwParam held = sync->cwParam();
    // In the row with the uncompared byte, p holds 1 while the holder must still have 0. The
    // equality check on the next line cannot show that, because it ignores the byte.
    QCOMPARE(held.keyerEnable, announced ? p.keyerEnable : quint8(0));
    QVERIFY(held == p);
    if (announced) {
        const auto sent = spy.at(0).at(0).value<SDR::CwParam>();
        QVERIFY(sent == p);
    }
}

void TstKeySync::micSyncSelection()
{
    MicSync* mic = MicSync::instance();
    mic->init(3);
    // Stored before the slots are connected, so the "value 2 40" expected below can come only from
    // selecting microphone 2.
    mic->setValue(2, 40);

    QStringList order;
    // Both slots write to a local list by reference while their context object is the test class,
    // which lives longer. They must be disconnected before the function returns.
    auto c1 = connect(mic, &MicSync::currentIndexChanged, this, [&](unsigned i) { order << QString("current %1").arg(i); });
    auto c2 = connect(mic, &MicSync::valueChanged, this,
                      [&](unsigned m, int v) { order << QString("value %1 %2").arg(m).arg(v); });

    mic->setCurrent(0); // already current
    mic->setCurrent(2);
    mic->setValue(2, 40); // unchanged
    mic->setValue(3, 10); // beyond the count
    // Four calls give two signals, both from setCurrent(2): first the new index, then the value
    // stored for it. A listener thus knows the microphone before its level arrives.
    QCOMPARE(order, (QStringList{"current 2", "value 2 40"}));
    // With three microphones the valid indexes are 0 to 2. A write to index 3 is dropped, and
    // reading it gives 0.
    QCOMPARE(mic->value(3), 0);
    disconnect(c1);
    disconnect(c2);
}

void TstKeySync::micSyncInitKeepsValues()
{
    MicSync* mic = MicSync::instance();
    mic->init(3);
    mic->setValue(0, 5);
    mic->setValue(1, 7);
    mic->setCurrent(1);
    QSignalSpy current(mic, &MicSync::currentIndexChanged);

    // Shrinks the list while microphone 1 is current. Index 1 would still be valid, yet the
    // selection goes back to 0.
    mic->init(2);
    QCOMPARE(mic->count(), 2u);
    // The current index changes from 1 to 0 without a signal, so whoever calls init has to read
    // the selection again.
    QCOMPARE(current.count(), 0);
    QCOMPARE(mic->current(), 0u);
    QCOMPARE(mic->value(0), 5);
    QCOMPARE(mic->value(1), 7);
    // Index 2 was valid under the first init but not with a count of 2, so this write has no
    // effect.
    mic->setValue(2, 9);
    QCOMPARE(mic->value(2), 0);
}

void TstKeySync::keyControlRitXit_data()
{
    QTest::addColumn<uint>("trx");
    QTest::addColumn<bool>("kept");

    QTest::newRow("transceiver 0") << 0u << true;
    QTest::newRow("transceiver 1") << 1u << true;
    // Flags are held for transceivers 0 and 1 only. For a higher number the setter does nothing
    // and the getter answers false.
    QTest::newRow("transceiver 2") << 2u << false;
    QTest::newRow("transceiver 5") << 5u << false;
}

void TstKeySync::keyControlRitXit()
{
    QFETCH(uint, trx);
    QFETCH(bool, kept);

    KeyControl* keys = KeyControl::instance();
    // The hub is shared by all rows and its flags survive from the previous one. Left on, they
    // would make the first setter call below a repeat without a signal.
    keys->setRit(0, false);
    keys->setRit(1, false);
    keys->setXit(0, false);
    keys->setXit(1, false);
    QSignalSpy rit(keys, &KeyControl::ritChanged);
    QSignalSpy xit(keys, &KeyControl::xitChanged);

    keys->setRit(trx, true);
    // A repeat of the same value, which must not be announced again.
    keys->setRit(trx, true);
    QCOMPARE(rit.count(), kept ? 1 : 0);
    QCOMPARE(xit.count(), 0);
    QCOMPARE(keys->rit(trx), kept);
    QVERIFY(!keys->xit(trx));

    keys->setXit(trx, true);
    QCOMPARE(xit.count(), kept ? 1 : 0);
    QCOMPARE(keys->xit(trx), kept);
    // The guard matters: 1 - trx names the other transceiver only for 0 and 1, and with an
    // unsigned 2 it would wrap to a huge number.
    if (kept)
        QVERIFY(!keys->rit(1 - trx)); // the other transceiver keeps its own flag
}

void TstKeySync::keyControlSettings_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<int>("announced");

    QTest::newRow("missing, was off") << QVariant() << false << false << 0;
    // A missing key reads as off. It does not leave the flag as it was, so a flag that was on
    // changes and is announced.
    QTest::newRow("missing, was on") << QVariant() << true << false << 1;
    QTest::newRow("on, was off") << QVariant(true) << false << true << 1;
    QTest::newRow("on, was on") << QVariant(true) << true << true << 0;
    // An INI file holds its values as text, so the reader must take the word "false" as off and
    // not treat a non-empty text as on.
    QTest::newRow("off as text, was on") << QVariant("false") << true << false << 1;
}

void TstKeySync::keyControlSettings()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, before);
    QFETCH(bool, swap);
    QFETCH(int, announced);

    const SettingsFile file(QStringLiteral("KeyControl/DI"), stored);
    KeyControl* keys = KeyControl::instance();
    keys->setSwapDI(before);
    QSignalSpy spy(keys, &KeyControl::swapDIChanged);
    // A null settings pointer is accepted by both calls: nothing changes and nothing is announced.
    keys->readSettings(nullptr);
    keys->writeSettings(nullptr);
    QCOMPARE(spy.count(), 0);
    {
        QSettings settings(file.path(), QSettings::IniFormat);
        keys->readSettings(&settings);
        // The reader has to close the group it opens, or later keys read through the same object
        // would land inside KeyControl.
        QCOMPARE(settings.group(), QString());
    }
    QCOMPARE(keys->swapDI(), swap);
    QCOMPARE(spy.count(), announced);

    // Written back as read; the flag is the group's only key.
    keys->setSwapDI(!swap);
    keys->setSwapDI(swap);
    {
        QSettings settings(file.path(), QSettings::IniFormat);
        // Removes the key the row stored, so whatever is found afterwards was put there by
        // writeSettings. The end of the block destroys the object and saves the file before it is
        // opened again.
        settings.clear();
        keys->writeSettings(&settings);
    }
    QSettings written(file.path(), QSettings::IniFormat);
    QCOMPARE(written.childGroups(), QStringList{"KeyControl"});
    written.beginGroup(QStringLiteral("KeyControl"));
    QCOMPARE(written.childKeys(), QStringList{"DI"});
    // Compared as text, which gives "true" or "false" whether the value comes back as a bool or as
    // a string.
    QCOMPARE(written.value(QStringLiteral("DI")).toString(), QString(swap ? "true" : "false"));
    keys->setSwapDI(false);
}

void TstKeySync::knobStepSettings_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<int>("id");

    QTest::newRow("missing") << QVariant() << 0;
    QTest::newRow("adaptive") << QVariant(0) << 0;
    QTest::newRow("1") << QVariant(1) << 1;
    QTest::newRow("3") << QVariant(3) << 3;
    QTest::newRow("4 as text") << QVariant("4") << 4;
    // An id outside 0 to 4 in the file falls back to 0, the adaptive step. It is not moved to the
    // nearest id, unlike in setCurrentStepId, where 9 ends at the step of 100.
    QTest::newRow("above the ids") << QVariant(9) << 0;
    QTest::newRow("below the ids") << QVariant(-1) << 0;
    QTest::newRow("not a number") << QVariant("fast") << 0;
    // The text "2.5" does not convert to an integer at all, so the result is 0 and not 2.
    QTest::newRow("a fraction") << QVariant("2.5") << 0;
}

void TstKeySync::knobStepSettings()
{
    QFETCH(QVariant, stored);
    QFETCH(int, id);

    const SettingsFile file(QStringLiteral("KnobControl/StepID"), stored);
    KnobControl* knob = KnobControl::instance();
    // No row expects id 2, so a read that left the knob untouched could not pass.
    knob->setCurrentStepId(2);
    QSignalSpy spy(knob, &KnobControl::stepChanged);
    {
        QSettings settings(file.path(), QSettings::IniFormat);
        knob->readSettings(&settings);
        QCOMPARE(settings.group(), QString());
    }
    QCOMPARE(knob->currentStepId(), id);
    // Announced also when it stays.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), id);

    {
        QSettings settings(file.path(), QSettings::IniFormat);
        settings.clear();
        knob->writeSettings(&settings);
    }
    QSettings written(file.path(), QSettings::IniFormat);
    QCOMPARE(written.allKeys(), QStringList{"KnobControl/StepID"});
    QCOMPARE(written.value(QStringLiteral("KnobControl/StepID")).toString(), QString::number(id));
    // Back to the adaptive step, because the knob is shared with the tests that follow.
    knob->setCurrentStepId(0);
}

void TstKeySync::knobStepCycle()
{
    KnobControl* knob = KnobControl::instance();
    knob->setCurrentStepId(2);
    QSignalSpy spy(knob, &KnobControl::stepChanged);
    // Five switches starting from id 2 go through all five ids: 3, 4, then round to 0, 1 and back
    // to 2.
    for (int i = 0; i < 5; ++i)
        knob->switchStep();
    QList<int> ids;
    for (const auto& args : spy)
        ids << args.at(0).toInt();
    QCOMPARE(ids, (QList<int>{3, 4, 0, 1, 2}));
}

void TstKeySync::knobStepLimits_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("multiplier");

    QTest::newRow("adaptive") << 0 << 1;
    QTest::newRow("fixed 1") << 1 << 1;
    QTest::newRow("fixed 10") << 2 << 10;
    QTest::newRow("fixed 50") << 3 << 50;
    QTest::newRow("fixed 100") << 4 << 100;
    // The setter moves an id outside the range to the nearest valid one: 9 becomes 4 with
    // multiplier 100, and -3 becomes 0 with multiplier 1.
    QTest::newRow("above the ids") << 9 << 100;
    QTest::newRow("below the ids") << -3 << 1;
}

void TstKeySync::knobStepLimits()
{
    QFETCH(int, id);
    QFETCH(int, multiplier);
    KnobControl* knob = KnobControl::instance();
    knob->setCurrentStepId(3);
    QSignalSpy spy(knob, &KnobControl::stepChanged);
    knob->setCurrentStepId(id);
    QCOMPARE(knob->currentStep(), multiplier);
    // Setting the id directly is silent. The step is announced when it is read from the settings
    // or moved on by switchStep, so a caller of the setter has to update its own display.
    QCOMPARE(spy.count(), 0);
}

void TstKeySync::syncModeMapping_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");

    // Indexed by mode, giving the code that goes into the record. The two agree up to 6 and then
    // part: mode 7 is code 9, mode 8 is 10, mode 9 is 7 and mode 10 is 11. No mode has code 8.
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 7, 11};
    const char* names[] = {"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "DIGL", "DIGU", "WFM", "DRM"};
    for (int mode = 0; mode < 11; ++mode)
        QTest::newRow(names[mode]) << mode << codes[mode];
}

void TstKeySync::syncModeMapping()
{
    QFETCH(int, mode);
    QFETCH(int, code);

    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(2);
    // The modulo turns mode 10 into 0, so every row starts from a valid mode that differs from the
    // one under test. Otherwise the later call would be no change and would set no flag.
    sync->setModulation(1, (mode + 1) % 11); // start from another mode
    runSendPasses();
    // If the flag were still set here, the check for a new flag below would prove nothing. It also
    // catches a wait that ran out of time.
    QCOMPARE(int(sync->record(1).marker), 0);

    sync->setModulation(1, mode);
    const eSyncDatagram r = sync->record(1);
    QCOMPARE(int(r.modulation), code);
    QVERIFY(r.marker != 0); // flagged for the next send pass
    // A new receiver count starts the records afresh, so receiver 0 still has code 0 and was not
    // touched by the change to receiver 1.
    QCOMPARE(int(sync->record(0).modulation), 0);
}

void TstKeySync::syncModeOutsideTableIgnored_data()
{
    QTest::addColumn<quint32>("receiver");
    QTest::addColumn<int>("mode");

    QTest::newRow("mode -1") << 0u << -1;
    QTest::newRow("mode 11") << 0u << 11;
    // Two receivers have the numbers 0 and 1, so 2 is the first one outside.
    QTest::newRow("receiver beyond the count") << 2u << 4;
}

void TstKeySync::syncModeOutsideTableIgnored()
{
    QFETCH(quint32, receiver);
    QFETCH(int, mode);

    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(2);
    // Mode 3 is also code 3, so the record can be compared with the same number. The invalid call
    // must then leave both the code and the dropped flags alone.
    sync->setModulation(0, 3);
    runSendPasses();

    sync->setModulation(receiver, mode);
    QCOMPARE(int(sync->record(0).modulation), 3);
    QCOMPARE(int(sync->record(0).marker), 0);
    QCOMPARE(int(sync->record(1).marker), 0);
}

void TstKeySync::syncReceivedCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("mode");

    QTest::newRow("code 7 is WFM") << 7 << 9;
    // Code 8 belongs to no mode, and such a state is still applied, with mode 0, instead of being
    // dropped.
    QTest::newRow("code 8 is taken as AM") << 8 << 0;
    QTest::newRow("code 9 is DIGL") << 9 << 7;
    QTest::newRow("code 11 is DRM") << 11 << 10;
}

void TstKeySync::syncReceivedCodes()
{
    QFETCH(int, code);
    QFETCH(int, mode);

    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(1);
    QSignalSpy spy(sync, &SyncControl::changedModulation);
    sync->stateChanged(receivedState(0, quint8(code)));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), 0u);
    // The signal carries the mode index the windows use, not the received code: a received 7
    // arrives here as 9.
    QCOMPARE(spy.at(0).at(1).toInt(), mode);
}

void TstKeySync::syncHoldOffAfterReceivedState()
{
    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(2);
    QSignalSpy vfoA(sync, &SyncControl::changedVFOA);
    QSignalSpy trx(sync, &SyncControl::trxState);

    sync->stateChanged(receivedState(1, 5));
    QCOMPARE(vfoA.count(), 1);
    QCOMPARE(vfoA.at(0).at(1).toDouble(), 7074000.0);
    QCOMPARE(trx.at(0).at(1).toBool(), true);
    QCOMPARE(int(sync->record(1).modulation), 5);

    // Every receiver's local changes are ignored while the windows apply it.
    sync->setModulation(0, 4);
    sync->setModulation(1, 4);
    // The state was for receiver 1, yet the change to receiver 0 is dropped too: there is one
    // hold-off for all receivers. Code 0 is the value of a fresh record.
    QCOMPARE(int(sync->record(0).modulation), 0);
    QCOMPARE(int(sync->record(1).modulation), 5);

    // The wait keeps the event loop running, and the extra 30 ms leave room for a hold-off that
    // ends a little late.
    QTest::qWait(SyncControl::HoldOffMs + 30);
    sync->setModulation(1, 4);
    QCOMPARE(int(sync->record(1).modulation), 4);
}

void TstKeySync::syncStateForUnknownReceiverStartsNoHoldOff()
{
    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(1);
    QSignalSpy spy(sync, &SyncControl::changedModulation);

    // With one receiver only number 0 exists. A state for receiver 1 announces nothing, and the
    // next local change is taken at once, which it would not be during a hold-off.
    sync->stateChanged(receivedState(1, 5));
    QCOMPARE(spy.count(), 0);
    sync->setModulation(0, 4);
    QCOMPARE(int(sync->record(0).modulation), 4);
}

void TstKeySync::syncVfoSetters_data()
{
    QTest::addColumn<bool>("vfoB");
    QTest::addColumn<quint32>("receiver");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("flagged");

    QTest::newRow("VFO A moved") << false << 1u << 7100000.0 << true;
    QTest::newRow("VFO A by 1 Hz") << false << 1u << 7074001.0 << true;
    // 5e-13 of 7074000 is about 0.0000035 Hz. As doubles the two numbers differ, but the setter
    // compares with a relative tolerance, so rounding noise does not cause a send. The 1 Hz row
    // above is a relative 1.4e-7, far beyond it.
    QTest::newRow("VFO A within a relative 1e-12") << false << 1u << 7074000.0 * (1.0 + 5e-13) << false;
    QTest::newRow("VFO B moved") << true << 1u << 14200000.0 << true;
    QTest::newRow("VFO B unchanged") << true << 1u << 7074000.0 << false;
    QTest::newRow("receiver beyond the count") << false << 2u << 7100000.0 << false;
}

// A VFO that differs goes into the receiver's record, which is flagged for
// the next send pass; the other receiver's record stays as it was.
void TstKeySync::syncVfoSetters()
{
    QFETCH(bool, vfoB);
    QFETCH(quint32, receiver);
    QFETCH(double, to);
    QFETCH(bool, flagged);

    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(2);
    for (quint32 r = 0; r < 2; ++r) {
        // Moves both VFOs from the values of a fresh record to a common base. The flags this sets
        // must be gone before the call under test, hence the send passes below.
        sync->setVFOA(r, 7074000.0);
        sync->setVFOB(r, 7074000.0);
    }
    runSendPasses();
    QCOMPARE(int(sync->record(1).marker), 0);

    if (vfoB)
        sync->setVFOB(receiver, to);
    else
        sync->setVFOA(receiver, to);
    const eSyncDatagram changed = sync->record(1);
    const eSyncDatagram other = sync->record(0);
    QCOMPARE(changed.marker != 0, flagged);
    // A record is 53 bytes long although it holds doubles, so it is packed and its fields may be
    // unaligned. QCOMPARE takes references, which cannot be bound to such fields, so they are
    // copied into plain variables first.
    const double a = changed.vfoA;
    const double b = changed.vfoB;
    // Picks the VFO the row did not touch, which must still be at the base value.
    QCOMPARE(vfoB ? a : b, 7074000.0);
    if (flagged)
        QCOMPARE(vfoB ? b : a, to);
    else
        QCOMPARE(vfoB ? b : a, 7074000.0);
    QCOMPARE(int(other.marker), 0);
    const double otherA = other.vfoA;
    QCOMPARE(otherA, 7074000.0);
}

// While the windows apply a received state nothing of theirs goes back:
// a VFO change right after it is dropped, and one made once the hold-off
// is over is taken.
void TstKeySync::syncVfoIgnoredDuringHoldOff()
{
    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(2);
    sync->stateChanged(receivedState(1, 4));
    sync->setVFOA(0, 3600000.0);
    sync->setVFOB(1, 3600000.0);
    double a = sync->record(0).vfoA;
    double b = sync->record(1).vfoB;
    // 1800000 is the VFO A of a fresh record: the received state went to receiver 1 only, and the
    // local change to receiver 0 was dropped.
    QCOMPARE(a, 1800000.0);
    QCOMPARE(b, 7076000.0);
    // The setter is part of the tried expression, because a change dropped during the hold-off is
    // not remembered. A single call before the wait would be lost, and the record would never
    // change.
    QTRY_VERIFY_WITH_TIMEOUT((sync->setVFOA(0, 3600000.0), double(sync->record(0).vfoA) == 3600000.0), 10000);
    QVERIFY(sync->record(0).marker != 0);
}

// The windows pass the transmit state with every change of theirs: only a
// different one flags the record.
void TstKeySync::syncTrxFlagsChangesOnly()
{
    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(2);
    runSendPasses();
    // The transmit state of a fresh record is already off, so this call changes nothing and must
    // not set the flag.
    sync->setTrx(1, false);
    QCOMPARE(int(sync->record(1).marker), 0);
    sync->setTrx(1, true);
    QCOMPARE(int(sync->record(1).transmit), 1);
    QVERIFY(sync->record(1).marker != 0);
    runSendPasses();
    sync->setTrx(1, true);
    QCOMPARE(int(sync->record(1).marker), 0);
    QCOMPARE(int(sync->record(0).marker), 0);
}

// The filter edges are kept locally always; only with "Sync filter" on do
// they go into the record. Switching it on puts every receiver's kept edges
// into its record and flags it.
void TstKeySync::syncFilterKeptAndSentWithOption()
{
    SyncControl* sync = SyncControl::instance();
    // The option lives in the shared controller, so it is switched off first, whatever an earlier
    // test left.
    sync->setSyncFilter(false);
    sync->setReceivers(2);
    runSendPasses();

    // With the option off the edges are kept apart from the record: the getters return 300 and
    // 2700 while the record stays at its default of -5000 and 5000, unflagged.
    sync->setFilter(1, 300, 2700);
    QCOMPARE(sync->filterLow(1), 300);
    QCOMPARE(sync->filterHigh(1), 2700);
    QCOMPARE(sync->filterLow(0), -5000);
    eSyncDatagram r = sync->record(1);
    qint64 low = r.filterLow, high = r.filterHigh;
    QCOMPARE(low, qint64(-5000));
    QCOMPARE(high, qint64(5000));
    QCOMPARE(int(r.marker), 0);

    // Receiver 0 is flagged as well, although its kept edges of -5000 and 5000 equal what its
    // record already holds. Switching on sends the edges of all receivers, changed or not.
    sync->setSyncFilter(true);
    r = sync->record(1);
    low = r.filterLow;
    high = r.filterHigh;
    QCOMPARE(low, qint64(300));
    QCOMPARE(high, qint64(2700));
    QVERIFY(r.marker != 0);
    QVERIFY(sync->record(0).marker != 0); // every receiver's kept edges
    runSendPasses();

    sync->setFilter(1, 300, 2700); // the same edges: nothing to send
    QCOMPARE(int(sync->record(1).marker), 0);
    sync->setFilter(1, -2800, -300);
    r = sync->record(1);
    low = r.filterLow;
    high = r.filterHigh;
    QCOMPARE(low, qint64(-2800));
    QCOMPARE(high, qint64(-300));
    QVERIFY(r.marker != 0);
    // With the option on, a new filter flags only the receiver it belongs to.
    QCOMPARE(int(sync->record(0).marker), 0);
    sync->setSyncFilter(false);
}

void TstKeySync::syncRitKeptAndSentWithOption()
{
    SyncControl* sync = SyncControl::instance();
    sync->setSyncRit(false);
    sync->setReceivers(1);
    runSendPasses();

    // With the option off both the switch and the offset are kept locally, and the record stays at
    // off and 0 without a flag.
    sync->setRitEnable(0, true);
    sync->setRitOffset(0, -420);
    QVERIFY(sync->ritEnable(0));
    QCOMPARE(sync->ritOffset(0), -420);
    eSyncDatagram r = sync->record(0);
    qint64 offset = r.ritOffset;
    QCOMPARE(int(r.ritOn), 0);
    QCOMPARE(offset, qint64(0));
    QCOMPARE(int(r.marker), 0);

    // Copies the kept switch and offset into the record together and flags it, so nothing set
    // while the option was off is lost.
    sync->setSyncRit(true);
    r = sync->record(0);
    offset = r.ritOffset;
    QCOMPARE(int(r.ritOn), 1);
    QCOMPARE(offset, qint64(-420));
    QVERIFY(r.marker != 0);
    runSendPasses();
    sync->setRitOffset(0, -420);
    QCOMPARE(int(sync->record(0).marker), 0);
    sync->setRitOffset(0, 100);
    offset = sync->record(0).ritOffset;
    QCOMPARE(offset, qint64(100));
    QVERIFY(sync->record(0).marker != 0);
    sync->setSyncRit(false);
}

namespace {

// Copies the record's memory as it lies, which works because the datagram is plain packed data
// without pointers. The rows cut these bytes into reads.
QByteArray bytesOf(const eSyncDatagram& d)
{
    return QByteArray(reinterpret_cast<const char*>(&d), int(sizeof d));
}

// Kind and marker keep their defaults, and the rows rely on those defaults forming a state the
// reader accepts.
eSyncDatagram stateFor(quint8 receiver, double vfoA)
{
    eSyncDatagram d;
    d.receiver = receiver;
    d.vfoA = vfoA;
    return d;
}

} // namespace

void TstKeySync::syncReadRecords_data()
{
    // Each element is what one read returned, so a row describes how the stream was split as well
    // as its content.
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<double>>("applied"); // VFO A of each state announced
    QTest::addColumn<int>("left");              // bytes of an unfinished record

    eSyncDatagram request;
    request.kind = eSyncDatagram::Request;
    eSyncDatagram unmarked = stateFor(1, 3600000.0);
    unmarked.marker = 0x42;
    eSyncDatagram notFinite = stateFor(0, std::nan(""));
    eSyncDatagram negative = stateFor(1, -7000000.0);
    eSyncDatagram tooHigh = stateFor(1, 2e10);
    const QByteArray a = bytesOf(stateFor(0, 7000000.0));
    const QByteArray b = bytesOf(stateFor(1, 14000000.0));
    const QByteArray c = bytesOf(stateFor(0, 21000000.0));
    using Reads = QList<QByteArray>;

    QTest::newRow("two states") << Reads{a + b} << QList<double>{7000000.0, 14000000.0} << 0;
    QTest::newRow("three states") << Reads{a + b + c} << QList<double>{7000000.0, 14000000.0, 21000000.0} << 0;
    QTest::newRow("52 bytes") << Reads{a.left(52)} << QList<double>{} << 52;
    // A record has 53 bytes. The first 52 are held back, and the one byte of the second read
    // completes the state.
    QTest::newRow("52 bytes, then the last one") << Reads{a.left(52), a.mid(52)} << QList<double>{7000000.0} << 0;
    QTest::newRow("54 bytes") << Reads{a + "x"} << QList<double>{7000000.0} << 1;
    // The first read holds a whole record and 7 bytes of the next. The second brings the missing
    // 46, so both states come out and nothing stays behind.
    QTest::newRow("two states as 60 and 46 bytes") << Reads{(a + b).left(60), (a + b).mid(60)}
                                                   << QList<double>{7000000.0, 14000000.0} << 0;
    // The function is called on the spot to build the 53 reads of one byte each.
    QTest::newRow("a state a byte at a time") << [&] {
        Reads bytes;
        for (char byte : a)
            bytes << QByteArray(1, byte);
        return bytes;
    }() << QList<double>{7000000.0} << 0;
    QTest::newRow("a record cut short") << Reads{a + b.left(30)} << QList<double>{7000000.0} << 30;
    // The state after the bad record is lost too: once a marker is wrong, nothing that follows in
    // the same buffer is applied or kept.
    QTest::newRow("the second without the marker") << Reads{a + bytesOf(unmarked) + c} << QList<double>{7000000.0}
                                                   << 0;
    QTest::newRow("without the marker, then an aligned state")
        << Reads{a + bytesOf(unmarked).left(20), bytesOf(unmarked).mid(20), b}
        << QList<double>{7000000.0, 14000000.0} << 0;
    // The request is taken out of the stream as a whole record but announces no VFO, so the state
    // behind it is still found at the right place.
    QTest::newRow("a request between two states") << Reads{a + bytesOf(request) + c}
                                                  << QList<double>{7000000.0, 21000000.0} << 0;
    // Not a number, below zero and 20 GHz are each refused on their own. Their markers are right,
    // so the stream stays aligned and the fourth record is applied.
    QTest::newRow("VFOs that are no frequency") << Reads{bytesOf(notFinite) + bytesOf(negative) + bytesOf(tooHigh) + b}
                                                << QList<double>{14000000.0} << 0;
    QTest::newRow("nothing") << Reads{QByteArray()} << QList<double>{} << 0;
}

// What the service sends is cut into its records however the reads split
// it, and each state is applied in order.
void TstKeySync::syncReadRecords()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<double>, applied);
    QFETCH(int, left);
    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(2);
    QList<double> seen;
    auto c = connect(sync, &SyncControl::changedVFOA, this, [&seen](quint32, double hz) { seen << hz; });
    // One reader for the whole row, as it has to hold an unfinished record from one read to the
    // next.
    SyncReader reader;
    // Whatever append completes is applied at once, before the next read. States that arrive back
    // to back all get through, since the hold-off stops only local changes and not received ones.
    for (const QByteArray& read : reads)
        for (const eSyncDatagram& record : reader.append(read))
            sync->stateChanged(record);
    disconnect(c);
    QCOMPARE(seen, applied);
    QCOMPARE(reader.buffered(), left);
    // The rows that apply nothing have no last element to look up.
    if (!applied.isEmpty()) {
        // 14 MHz is receiver 1's, the others receiver 0's.
        const double last = sync->record(applied.last() == 14000000.0 ? 1 : 0).vfoA;
        QCOMPARE(last, applied.last());
    }
}

void TstKeySync::keyEvents_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("raised");

    // An odd id is the release of the even id before it. A tap acts on the release, because only
    // then is it known that the key was not held.
    QTest::newRow("play tapped: on air") << QList<int>{2106, 2107} << QStringList{"playTx 0"};
    QTest::newRow("record tapped") << QList<int>{2104, 2105} << QStringList{"rec 0"};
    // A release counts only after its own press, so these two ids raise nothing.
    QTest::newRow("play released without a press") << QList<int>{2107, 2105} << QStringList{};
    QTest::newRow("step key tapped twice") << QList<int>{2174, 2175, 2174, 2175} << QStringList{"step 3", "step 4"};
    QTest::newRow("ids that do nothing")
        << QList<int>{1999, 2001, 2151, 2153, 2155, 2157, 2187, 2003, 2082, 2083} << QStringList{};
    // 2186 switches the second receiver on and 2150 moves the keys to it. The same play and record
    // ids as in the rows above then act on transceiver 1.
    QTest::newRow("second receiver's keys")
        << QList<int>{2186, 2150, 2106, 2107, 2104, 2105}
        << QStringList{"rx2 1", "tune 1", "playTx 1", "rec 1"};
    // This key acts on the press, without waiting for a release, and each press flips the state.
    QTest::newRow("DI switch twice") << QList<int>{2156, 2156} << QStringList{"di 1", "di 0"};
    QTest::newRow("no switch to a second receiver that is off")
        << QList<int>{2150, 2106, 2107} << QStringList{"playTx 0"};
    // Switching the second receiver off leaves the keys on transceiver 1, so the next record tap
    // still goes there. The second 2150 brings them back to 0, which is allowed with that receiver
    // off.
    QTest::newRow("second receiver off, keys stay on it")
        << QList<int>{2186, 2150, 2186, 2104, 2105, 2150, 2104, 2105}
        << QStringList{"rx2 1", "tune 1", "rx2 0", "rec 1", "tune 0", "rec 0"};
}

// Key ids as a panel posts them, each press released at once.
void TstKeySync::keyEvents()
{
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, raised);
    resetKeys();
    // The row that taps the step key twice counts on this start: 2 goes to 3, then to 4.
    KnobControl::instance()->setCurrentStepId(2);
    HubLog log;
    sendKeys(ids);
    // Joined into one string, so a failure prints both complete sequences and not just the first
    // element that differs.
    QCOMPARE(log.lines.join(" | "), raised.join(" | "));
    resetKeys();
}

void TstKeySync::keyLongPress_data()
{
    QTest::addColumn<int>("down");
    QTest::addColumn<QString>("raised");

    // Play is the key whose two actions differ: held it raises "play", tapped it raises "playTx".
    // For the other two the held action raises the same signal as a tap.
    QTest::newRow("play held: played here") << 2106 << "play 0";
    QTest::newRow("record held") << 2104 << "rec 0";
    QTest::newRow("step held") << 2174 << "step 1";
}

// A key held runs its long action once, at 800 ms while still down; its
// release then runs nothing.
void TstKeySync::keyLongPress()
{
    QFETCH(int, down);
    QFETCH(QString, raised);
    resetKeys();
    KnobControl::instance()->setCurrentStepId(0);
    HubLog log;
    sendKeys({down});
    // The press alone must raise nothing, or a held key would act twice.
    QVERIFY(log.lines.isEmpty());
    // The long action comes from a timer, so the event loop has to run. The generous limit covers
    // a slow machine and does not measure the 800 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!log.lines.isEmpty(), 20000);
    // The release id is the press id plus one. The comparison after it shows that the release
    // added no short action.
    sendKeys({down + 1});
    QCOMPARE(log.lines.join(" | "), raised);
}

// Events of 5 detents close together: the factor climbs from 1 towards 5
// and passes 2 at the 58th event; after a pause it starts again.
void TstKeySync::knobAccelerationBurst()
{
    // The averager is given the time with each event and reads no clock, so the test uses made-up
    // times and does not wait.
    KnobControl::Averager knob;
    qint64 t = 1000;
    const QList<int> burst = multipliers(knob, 5, 60, 10, t);
    // The multiplier is the factor cut to a whole number. The results fit a factor that closes
    // 1/200 of its gap to 5 at each event: 1 + 4/200 = 1.02 after the first, 1.994 after 57 and
    // 2.009 after 58, where the multiplier turns to 2.
    QCOMPARE(burst.mid(0, 57), QVector<int>(57, 1).toList());
    QCOMPARE(burst.mid(57), QVector<int>(3, 2).toList());
    // t already stands 10 ms after the last event, so the gap is a little more than the pause. The
    // factor starts again from 1 and is at 1.02 after this event.
    t += KnobControl::PauseMs;
    QCOMPARE(knob.multiplier(0, 5, t), 1);
    QCOMPARE(knob.factor(0), 1.02);
    // The other channel has a factor of its own.
    QCOMPARE(knob.multiplier(1, 5, t + 1), 1);
    QCOMPARE(knob.factor(1), 1.02);
}

// Fast turning raises the factor to about 50; slow events then bring it
// down quickly, and the sixth slow one in a row starts again at 1.
void TstKeySync::knobSlowEventsAfterFastTurning()
{
    KnobControl::Averager knob;
    qint64 t = 1000;
    // The multipliers are not needed here. The run only builds up the factor and moves t on.
    multipliers(knob, 15, 2000, 1, t);
    // The factor comes close to 50 from below and must not pass it.
    QVERIFY(knob.factor(0) > 49.9 && knob.factor(0) <= 50.0);
    // The results fit a factor that loses a tenth of its distance to 1 at each slow event: 1 + 49
    // * 0.9 = 45.1, then 40.7, 36.7, 33.1 and 29.9, each cut to a whole number. The sixth in a row
    // resets it instead of giving 27.
    QCOMPARE(multipliers(knob, 2, 6, 50, t), (QList<int>{45, 40, 36, 33, 29, 1}));
}

void TstKeySync::knobSingleEventAfterPause_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("multiplier");

    QTest::newRow("1 detent") << 1 << 1;
    QTest::newRow("24 detents") << 24 << 1;
    // The size of a single event decides here, without its direction: below 25 detents gives 1,
    // from 25 to 29 gives 3, and 30 or more gives 5 however large it is.
    QTest::newRow("25 detents") << 25 << 3;
    QTest::newRow("29 detents back") << -29 << 3;
    QTest::newRow("30 detents") << 30 << 5;
    QTest::newRow("5000 detents") << 5000 << 5;
}

void TstKeySync::knobSingleEventAfterPause()
{
    QFETCH(int, steps);
    QFETCH(int, multiplier);
    KnobControl::Averager knob;
    qint64 t = 1000;
    // The turning raises the factor, so the rows also show that the pause clears it.
    multipliers(knob, 20, 50, 5, t); // some turning before the pause
    QCOMPARE(knob.multiplier(0, steps, t + KnobControl::PauseMs), multiplier);
}

void TstKeySync::knobSignals_data()
{
    using Act = std::function<void(KnobControl&)>;
    QTest::addColumn<int>("stepId");
    QTest::addColumn<Act>("act");
    QTest::addColumn<QStringList>("raised");

    // Each accelerated row uses a knob no earlier row turned.
    QTest::newRow("VFO accelerated") << 0 << Act([](KnobControl& k) { k.setStepsVFO(3, 0, 30); })
                                     << QStringList{"vfo 3 0 150"};
    // The first event of a knob counts like one after a pause. 25 detents back give the multiplier
    // 3 and so -75, and the 30 detents of the row above give 5 and so 150.
    QTest::newRow("IF accelerated, channel B")
        << 0 << Act([](KnobControl& k) { k.setStepsIF(4, 1, -25); }) << QStringList{"if 4 1 -75"};
    // A VFO knob has the channels 0 and 1 only; an event for another one is dropped without a
    // signal.
    QTest::newRow("VFO, channel 2") << 0 << Act([](KnobControl& k) { k.setStepsVFO(5, 2, 3); }) << QStringList{};
    QTest::newRow("VFO of transceiver 10") << 0 << Act([](KnobControl& k) { k.setStepsVFO(10, 0, 3); })
                                           << QStringList{};
    // With a fixed step the other signal, vfo2, is raised and carries the bare detents: 7, not 70.
    // A listener has to take the step into account itself.
    QTest::newRow("VFO with step 10") << 2 << Act([](KnobControl& k) { k.setStepsVFO(0, 1, 7); })
                                      << QStringList{"vfo2 0 1 7"};
    QTest::newRow("IF with step 100, transceiver 9")
        << 4 << Act([](KnobControl& k) { k.setStepsIF(9, 0, -3); }) << QStringList{"if2 9 0 -3"};
    // The knobs serve transceivers 0..9 only, with any step id.
    QTest::newRow("IF with step 100, transceiver 12")
        << 4 << Act([](KnobControl& k) { k.setStepsIF(12, 0, -3); }) << QStringList{};
    // Shift and width are multiplied by 10 whatever the step id, so 3 detents become 30 and -2
    // become -20.
    QTest::newRow("filter shift in tens of Hz") << 0 << Act([](KnobControl& k) { k.setStepsSHIFT(0, 3); })
                                                << QStringList{"shift 0 30"};
    QTest::newRow("filter width") << 0 << Act([](KnobControl& k) { k.setStepsWIDTH(1, -2); })
                                  << QStringList{"width 1 -20"};
    // Level knobs pass their detents on unchanged. The step id of 3, which stands for 50, is
    // chosen to show that it has no influence on them.
    QTest::newRow("levels") << 3
                            << Act([](KnobControl& k) {
                                   k.setStepsSQL(1, -4);
                                   k.setStepsRF(0, 2);
                                   k.setStepsPower(-1);
                                   k.setStepsMic(5);
                                   k.setStepsCW(-2);
                               })
                            << QStringList{"sql 1 -4", "rf 0 2", "power -1", "mic 5", "cw -2"};
    QTest::newRow("monitor and volume") << 0
                                        << Act([](KnobControl& k) {
                                               k.setStepsMON(-3);
                                               k.setStepsAF(1, 4);
                                           })
                                        << QStringList{"mon -3", "af 1 4"};
    // The shutdown goes through the key hub, so the knob argument is left unused. It is in this
    // table because the log listens to both hubs.
    QTest::newRow("closing") << 0 << Act([](KnobControl&) { KeyControl::instance()->setShutDown(); })
                             << QStringList{"shut down"};
}

void TstKeySync::knobSignals()
{
    using Act = std::function<void(KnobControl&)>;
    QFETCH(int, stepId);
    QFETCH(Act, act);
    QFETCH(QStringList, raised);
    KnobControl* knob = KnobControl::instance();
    // Set before the log exists. The knob is put back to the adaptive step after the comparison.
    knob->setCurrentStepId(stepId);
    HubLog log;
    act(*knob);
    QCOMPARE(log.lines.join(" | "), raised.join(" | "));
    knob->setCurrentStepId(0);
}

// Creates a QCoreApplication without a display, which is enough for the sent events, the timers
// and the waits used here.
QTEST_GUILESS_MAIN(TstKeySync)
#include "tst_key_sync.moc"
