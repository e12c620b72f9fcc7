// The shared key, knob, microphone and CW holders and the synchronisation
// controller's mode mapping and hold-off.

#include "CwSync.h"
#include "KeyControl.h"
#include "KnobControl.h"
#include "MicSync.h"
#include "SyncControl.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(std::function<void(SDR::CwParam&)>)

namespace {

using Edit = std::function<void(SDR::CwParam&)>;

// Lets the send passes of the synchronisation controller run, which drop
// every send flag while no link exists.
void runSendPasses()
{
    QTest::qWait(3 * SyncControl::SendPeriodMs);
}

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

} // namespace

class TstKeySync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<SDR::CwParam>(); }
    void cwSyncAnnouncesDifferencesOnly_data();
    void cwSyncAnnouncesDifferencesOnly();
    void micSyncSelection();
    void micSyncInitKeepsValues();
    void keyControlRitXit_data();
    void keyControlRitXit();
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
};

void TstKeySync::cwSyncAnnouncesDifferencesOnly_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("announced");

    QTest::newRow("identical") << Edit([](SDR::CwParam&) {}) << false;
    QTest::newRow("only the uncompared byte") << Edit([](SDR::CwParam& p) { p.keyerEnable = 1; }) << false;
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
    sync->setCwParam(SDR::CwParam{});
    QSignalSpy spy(sync, &CwSync::cwParamChanged);

    SDR::CwParam p;
    edit(p);
    sync->setCwParam(p);
    sync->setCwParam(p); // the echo stops here

    QCOMPARE(spy.count(), announced ? 1 : 0);
    const SDR::CwParam held = sync->cwParam();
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
    mic->setValue(2, 40);

    QStringList order;
    auto c1 = connect(mic, &MicSync::currentIndexChanged, this, [&](unsigned i) { order << QString("current %1").arg(i); });
    auto c2 = connect(mic, &MicSync::valueChanged, this,
                      [&](unsigned m, int v) { order << QString("value %1 %2").arg(m).arg(v); });

    mic->setCurrent(0); // already current
    mic->setCurrent(2);
    mic->setValue(2, 40); // unchanged
    mic->setValue(3, 10); // beyond the count
    QCOMPARE(order, (QStringList{"current 2", "value 2 40"}));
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

    mic->init(2);
    QCOMPARE(current.count(), 0);
    QCOMPARE(mic->current(), 0u);
    QCOMPARE(mic->value(0), 5);
    QCOMPARE(mic->value(1), 7);
    mic->setValue(2, 9);
    QCOMPARE(mic->value(2), 0);
}

void TstKeySync::keyControlRitXit_data()
{
    QTest::addColumn<uint>("trx");
    QTest::addColumn<bool>("kept");

    QTest::newRow("transceiver 0") << 0u << true;
    QTest::newRow("transceiver 1") << 1u << true;
    QTest::newRow("transceiver 2") << 2u << false;
    QTest::newRow("transceiver 5") << 5u << false;
}

void TstKeySync::keyControlRitXit()
{
    QFETCH(uint, trx);
    QFETCH(bool, kept);

    KeyControl* keys = KeyControl::instance();
    keys->setRit(0, false);
    keys->setRit(1, false);
    keys->setXit(0, false);
    keys->setXit(1, false);
    QSignalSpy rit(keys, &KeyControl::ritChanged);
    QSignalSpy xit(keys, &KeyControl::xitChanged);

    keys->setRit(trx, true);
    keys->setRit(trx, true);
    QCOMPARE(rit.count(), kept ? 1 : 0);
    QCOMPARE(xit.count(), 0);
    QCOMPARE(keys->rit(trx), kept);
    QVERIFY(!keys->xit(trx));

    keys->setXit(trx, true);
    QCOMPARE(xit.count(), kept ? 1 : 0);
    QCOMPARE(keys->xit(trx), kept);
    if (kept)
        QVERIFY(!keys->rit(1 - trx)); // the other transceiver keeps its own flag
}

void TstKeySync::knobStepCycle()
{
    KnobControl* knob = KnobControl::instance();
    knob->setCurrentStepId(2);
    QSignalSpy spy(knob, &KnobControl::stepChanged);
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
    QCOMPARE(spy.count(), 0);
}

void TstKeySync::syncModeMapping_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");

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
    sync->setModulation(1, (mode + 1) % 11); // start from another mode
    runSendPasses();
    QCOMPARE(int(sync->record(1).marker), 0);

    sync->setModulation(1, mode);
    const eSyncDatagram r = sync->record(1);
    QCOMPARE(int(r.modulation), code);
    QVERIFY(r.marker != 0); // flagged for the next send pass
    QCOMPARE(int(sync->record(0).modulation), 0);
}

void TstKeySync::syncModeOutsideTableIgnored_data()
{
    QTest::addColumn<quint32>("receiver");
    QTest::addColumn<int>("mode");

    QTest::newRow("mode -1") << 0u << -1;
    QTest::newRow("mode 11") << 0u << 11;
    QTest::newRow("receiver beyond the count") << 2u << 4;
}

void TstKeySync::syncModeOutsideTableIgnored()
{
    QFETCH(quint32, receiver);
    QFETCH(int, mode);

    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(2);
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
    QCOMPARE(int(sync->record(0).modulation), 0);
    QCOMPARE(int(sync->record(1).modulation), 5);

    QTest::qWait(SyncControl::HoldOffMs + 30);
    sync->setModulation(1, 4);
    QCOMPARE(int(sync->record(1).modulation), 4);
}

void TstKeySync::syncStateForUnknownReceiverStartsNoHoldOff()
{
    SyncControl* sync = SyncControl::instance();
    sync->setReceivers(1);
    QSignalSpy spy(sync, &SyncControl::changedModulation);

    sync->stateChanged(receivedState(1, 5));
    QCOMPARE(spy.count(), 0);
    sync->setModulation(0, 4);
    QCOMPARE(int(sync->record(0).modulation), 4);
}

QTEST_GUILESS_MAIN(TstKeySync)
#include "tst_key_sync.moc"
