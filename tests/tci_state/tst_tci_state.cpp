// The shared transceiver state: VFO tuning with the IF window, channel B,
// the hold-off, limits, transmit switching, preamplifier and panel switches.

#include "IqServer.h"
#include "TciManager.h"
#include "TciTrxState.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

using Kestrova::TciTrxState;

namespace {

// Waits until a fresh instance's hold-off is over.
void waitHoldOff()
{
    QTest::qWait(static_cast<int>(TciTrxState::HoldOffMs) + 20);
}

// A state past its start-up hold-off, with the given sample rate and DDS.
std::unique_ptr<TciTrxState> tunedState(double sampleRate, double dds)
{
    auto state = std::make_unique<TciTrxState>(false);
    state->setSampleRate(sampleRate);
    state->setDdsFreq(0, dds);
    waitHoldOff();
    return state;
}

} // namespace

class TstTciState : public QObject
{
    Q_OBJECT

private slots:
    void channelAKeepsIfWindow_data();
    void channelAKeepsIfWindow();
    void zeroSampleRateRecentres();
    void channelBMovesOnlyItsIf();
    void channelBIgnoresUnchangedIf();
    void startUpHoldOff();
    void holdOffAfterAnnouncement();
    void unchangedAnnouncementKeepsNoHoldOff();
    void vfoLimits_data();
    void vfoLimits();
    void vfoLimitsSignal();
    void indicesOutOfRange();
    void transmitRefusedInWideModes_data();
    void transmitRefusedInWideModes();
    void switchingOffResetsIqServerFirst();
    void switchingOffWhenOffLeavesIqServer();
    void preampChangeOnly();
    void panelSwitches_data();
    void panelSwitches();
    void transceiverCount();
    void sampleRateRelativeCompare();
    void managerOwnsOneSharedState();
};

void TstTciState::channelAKeepsIfWindow_data()
{
    QTest::addColumn<qlonglong>("requested");
    QTest::addColumn<qlonglong>("dds");
    QTest::addColumn<qlonglong>("ifHz");
    QTest::addColumn<QStringList>("signalOrder");

    // Sample rate 192000: window 76800 Hz, re-centre beyond 460800 Hz; DDS 7000000.
    QTest::newRow("inside window") << 7050000LL << 7000000LL << 50000LL
                                   << QStringList{"if 0 0 50000", "vfo 0 0 7050000"};
    QTest::newRow("window edge") << 7076800LL << 7000000LL << 76800LL
                                 << QStringList{"if 0 0 76800", "vfo 0 0 7076800"};
    QTest::newRow("beyond, up") << 7100000LL << 7023200LL << 76800LL
                                << QStringList{"dds 0 7023200", "if 0 0 76800", "vfo 0 0 7100000"};
    QTest::newRow("beyond, down") << 6900000LL << 6976800LL << -76800LL
                                  << QStringList{"dds 0 6976800", "if 0 0 -76800", "vfo 0 0 6900000"};
    QTest::newRow("last move before re-centre") << 7460800LL << 7384000LL << 76800LL
                                                << QStringList{"dds 0 7384000", "if 0 0 76800", "vfo 0 0 7460800"};
    QTest::newRow("re-centre") << 7460801LL << 7460801LL << 0LL
                               << QStringList{"dds 0 7460801", "vfo 0 0 7460801"};
    QTest::newRow("band jump") << 14200000LL << 14200000LL << 0LL
                               << QStringList{"dds 0 14200000", "vfo 0 0 14200000"};
}

void TstTciState::channelAKeepsIfWindow()
{
    QFETCH(qlonglong, requested);
    QFETCH(qlonglong, dds);
    QFETCH(qlonglong, ifHz);
    QFETCH(QStringList, signalOrder);

    auto state = tunedState(192000.0, 7000000.0);
    QStringList log;
    connect(state.get(), &TciTrxState::ddsFreqChanged, this,
            [&log](uint trx, double v) { log << QString("dds %1 %2").arg(trx).arg(qint64(v)); });
    connect(state.get(), &TciTrxState::ifFreqChanged, this,
            [&log](uint trx, uint ch, double v) { log << QString("if %1 %2 %3").arg(trx).arg(ch).arg(qint64(v)); });
    connect(state.get(), &TciTrxState::vfoChanged, this,
            [&log](uint trx, uint ch, qlonglong hz) { log << QString("vfo %1 %2 %3").arg(trx).arg(ch).arg(hz); });

    state->setVfo(0, 0, requested);

    QCOMPARE(log, signalOrder);
    QCOMPARE(qlonglong(state->ddsFreq(0)), dds);
    QCOMPARE(qlonglong(state->ifFreq(0, 0)), ifHz);
    QCOMPARE(state->vfo(0, 0), requested);
    QCOMPARE(state->vfo(0, 0), dds + ifHz);
}

void TstTciState::zeroSampleRateRecentres()
{
    auto state = tunedState(0.0, 7000000.0);
    state->setVfo(0, 0, 7000100);
    QCOMPARE(state->ddsFreq(0), 7000100.0);
    QCOMPARE(state->ifFreq(0, 0), 0.0);
}

void TstTciState::channelBMovesOnlyItsIf()
{
    auto state = tunedState(192000.0, 7000000.0);
    QSignalSpy dds(state.get(), &TciTrxState::ddsFreqChanged);
    QSignalSpy vfo(state.get(), &TciTrxState::vfoChanged);

    // Far outside channel A's window: channel B has no IF limit.
    state->setVfo(0, 1, 7900000);

    QCOMPARE(dds.count(), 0);
    QCOMPARE(state->ddsFreq(0), 7000000.0);
    QCOMPARE(state->ifFreq(0, 1), 900000.0);
    QCOMPARE(state->vfo(0, 1), 7900000LL);
    QCOMPARE(vfo.count(), 1);
    QCOMPARE(vfo.at(0).at(1).toUInt(), 1u);
    QCOMPARE(vfo.at(0).at(2).toLongLong(), 7900000LL);
    QCOMPARE(state->vfo(0, 0), 0LL); // channel A untouched
}

void TstTciState::channelBIgnoresUnchangedIf()
{
    auto state = tunedState(192000.0, 7000000.0);
    state->setVfo(0, 1, 7010000);
    // The DDS moves under channel B; its stored VFO is now stale.
    state->setDdsFreq(0, 7005000.0);
    QSignalSpy vfo(state.get(), &TciTrxState::vfoChanged);

    state->setVfo(0, 1, 7015000); // would give the IF it already has

    QCOMPARE(vfo.count(), 0);
    QCOMPARE(state->vfo(0, 1), 7010000LL);
    QCOMPARE(state->ifFreq(0, 1), 10000.0);
}

void TstTciState::startUpHoldOff()
{
    TciTrxState state(false);
    QSignalSpy vfo(&state, &TciTrxState::vfoChanged);
    state.setVfo(0, 0, 1810000);
    state.setVfo(0, 1, 1810000);
    QCOMPARE(vfo.count(), 0);

    waitHoldOff();
    state.setVfo(0, 0, 1810000);
    QCOMPARE(vfo.count(), 1);
    QCOMPARE(state.vfo(0, 0), 1810000LL);
}

void TstTciState::holdOffAfterAnnouncement()
{
    auto state = tunedState(192000.0, 7000000.0);
    state->setIfFreq(0, 0, 1000.0);
    QSignalSpy vfo(state.get(), &TciTrxState::vfoChanged);

    state->emitVfo(0, 0);
    QCOMPARE(vfo.count(), 1);
    QCOMPARE(vfo.at(0).at(2).toLongLong(), 7001000LL);

    state->setVfo(0, 0, 7002000); // within 100 ms of the announcement
    state->setVfo(0, 1, 7003000); // the other channel has its own hold-off
    QCOMPARE(state->vfo(0, 0), 7001000LL);
    QCOMPARE(state->vfo(0, 1), 7003000LL);

    waitHoldOff();
    state->setVfo(0, 0, 7002000);
    QCOMPARE(state->vfo(0, 0), 7002000LL);
}

void TstTciState::unchangedAnnouncementKeepsNoHoldOff()
{
    auto state = tunedState(192000.0, 7000000.0);
    state->emitVfo(0, 0);
    waitHoldOff();

    QSignalSpy vfo(state.get(), &TciTrxState::vfoChanged);
    state->emitVfo(0, 0); // same VFO: no announcement, no new hold-off
    QCOMPARE(vfo.count(), 0);
    state->setVfo(0, 0, 7001000);
    QCOMPARE(state->vfo(0, 0), 7001000LL);
}

void TstTciState::vfoLimits_data()
{
    QTest::addColumn<qlonglong>("low");
    QTest::addColumn<qlonglong>("high");
    QTest::addColumn<qlonglong>("requested");
    QTest::addColumn<qlonglong>("stored");

    QTest::newRow("default limits, above") << 0LL << 30000000LL << 40000000LL << 30000000LL;
    QTest::newRow("below lowest") << 1000000LL << 30000000LL << 500000LL << 1000000LL;
    QTest::newRow("negative request") << 0LL << 30000000LL << -5LL << 0LL;
    QTest::newRow("within") << 1000000LL << 30000000LL << 1900000LL << 1900000LL;
    QTest::newRow("crossed limits: lowest wins") << 5000000LL << 2000000LL << 3000000LL << 5000000LL;
}

void TstTciState::vfoLimits()
{
    QFETCH(qlonglong, low);
    QFETCH(qlonglong, high);
    QFETCH(qlonglong, requested);
    QFETCH(qlonglong, stored);

    auto state = tunedState(192000.0, 1800000.0);
    state->setVfoLimits(low, high);
    state->setVfo(0, 0, requested);
    QCOMPARE(state->vfo(0, 0), stored);
}

void TstTciState::vfoLimitsSignal()
{
    TciTrxState state(false);
    QSignalSpy spy(&state, &TciTrxState::vfoLimitsChanged);
    state.setVfoLimits(0, 30000000); // the held pair
    QCOMPARE(spy.count(), 0);
    state.setVfoLimits(100000, 30000000);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toULongLong(), 100000ULL);
    QCOMPARE(spy.at(0).at(1).toULongLong(), 30000000ULL);
    QCOMPARE(state.vfoMin(), 100000LL);
}

void TstTciState::indicesOutOfRange()
{
    auto state = tunedState(192000.0, 7000000.0);
    QSignalSpy vfo(state.get(), &TciTrxState::vfoChanged);
    state->setVfo(0, 2, 7010000); // only channels A and B have a VFO
    state->setVfo(1, 0, 7010000); // one transceiver
    QCOMPARE(vfo.count(), 0);
    QCOMPARE(state->vfo(0, 2), 0LL);
    QCOMPARE(state->vfo(1, 0), 0LL);
    QVERIFY(!state->trx(1));
    QVERIFY(!state->setTrx(1, true));
}

void TstTciState::transmitRefusedInWideModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("switches");

    QTest::newRow("wfm") << "wfm" << false;
    QTest::newRow("DRM upper case") << "DRM" << false;
    QTest::newRow("usb") << "usb" << true;
    QTest::newRow("cw") << "CW" << true;
    QTest::newRow("unknown name keeps am") << "fm" << true;
}

void TstTciState::transmitRefusedInWideModes()
{
    QFETCH(QString, mode);
    QFETCH(bool, switches);

    TciTrxState state(false);
    state.setModulation(0, mode);
    QSignalSpy spy(&state, &TciTrxState::trxChanged);

    QCOMPARE(state.setTrx(0, true), switches);
    QCOMPARE(state.trx(0), switches);
    QCOMPARE(spy.count(), switches ? 1 : 0);
    QVERIFY(!state.setTrx(0, switches)); // unchanged: no second switch
    QCOMPARE(spy.count(), switches ? 1 : 0);
}

void TstTciState::switchingOffResetsIqServerFirst()
{
    IqServer* iq = IqServer::instance();
    TciTrxState state(false);
    QVERIFY(state.setTrx(0, true));
    iq->setTxInput(IqServerAbstract::TxInputVac);
    iq->setTciTrx(true);

    int inputAtSignal = -1;
    bool tciAtSignal = true;
    connect(&state, &TciTrxState::trxChanged, this, [&](uint, bool) {
        inputAtSignal = int(iq->txInput());
        tciAtSignal = iq->tciTrx();
    });

    QVERIFY(state.setTrx(0, false));
    QCOMPARE(inputAtSignal, int(IqServerAbstract::TxInputDefault));
    QCOMPARE(tciAtSignal, false);
    QVERIFY(!state.trx(0));
}

void TstTciState::switchingOffWhenOffLeavesIqServer()
{
    IqServer* iq = IqServer::instance();
    TciTrxState state(false);
    iq->setTxInput(IqServerAbstract::TxInputMic);
    iq->setTciTrx(true);

    QVERIFY(!state.setTrx(0, false));
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputMic);
    QVERIFY(iq->tciTrx());

    // Switching on never touches the IQ server either.
    QVERIFY(state.setTrx(0, true));
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputMic);
    iq->setTxInput(IqServerAbstract::TxInputDefault);
    iq->setTciTrx(false);
}

void TstTciState::preampChangeOnly()
{
    TciTrxState state(false);
    QSignalSpy spy(&state, &TciTrxState::preampChanged);
    state.setPreamp(0); // the held value
    QCOMPARE(spy.count(), 0);
    state.setPreamp(2);
    state.setPreamp(2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    state.setPreamp(-20); // no range check
    QCOMPARE(state.preamp(), -20);
    QCOMPARE(spy.count(), 2);
}

void TstTciState::panelSwitches_data()
{
    QTest::addColumn<uint>("panel");
    QTest::addColumn<bool>("kept");

    QTest::newRow("first panel") << 0u << true;
    QTest::newRow("last panel") << 19u << true;
    QTest::newRow("one beyond") << 20u << false;
    QTest::newRow("far beyond") << 1000u << false;
}

void TstTciState::panelSwitches()
{
    QFETCH(uint, panel);
    QFETCH(bool, kept);

    TciTrxState state(false);
    QSignalSpy rx(&state, &TciTrxState::pultexSwitchRxChanged);
    QSignalSpy channel(&state, &TciTrxState::pultexSwitchChannelChanged);

    state.setPultexSwitchRx(panel, 1);
    state.setPultexSwitchRx(panel, 1);
    state.setPultexSwitchChannel(panel, 1);
    state.setPultexSwitchChannel(panel, 1);
    state.setPultexSwitchRx(panel, 0); // back to the initial value: a change too

    QCOMPARE(rx.count(), kept ? 2 : 0);
    QCOMPARE(channel.count(), kept ? 1 : 0);
    QCOMPARE(state.pultexSwitchRx(panel), 0u);
    QCOMPARE(state.pultexSwitchChannel(panel), kept ? 1u : 0u);
    if (kept) {
        QCOMPARE(rx.at(0).at(0).toUInt(), panel);
        QCOMPARE(rx.at(0).at(1).toUInt(), 1u);
        QCOMPARE(channel.at(0).at(1).toUInt(), 1u);
    }
}

void TstTciState::transceiverCount()
{
    TciTrxState state(false);
    QSignalSpy spy(&state, &TciTrxState::trxCountChanged);
    state.setTrxCount(0); // taken as 1, the held count
    QCOMPARE(state.trxCount(), 1u);
    QCOMPARE(spy.count(), 0);

    state.setTrxCount(2);
    QCOMPARE(spy.count(), 1);
    state.setModulation(1, "wfm");
    QCOMPARE(state.modulation(1), QString("wfm"));
    QVERIFY(!state.setTrx(1, true));
    QVERIFY(state.setTrx(0, true));
}

void TstTciState::sampleRateRelativeCompare()
{
    TciTrxState state(false);
    QSignalSpy spy(&state, &TciTrxState::sampleRateChanged);
    state.setSampleRate(48000.0 * (1.0 + 1e-13));
    QCOMPARE(spy.count(), 0);
    state.setSampleRate(192000.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(state.sampleRate(), 192000.0);
}

void TstTciState::managerOwnsOneSharedState()
{
    TciTrxState& shared = TciManager::instance().trxState();
    QCOMPARE(&TciManager::instance().trxState(), &shared);
    // The shared state is a live one: a preamp set here is seen by every holder.
    shared.setPreamp(3);
    QCOMPARE(TciManager::instance().trxState().preamp(), 3);
}

QTEST_GUILESS_MAIN(TstTciState)
#include "tst_tci_state.moc"
