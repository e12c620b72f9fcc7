// The shared transceiver state: a fresh instance, the counts, the clamps of
// the setters, VFO tuning with the IF window, channel B, the hold-off and
// limits, transmit switching with the IQ server's transmit source, start and
// stop, preamplifier and panel switches, the fixed tables at and beyond
// their edges, and both threads at once.

#include "CwStateMachine.h"
#include "IqServer.h"
#include "TciManager.h"
#include "TciTrxState.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using Kestrova::TciTrxState;

using StateOp = std::function<void(TciTrxState&)>;
using StateRead = std::function<QString(TciTrxState&)>;
// Registering the two function types lets QVariant hold them, so addColumn and QFETCH can carry
// lambdas as test data. Without this the tables of setters and getters below would not compile.
Q_DECLARE_METATYPE(StateOp)
Q_DECLARE_METATYPE(StateRead)

namespace {

// Spies on every signal of an object; tells which ones fired.
class AllSignals
{
public:
    // Only emissions after construction count. Tests therefore build this once their set-up is
    // done, or right after the state if the set-up itself has to be silent.
    explicit AllSignals(QObject* object)
    {
        const QMetaObject* meta = object->metaObject();
        // Starting past QObject's own methods leaves out destroyed and objectNameChanged, while
        // signals of any class between QObject and the object's class are still included.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // The leading "2" is the code that the SIGNAL() macro puts before a signature. The
            // string constructor of QSignalSpy expects it and would not attach without it.
            const QByteArray signature = "2" + method.methodSignature();
            // A spy is a QObject and can't be copied or moved, so the vector holds pointers. Its
            // name is appended in the same pass, which keeps both lists on the same index.
            m_spies.push_back(std::make_unique<QSignalSpy>(object, signature.constData()));
            m_names.append(QString::fromLatin1(method.name()));
        }
    }

    // Names of the signals that fired, once per emission, in spy order.
    QStringList fired() const
    {
        // Spy order is the order in which the signals are declared, not the order of emission. A
        // test that cares about the order between different signals has to log them itself, as
        // channelAKeepsIfWindow does.
        QStringList names;
        for (size_t i = 0; i < m_spies.size(); ++i) {
            for (int n = 0; n < m_spies[i]->count(); ++n)
                names << m_names.at(int(i));
        }
        return names;
    }

    int count() const { return fired().size(); }

private:
    // Runs parallel to m_names: entry i of one belongs to entry i of the other, and fired() relies
    // on that.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
    QStringList m_names;
};

// Tries of a hold-off scenario; one whose timed part stalls past the 100 ms
// window on a loaded machine proves nothing and is run again.
constexpr int kAttempts = 20;

// Waits until a fresh instance's hold-off is over.
void waitHoldOff()
{
    // qWait keeps the event loop running while it waits. The extra 20 ms keep a wait that ends
    // right at the limit from still falling inside the hold-off.
    QTest::qWait(static_cast<int>(TciTrxState::HoldOffMs) + 20);
}

// A state past its start-up hold-off, with the given sample rate and DDS.
std::unique_ptr<TciTrxState> tunedState(double sampleRate, double dds)
{
    // The argument false builds the state without a CW state machine, so cwStateMachine() is null.
    // Tests that key macros pass true instead.
    auto state = std::make_unique<TciTrxState>(false);
    state->setSampleRate(sampleRate);
    state->setDdsFreq(0, dds);
    // The wait is needed because a new state drops tuning requests for its first HoldOffMs.
    // Without it the first setVfo of a test would have no effect.
    waitHoldOff();
    return state;
}

} // namespace

// Nearly every test builds its own state, but the IQ server and the manager are single objects for
// the whole process. A test that changes the IQ server has to end with the default transmit input
// and the TCI flag off, or it disturbs the tests after it.
class TstTciState : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order they are declared, so this one has to stay first: it
    // checks values of the IQ server that later tests change.
    void freshIqServer();
    void freshInstance();
    void absentEntrySetToDefault_data();
    void absentEntrySetToDefault();
    void counts();
    void countLimitedToTables_data();
    void countLimitedToTables();
    void clamps_data();
    void clamps();
    void instanceWideValues();
    void channelAKeepsIfWindow_data();
    void channelAKeepsIfWindow();
    void zeroSampleRateRecentres();
    void channelBMovesOnlyItsIf();
    void channelBIgnoresUnchangedIf();
    void tuningKeepsIf_data();
    void tuningKeepsIf();
    void tuningKeepsIfHoldOff();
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
    void startClearsTciFlag_data();
    void startClearsTciFlag();
    void currentTransmitter_data();
    void currentTransmitter();
    void tuneReportsStore();
    void reportsFollowTheRadio_data();
    void reportsFollowTheRadio();
    void preampChangeOnly();
    void panelSwitches_data();
    void panelSwitches();
    void sampleRateRelativeCompare();
    void managerOwnsOneSharedState();
    void tablesOutOfRange();
    void bothThreads();
};

// Reads each value before anything is set. Most getters fall back to a default when a transceiver
// has no entry, so this also pins down those fallbacks.
void TstTciState::freshInstance()
{
    TciTrxState state(false);
    QCOMPARE(state.trxCount(), 1u);
    QCOMPARE(state.channelsCount(), 2u);
    QCOMPARE(state.ddsFreq(0), 1800000.0);
    QCOMPARE(state.ifFreq(0, 0), 0.0);
    QCOMPARE(state.modulation(0), QString("am"));
    QCOMPARE(state.modulation(1), QString("am")); // beyond the count
    QCOMPARE(state.sqlLevel(0), -100);
    QVERIFY(state.channelEnable(0, 0));
    QVERIFY(!state.channelEnable(0, 1));
    QVERIFY(state.rxEnable(0));
    QVERIFY(!state.txEnable(0));
    QVERIFY(!state.trx(0));
    QVERIFY(!state.isStart());
    QCOMPARE(state.preamp(), 0);
    QCOMPARE(state.smeter(0, 0), TciTrxState::SmeterFloor);
    // The S-meter table has a fixed 32 rows regardless of the transceiver count, so its last cell
    // can be read even with one transceiver.
    QCOMPARE(state.smeter(31, 1), TciTrxState::SmeterFloor);
    QCOMPARE(state.cwMakrosSpeed(), 30u);
    QCOMPARE(state.cwMakrosDelay(), 50u);
    QCOMPARE(state.device(), QString());
    QCOMPARE(state.getTxSwr(), 1.0f);
    // -1 stands for no transceiver transmitting, since 0 is a valid index.
    QCOMPARE(state.currentTx(), -1);
    QCOMPARE(state.cwMakros().size(), 1);
    QVERIFY(!state.cwStateMachine());

    // A second transceiver has no DDS entry yet.
    state.setTrxCount(2);
    // Only transceiver 0 starts with a DDS of 1800000. Raising the count adds no entry for the new
    // one, so it reads 0.
    QCOMPARE(state.ddsFreq(1), 0.0);
    QCOMPARE(state.modulation(1), QString("am"));
    QCOMPARE(state.sqlLevel(1), -100);
    QVERIFY(!state.rxEnable(1));
}

// Each row is a call that must leave the state as it was: the value equals the default, is limited
// to the default, or is refused. If a getter's default changes, its row here has to change too.
void TstTciState::absentEntrySetToDefault_data()
{
    QTest::addColumn<StateOp>("op");

    QTest::newRow("squelch level -100") << StateOp([](TciTrxState& s) { s.setSqlLevel(0, -100); });
    // Names are compared in lower case, so "AM" equals the default "am".
    QTest::newRow("modulation AM") << StateOp([](TciTrxState& s) { s.setModulation(0, "AM"); });
    QTest::newRow("transmit enable off") << StateOp([](TciTrxState& s) { s.setTxEnable(0, false); });
    QTest::newRow("tune off") << StateOp([](TciTrxState& s) { s.setTune(0, false); });
    QTest::newRow("RIT offset 0") << StateOp([](TciTrxState& s) { s.setRitOffset(0, 0); });
    QTest::newRow("XIT offset 0") << StateOp([](TciTrxState& s) { s.setXitOffset(0, 0); });
    QTest::newRow("CTCSS mode -1 is 0") << StateOp([](TciTrxState& s) { s.setCtcssMode(0, -1); });
    QTest::newRow("CTCSS tone 0") << StateOp([](TciTrxState& s) { s.setCtcssRxTone(0, 0); });
    // A receiver without a filter entry counts as 0/0 in the comparison, so setting that pair is
    // no change.
    QTest::newRow("filter 0/0") << StateOp([](TciTrxState& s) { s.setRxFilter(0, 0, 0); });
    QTest::newRow("RX mute off") << StateOp([](TciTrxState& s) { s.setRxMute(0, false); });
    QTest::newRow("IQ stream off") << StateOp([](TciTrxState& s) { s.setIqStart(0, false); });
    QTest::newRow("channel B off") << StateOp([](TciTrxState& s) { s.setChannelEnable(0, 1, false); });
    // Channel A is on by default and stays on: an accepted switch-off would show up as a signal.
    QTest::newRow("channel A off is refused") << StateOp([](TciTrxState& s) { s.setChannelEnable(0, 0, false); });
    QTest::newRow("receiver 0 off is refused") << StateOp([](TciTrxState& s) { s.setRxEnable(0, false); });
    // 1800000.7 has the same whole hertz as the initial 1800000, so it is not taken as a change.
    QTest::newRow("DDS within the same hertz") << StateOp([](TciTrxState& s) { s.setDdsFreq(0, 1800000.7); });
    // The negative value is ignored, not limited to 0: going from 1800000 to 0 would be a change
    // and would signal.
    QTest::newRow("negative DDS") << StateOp([](TciTrxState& s) { s.setDdsFreq(0, -1.0); });
    // IF values exist for channels 0 and 1 only. The enable switch differs, as it accepts channel
    // 5 in the clamps table.
    QTest::newRow("IF of a third channel") << StateOp([](TciTrxState& s) { s.setIfFreq(0, 2, 100.0); });
    QTest::newRow("RX volume 0") << StateOp([](TciTrxState& s) { s.setRxVolume(0, 0, 0); });
    QTest::newRow("volume 5 is 0") << StateOp([](TciTrxState& s) { s.setVolume(5); });
    QTest::newRow("drive -3 is 0") << StateOp([](TciTrxState& s) { s.setDrive(-3); });
    QTest::newRow("preamp 0") << StateOp([](TciTrxState& s) { s.setPreamp(0); });
    QTest::newRow("held transceiver count") << StateOp([](TciTrxState& s) { s.setTrxCount(0); });
    QTest::newRow("held VFO limits") << StateOp([](TciTrxState& s) { s.setVfoLimits(0, 30000000); });
    QTest::newRow("stop before start") << StateOp([](TciTrxState& s) { s.stop(); });
    QTest::newRow("IQ rate 48000") << StateOp([](TciTrxState& s) { s.setIqOutSampleRate(48000); });
    QTest::newRow("focus off") << StateOp([](TciTrxState& s) { s.setAppFocus(false); });
}

void TstTciState::absentEntrySetToDefault()
{
    QFETCH(StateOp, op);

    TciTrxState state(false);
    AllSignals all(&state);
    op(state);
    // The second call catches a setter that quietly creates an entry the first time and then sees
    // a difference the next time.
    op(state);
    QCOMPARE(all.fired(), QStringList());
}

void TstTciState::counts()
{
    TciTrxState state(false);
    AllSignals all(&state);
    QSignalSpy spy(&state, &TciTrxState::trxCountChanged);

    state.setTrxCount(0); // taken as 1, the held count
    QCOMPARE(state.trxCount(), 1u);
    QCOMPARE(spy.count(), 0);

    // Both meters are raised before the count changes, so that the floor values read further down
    // prove the change reset them, including that of transceiver 0, which existed already.
    state.setSmeter(0, 0, -40.0f);
    state.setSmeter(1, 1, -50.0f);
    state.setTrxCount(2);
    QCOMPARE(state.trxCount(), 2u);
    // The spies have been attached since construction, so this also shows that setTrxCount(0) and
    // both setSmeter calls emitted nothing.
    QCOMPARE(all.fired(), QStringList{"trxCountChanged"});
    QCOMPARE(spy.at(0).at(0).toUInt(), 2u);

    const QVector<TciTrxState::CwMakros> makros = state.cwMakros();
    QCOMPARE(makros.size(), 2);
    QCOMPARE(makros.at(0).trx, 0u);
    QCOMPARE(makros.at(1).trx, 1u);
    QVERIFY(makros.at(0).text.isEmpty());
    QVERIFY(makros.at(1).text.isEmpty());

    // Channel A of a new transceiver reads as on without having been enabled; channel B reads as
    // off.
    QVERIFY(state.channelEnable(1, 0));
    QVERIFY(!state.channelEnable(1, 1));
    QCOMPARE(state.smeter(0, 0), TciTrxState::SmeterFloor);
    QCOMPARE(state.smeter(1, 1), TciTrxState::SmeterFloor);

    // The new transceiver works like the first.
    state.setModulation(1, "wfm");
    QCOMPARE(state.modulation(1), QString("wfm"));
    // Refused because transceiver 1 is now in wfm. Transceiver 0 is still in am and may transmit.
    QVERIFY(!state.setTrx(1, true));
    QVERIFY(state.setTrx(0, true));

    // The held count leaves the S-meters alone.
    state.setSmeter(0, 1, -70.0f);
    state.setTrxCount(2);
    QCOMPARE(state.smeter(0, 1), -70.0f);
    QCOMPARE(spy.count(), 1);

    // Entries of a transceiver beyond a smaller count come back with it.
    state.setTrxCount(1);
    // With the count at 1, index 1 reads the default although "wfm" is still stored. Raising the
    // count shows the stored mode again.
    QCOMPARE(state.modulation(1), QString("am"));
    QCOMPARE(state.cwMakros().size(), 1);
    state.setTrxCount(2);
    QCOMPARE(state.modulation(1), QString("wfm"));
    // Three changes in all: 1 to 2, 2 to 1 and 1 to 2. Neither the request for 0 nor the repeated
    // 2 adds to them.
    QCOMPARE(spy.count(), 3);

    // Two channels are the minimum: requests for 1 and 0 leave the count at 2, while 4 is taken as
    // it is.
    state.setChannelsCount(1);
    QCOMPARE(state.channelsCount(), 2u);
    state.setChannelsCount(0);
    QCOMPARE(state.channelsCount(), 2u);
    state.setChannelsCount(4);
    QCOMPARE(state.channelsCount(), 4u);
}

void TstTciState::countLimitedToTables_data()
{
    QTest::addColumn<uint>("requested");
    QTest::addColumn<uint>("count");

    QTest::newRow("8") << 8u << 8u;
    QTest::newRow("9") << 9u << 8u;
    QTest::newRow("50") << 50u << 8u;
    // The largest unsigned value would turn negative if it passed through a signed int, and would
    // then slip under an upper limit.
    QTest::newRow("largest") << 0xffffffffu << 8u;
}

void TstTciState::countLimitedToTables()
{
    QFETCH(uint, requested);
    QFETCH(uint, count);

    TciTrxState state(false);
    QSignalSpy spy(&state, &TciTrxState::trxCountChanged);
    state.setTrxCount(requested);
    QCOMPARE(state.trxCount(), count);
    // One signal, and it carries the limited count, not the requested one: a request for 50 is
    // announced as 8.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), count);
    QCOMPARE(state.cwMakros().size(), int(count));

    // Every transceiver of the count has its own hold-off timer.
    QTest::qWait(int(TciTrxState::HoldOffMs) + 20);
    // Channel B is used because it has no IF window, so the VFO is taken whatever DDS the
    // transceiver has. A missing or still running hold-off timer would drop the request, and the
    // value would not read back.
    for (uint trx = 0; trx < count; ++trx) {
        QVERIFY(state.channelEnable(trx, 0));
        state.setVfo(trx, 1, 1000000 + trx);
        QCOMPARE(state.vfo(trx, 1), qlonglong(1000000 + trx));
    }
    // The count itself is the first index past the end, where even channel A reads as off.
    QVERIFY(!state.channelEnable(count, 0));
}

// Each row pairs a setter with the getter that shows what was stored. The last column counts
// signals over two identical calls: 0 if the stored value equals the default, 1 for a normal
// change, 2 if the setter also signals on the repeat.
void TstTciState::clamps_data()
{
    QTest::addColumn<StateOp>("set");
    QTest::addColumn<StateRead>("read");
    QTest::addColumn<QString>("stored");
    // Emissions for the same call made twice.
    QTest::addColumn<int>("emitted");

    // The lambdas capture this helper by copy because they are called from clamps(), after this
    // function has returned.
    auto n = [](int v) { return QString::number(v); };
    QTest::newRow("volume 5") << StateOp([](TciTrxState& s) { s.setVolume(5); })
                              << StateRead([n](TciTrxState& s) { return n(s.volume()); }) << "0" << 0;
    // The range is -60 to 0. The first call stores -60 and signals, and the second is limited to
    // the same -60 and stays quiet.
    QTest::newRow("volume -100") << StateOp([](TciTrxState& s) { s.setVolume(-100); })
                                 << StateRead([n](TciTrxState& s) { return n(s.volume()); }) << "-60" << 1;
    QTest::newRow("drive 150") << StateOp([](TciTrxState& s) { s.setDrive(150); })
                               << StateRead([n](TciTrxState& s) { return n(s.drive()); }) << "100" << 1;
    QTest::newRow("tune drive 101") << StateOp([](TciTrxState& s) { s.setTuneDrive(101); })
                                    << StateRead([n](TciTrxState& s) { return n(s.tuneDrive()); }) << "100" << 1;
    QTest::newRow("squelch 10") << StateOp([](TciTrxState& s) { s.setSqlLevel(0, 10); })
                                << StateRead([n](TciTrxState& s) { return n(s.sqlLevel(0)); }) << "0" << 1;
    QTest::newRow("squelch -200") << StateOp([](TciTrxState& s) { s.setSqlLevel(0, -200); })
                                  << StateRead([n](TciTrxState& s) { return n(s.sqlLevel(0)); }) << "-140" << 1;
    // The lower limit is 10, not 0, although a level of 5 is above zero.
    QTest::newRow("CTCSS level 5") << StateOp([](TciTrxState& s) { s.setCtcssLevel(0, 5); })
                                   << StateRead([n](TciTrxState& s) { return n(s.ctcssLevel(0)); }) << "10" << 1;
    QTest::newRow("CTCSS level 120") << StateOp([](TciTrxState& s) { s.setCtcssLevel(0, 120); })
                                     << StateRead([n](TciTrxState& s) { return n(s.ctcssLevel(0)); }) << "100" << 1;
    QTest::newRow("CTCSS RX tone 50") << StateOp([](TciTrxState& s) { s.setCtcssRxTone(0, 50); })
                                      << StateRead([n](TciTrxState& s) { return n(s.ctcssRxTone(0)); }) << "41" << 1;
    QTest::newRow("CTCSS TX tone 50") << StateOp([](TciTrxState& s) { s.setCtcssTxTone(0, 50); })
                                      << StateRead([n](TciTrxState& s) { return n(s.ctcssTxTone(0)); }) << "41" << 1;
    QTest::newRow("CTCSS mode 7") << StateOp([](TciTrxState& s) { s.setCtcssMode(0, 7); })
                                  << StateRead([n](TciTrxState& s) { return n(s.ctcssMode(0)); }) << "2" << 1;
    // The repeat signals because the raw request is compared with the stored value: 60000 differs
    // from the held 50000 each time. The next row asks for exactly the limit, -50000, so its
    // repeat is seen as unchanged.
    QTest::newRow("XIT 60000, signalled again")
        << StateOp([](TciTrxState& s) { s.setXitOffset(0, 60000); })
        << StateRead([n](TciTrxState& s) { return n(s.xitOffset(0)); }) << "50000" << 2;
    QTest::newRow("XIT -50000") << StateOp([](TciTrxState& s) { s.setXitOffset(0, -50000); })
                                << StateRead([n](TciTrxState& s) { return n(s.xitOffset(0)); }) << "-50000" << 1;
    // Unlike XIT, the RIT offset has no limit here, so 60000 is stored in full.
    QTest::newRow("RIT 60000 kept") << StateOp([](TciTrxState& s) { s.setRitOffset(0, 60000); })
                                    << StateRead([n](TciTrxState& s) { return n(s.ritOffset(0)); }) << "60000" << 1;
    // The edges are stored as given, even with the low one above the high one; they are neither
    // swapped nor limited.
    QTest::newRow("filter 3000/100 kept")
        << StateOp([](TciTrxState& s) { s.setRxFilter(0, 3000, 100); })
        << StateRead([](TciTrxState& s) {
               int low = 0;
               int high = 0;
               return s.rxFilter(0, low, high) ? QString("%1/%2").arg(low).arg(high) : QString("none");
           })
        << "3000/100" << 1;
    QTest::newRow("RX volume 20") << StateOp([](TciTrxState& s) { s.setRxVolume(0, 0, 20); })
                                  << StateRead([n](TciTrxState& s) { return n(s.rxVolume(0, 0)); }) << "0" << 0;
    // Index 9/9 is the last cell of the 10 by 10 table. It is accepted with a single transceiver,
    // so the table size is the limit here and not the count.
    QTest::newRow("RX volume -70") << StateOp([](TciTrxState& s) { s.setRxVolume(9, 9, -70); })
                                   << StateRead([n](TciTrxState& s) { return n(s.rxVolume(9, 9)); }) << "-60" << 1;
    QTest::newRow("RX balance 50") << StateOp([](TciTrxState& s) { s.setRxBalance(0, 1, 50); })
                                   << StateRead([n](TciTrxState& s) { return n(s.rxBalance(0, 1)); }) << "40" << 1;
    QTest::newRow("RX balance -50") << StateOp([](TciTrxState& s) { s.setRxBalance(0, 1, -50); })
                                    << StateRead([n](TciTrxState& s) { return n(s.rxBalance(0, 1)); }) << "-40" << 1;
    QTest::newRow("modulation USB") << StateOp([](TciTrxState& s) { s.setModulation(0, "USB"); })
                                    << StateRead([](TciTrxState& s) { return s.modulation(0); }) << "usb" << 1;
    // A name outside the list of modes is ignored, which leaves "am" in place without a signal.
    QTest::newRow("unknown modulation") << StateOp([](TciTrxState& s) { s.setModulation(0, "fm"); })
                                        << StateRead([](TciTrxState& s) { return s.modulation(0); }) << "am" << 0;
    // Channel 5 lies beyond the two channels a fresh state has, yet its switch is stored. A true
    // bool is printed as "1".
    QTest::newRow("channel 5 without limit")
        << StateOp([](TciTrxState& s) { s.setChannelEnable(0, 5, true); })
        << StateRead([](TciTrxState& s) { return QString::number(s.channelEnable(0, 5)); }) << "1" << 1;
    // These two setters don't compare with the held value: even 0, the value already read from a
    // fresh state, is signalled on both calls.
    QTest::newRow("transmit power every time") << StateOp([](TciTrxState& s) { s.setTxPower(0.0f); })
                                               << StateRead([](TciTrxState& s) { return QString::number(s.getTxPower()); })
                                               << "0" << 2;
    QTest::newRow("SWR every time") << StateOp([](TciTrxState& s) { s.setTxSwr(1.5f); })
                                    << StateRead([](TciTrxState& s) { return QString::number(s.getTxSwr()); })
                                    << "1.5" << 2;
}

void TstTciState::clamps()
{
    QFETCH(StateOp, set);
    QFETCH(StateRead, read);
    QFETCH(QString, stored);
    QFETCH(int, emitted);

    TciTrxState state(false);
    AllSignals all(&state);
    set(state);
    set(state);
    QCOMPARE(read(state), stored);
    // Counts the signals of the whole object, so a setter that fired some unrelated signal would
    // fail here as well.
    QCOMPARE(all.count(), emitted);
}

void TstTciState::instanceWideValues()
{
    TciTrxState state(false);
    AllSignals all(&state);

    // All six values differ, so two parameters stored in each other's place would be noticed.
    state.setPreampParam(-1, 4, 2, 3, 5, -7);
    QCOMPARE(state.preampMin(), -1);
    QCOMPARE(state.preampMax(), 4);
    QCOMPARE(state.preampNumerator(), 2);
    QCOMPARE(state.preampDenominator(), 3);
    QCOMPARE(state.preampMultiplier(), 5);
    QCOMPARE(state.preampAdd(), -7);

    state.setDevice("Kalyx 2");
    QCOMPARE(state.device(), QString("Kalyx 2"));
    QCOMPARE(all.count(), 0); // neither of them signals

    state.setReceiveOnly(true);
    state.setReceiveOnly(true);
    state.setIqOutSampleRate(192000);
    state.setAudioSampleRate(24000);
    state.setAppFocus(true);
    state.setMute(true);
    // Repeating a held value is silent for the mute, as it is for receive-only, which is why each
    // appears just once in the list below.
    state.setMute(true);
    state.setAppInFocus();
    state.clearSpot();
    state.setTxTransfer(0, true);
    state.setTxTransfer(0, true); // relayed every time
    // In the order the signals are declared.
    QCOMPARE(all.fired(), (QStringList{"receiveOnlyChanged", "iqOutSampleRateChanged", "audioSampleRateChanged",
                                       "txTransfer", "txTransfer", "appFocusChanged", "activateMainWindow",
                                       "clearAllSpots", "muteChanged"}));
    QVERIFY(state.receiveOnly());
    QCOMPARE(state.iqOutSampleRate(), 192000u);
    QCOMPARE(state.audioSampleRate(), 24000u);
    QVERIFY(state.appFocus());
    QVERIFY(state.mute());
    QCOMPARE(state.pultexs(), 1u);
}

// At a sample rate of 192000 the window is 0.4 times the rate, 76800 Hz, and the re-centre
// distance is 2.4 times the rate, 460800 Hz. The distance is measured from the DDS to the
// requested VFO.
void TstTciState::channelAKeepsIfWindow_data()
{
    QTest::addColumn<qlonglong>("requested");
    QTest::addColumn<qlonglong>("dds");
    QTest::addColumn<qlonglong>("ifHz");
    QTest::addColumn<QStringList>("signalOrder");

    // Sample rate 192000: window 76800 Hz, re-centre beyond 460800 Hz; DDS 7000000.
    QTest::newRow("inside window") << 7050000LL << 7000000LL << 50000LL
                                   << QStringList{"if 0 0 50000", "vfo 0 0 7050000"};
    // The edge still belongs to the window: an IF of exactly 76800 leaves the DDS where it is, so
    // no DDS signal is expected.
    QTest::newRow("window edge") << 7076800LL << 7000000LL << 76800LL
                                 << QStringList{"if 0 0 76800", "vfo 0 0 7076800"};
    // The request is 100000 Hz above the DDS, 23200 more than the window allows. The DDS moves up
    // by just that much, to 7023200, and the IF stays at the edge, 76800.
    QTest::newRow("beyond, up") << 7100000LL << 7023200LL << 76800LL
                                << QStringList{"dds 0 7023200", "if 0 0 76800", "vfo 0 0 7100000"};
    // The mirror case: the DDS drops by 23200 to 6976800 and the IF rests on the lower edge,
    // -76800.
    QTest::newRow("beyond, down") << 6900000LL << 6976800LL << -76800LL
                                  << QStringList{"dds 0 6976800", "if 0 0 -76800", "vfo 0 0 6900000"};
    // 460800 Hz away is still handled by moving: 7460800 less the window of 76800 gives a DDS of
    // 7384000.
    QTest::newRow("last move before re-centre") << 7460800LL << 7384000LL << 76800LL
                                                << QStringList{"dds 0 7384000", "if 0 0 76800", "vfo 0 0 7460800"};
    // One hertz further, the DDS goes to the requested frequency itself and the IF becomes 0. The
    // IF was 0 before, so it is not signalled.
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
    // All three handlers append to one list and run directly inside the setter, which records the
    // true order across signals. Listeners may depend on that order: DDS, then IF, then VFO.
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
    // The rule behind all rows: the VFO of a channel is the DDS plus the IF of that channel.
    QCOMPARE(state->vfo(0, 0), dds + ifHz);
}

// With a rate of 0 both the window and the re-centre distance are 0, so even a step of 100 Hz puts
// the DDS on the requested frequency.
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
    // 7900000 less the DDS of 7000000. For channel A this distance would be past 460800 Hz and
    // would have moved the DDS.
    QCOMPARE(state->ifFreq(0, 1), 900000.0);
    QCOMPARE(state->vfo(0, 1), 7900000LL);
    QCOMPARE(vfo.count(), 1);
    QCOMPARE(vfo.at(0).at(1).toUInt(), 1u);
    QCOMPARE(vfo.at(0).at(2).toLongLong(), 7900000LL);
    // The stored VFO starts at 0 and is set only by tuning or by an announcement, so 0 means that
    // channel A had neither.
    QCOMPARE(state->vfo(0, 0), 0LL); // channel A untouched
}

void TstTciState::channelBIgnoresUnchangedIf()
{
    auto state = tunedState(192000.0, 7000000.0);
    // Stores an IF of 10000 over the DDS of 7000000.
    state->setVfo(0, 1, 7010000);
    // The DDS moves under channel B; its stored VFO is now stale.
    state->setDdsFreq(0, 7005000.0);
    QSignalSpy vfo(state.get(), &TciTrxState::vfoChanged);

    // 7015000 less the new DDS of 7005000 is again 10000. Channel B compares the IF, not the VFO,
    // so the call ends before it updates the stored 7010000.
    state->setVfo(0, 1, 7015000); // would give the IF it already has

    QCOMPARE(vfo.count(), 0);
    QCOMPARE(state->vfo(0, 1), 7010000LL);
    QCOMPARE(state->ifFreq(0, 1), 10000.0);
}

void TstTciState::startUpHoldOff()
{
    // A stall past the window makes an attempt inconclusive: try again.
    for (int attempt = 0;; ++attempt) {
        // The loop has no end condition of its own. A failing QVERIFY returns from the test, which
        // limits it to kAttempts passes.
        QVERIFY(attempt < kAttempts);
        QElapsedTimer clock;
        // Started before the state is built, so the measured time is at least as long as the age
        // of the state. A reading below HoldOffMs then proves that both calls fell inside the
        // hold-off.
        clock.start();
        TciTrxState state(false);
        QSignalSpy vfo(&state, &TciTrxState::vfoChanged);
        state.setVfo(0, 0, 1810000);
        state.setVfo(0, 1, 1810000);
        if (clock.elapsed() >= TciTrxState::HoldOffMs)
            continue;
        QCOMPARE(vfo.count(), 0);

        waitHoldOff();
        // The same request that was dropped before is taken now, so it was the time and not the
        // value that blocked it.
        state.setVfo(0, 0, 1810000);
        QCOMPARE(vfo.count(), 1);
        QCOMPARE(state.vfo(0, 0), 1810000LL);
        break;
    }
}

void TstTciState::holdOffAfterAnnouncement()
{
    for (int attempt = 0;; ++attempt) {
        QVERIFY(attempt < kAttempts);
        auto state = tunedState(192000.0, 7000000.0);
        // With an IF of 1000 the announced VFO is 7001000, which can be told apart from the DDS
        // alone and from the requests below.
        state->setIfFreq(0, 0, 1000.0);
        QSignalSpy vfo(state.get(), &TciTrxState::vfoChanged);

        QElapsedTimer clock;
        clock.start();
        // Announces the current DDS plus IF and starts the hold-off of channel A, which then drops
        // the next setVfo on that channel.
        state->emitVfo(0, 0);
        state->setVfo(0, 0, 7002000); // within 100 ms of the announcement
        state->setVfo(0, 1, 7003000); // the other channel has its own hold-off
        if (clock.elapsed() >= TciTrxState::HoldOffMs)
            continue;
        // One signal from the announcement and one from channel B; the request for 7002000 left
        // none.
        QCOMPARE(vfo.count(), 2);
        QCOMPARE(vfo.at(0).at(2).toLongLong(), 7001000LL);
        QCOMPARE(state->vfo(0, 0), 7001000LL);
        QCOMPARE(state->vfo(0, 1), 7003000LL);

        waitHoldOff();
        state->setVfo(0, 0, 7002000);
        QCOMPARE(state->vfo(0, 0), 7002000LL);
        break;
    }
}

void TstTciState::unchangedAnnouncementKeepsNoHoldOff()
{
    auto state = tunedState(192000.0, 7000000.0);
    // The first announcement changes the stored VFO from 0 to 7000000 and so starts a hold-off,
    // which has to run out before the repeat is tried.
    state->emitVfo(0, 0);
    waitHoldOff();

    QSignalSpy vfo(state.get(), &TciTrxState::vfoChanged);
    state->emitVfo(0, 0); // same VFO: no announcement, no new hold-off
    QCOMPARE(vfo.count(), 0);
    // Sent without a wait on purpose: it would be dropped if the repeated announcement had started
    // a hold-off.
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
    // The upper limit is applied first and the lower one last: 3000000 is cut to 2000000 and then
    // raised to 5000000. The other order would end at 2000000.
    QTest::newRow("crossed limits: lowest wins") << 5000000LL << 2000000LL << 3000000LL << 5000000LL;
}

void TstTciState::vfoLimits()
{
    QFETCH(qlonglong, low);
    QFETCH(qlonglong, high);
    QFETCH(qlonglong, requested);
    QFETCH(qlonglong, stored);

    // The rows lie at various distances from the DDS, so some move or re-centre it. The stored VFO
    // doesn't depend on which, since DDS and IF add up to the limited request.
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
    // A change of either limit is enough to signal, and the signal carries both.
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
    // Requests outside the range are dropped without a signal, and the getters answer 0 or false
    // for the same indices.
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
    // "fm" is not a known mode, so the state stays in am, where transmitting is allowed.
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
    // Asks for the state already held: off after a refusal, on after an accepted switch. Either
    // way the answer is false and the signal count stays as it was.
    QVERIFY(!state.setTrx(0, switches)); // unchanged: no second switch
    QCOMPARE(spy.count(), switches ? 1 : 0);
}

void TstTciState::switchingOffResetsIqServerFirst()
{
    IqServer* iq = IqServer::instance();
    TciTrxState state(false);
    QVERIFY(state.setTrx(0, true));
    // Both values are set away from their resting state so that a reset can be seen.
    iq->setTxInput(IqServerAbstract::TxInputVac);
    iq->setTciTrx(true);

    // These start values are the opposite of what is expected, so the test also fails if the
    // signal doesn't come at all.
    int inputAtSignal = -1;
    bool tciAtSignal = true;
    // The handler runs inside setTrx and reads the IQ server at that moment. Listeners that react
    // to the end of a transmission must find the default input already in place.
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

    // The reset belongs to a real change from on to off. A switch-off that changes nothing returns
    // false and must leave the microphone input and the flag alone.
    QVERIFY(!state.setTrx(0, false));
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputMic);
    QVERIFY(iq->tciTrx());

    // Switching on never touches the IQ server either.
    QVERIFY(state.setTrx(0, true));
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputMic);
    // The server outlives this test and the state is still transmitting, so nothing else puts
    // these two values back.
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
    // There are 20 panels, numbered from 0, so 19 is the last one that stores anything.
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
    // The switch signals on 0 to 1 and on 1 to 0 but not on the repeat, which makes the two
    // signals counted for a valid panel.
    state.setPultexSwitchRx(panel, 0); // back to the initial value: a change too

    QCOMPARE(rx.count(), kept ? 2 : 0);
    QCOMPARE(channel.count(), kept ? 1 : 0);
    // Reads 0 in every row, for a valid panel because it was switched back and for others because
    // nothing was stored. The signal counts above tell the two apart.
    QCOMPARE(state.pultexSwitchRx(panel), 0u);
    QCOMPARE(state.pultexSwitchChannel(panel), kept ? 1u : 0u);
    if (kept) {
        QCOMPARE(rx.at(0).at(0).toUInt(), panel);
        QCOMPARE(rx.at(0).at(1).toUInt(), 1u);
        QCOMPARE(channel.at(0).at(1).toUInt(), 1u);
    }
}

void TstTciState::sampleRateRelativeCompare()
{
    TciTrxState state(false);
    QSignalSpy spy(&state, &TciTrxState::sampleRateChanged);
    // The rate starts at 48000 and this one differs by about 0.000000005 Hz. A plain comparison
    // would call that a change and signal it.
    state.setSampleRate(48000.0 * (1.0 + 1e-13));
    QCOMPARE(spy.count(), 0);
    state.setSampleRate(192000.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(state.sampleRate(), 192000.0);
}

void TstTciState::managerOwnsOneSharedState()
{
    TciTrxState& shared = TciManager::instance().trxState();
    // Compares addresses, so a copy with equal contents would not pass.
    QCOMPARE(&TciManager::instance().trxState(), &shared);
    // The shared state is a live one: a preamp set here is seen by every holder.
    shared.setPreamp(3);
    QCOMPARE(TciManager::instance().trxState().preamp(), 3);
}

// setVfo2 tunes channel A by moving the DDS alone: the new DDS is the requested VFO less the IF.
// In the first row 7050000 less 10000 gives 7040000, and the IF stays. Channel B works as with
// setVfo and changes its own IF.
void TstTciState::tuningKeepsIf_data()
{
    QTest::addColumn<double>("ifA");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<qlonglong>("requested");
    QTest::addColumn<qlonglong>("dds");
    QTest::addColumn<qlonglong>("ifHz");
    QTest::addColumn<QStringList>("fired");

    // DDS 7000000, sample rate 192000.
    QTest::newRow("A moves the DDS under its IF") << 10000.0 << 0u << 7050000LL << 7040000LL << 10000LL
                                                  << QStringList{"ddsFreqChanged"};
    // A negative IF puts the DDS above the VFO: 14200000 plus 5000 is 14205000.
    QTest::newRow("A far away, IF kept") << -5000.0 << 0u << 14200000LL << 14205000LL << -5000LL
                                         << QStringList{"ddsFreqChanged"};
    // The VFO is limited before the IF is taken off: 40000000 becomes 30000000, and less 10000
    // that is 29990000.
    QTest::newRow("A limited to the highest VFO") << 10000.0 << 0u << 40000000LL << 29990000LL << 10000LL
                                                  << QStringList{"ddsFreqChanged"};
    QTest::newRow("B sets its IF, DDS kept") << 10000.0 << 1u << 7900000LL << 7000000LL << 900000LL
                                             << QStringList{"ifFreqChanged"};
}

void TstTciState::tuningKeepsIf()
{
    QFETCH(double, ifA);
    QFETCH(uint, channel);
    QFETCH(qlonglong, requested);
    QFETCH(qlonglong, dds);
    QFETCH(qlonglong, ifHz);
    QFETCH(QStringList, fired);

    auto state = tunedState(192000.0, 7000000.0);
    state->setIfFreq(0, 0, ifA);
    // Created after the IF is set, so that the signal of this preparation isn't counted.
    AllSignals all(state.get());

    state->setVfo2(0, channel, requested);

    QCOMPARE(all.fired(), fired);
    QCOMPARE(qlonglong(state->ddsFreq(0)), dds);
    QCOMPARE(qlonglong(state->ifFreq(0, channel)), ifHz);
    // No VFO of its own: the caller announces it.
    QCOMPARE(state->vfo(0, channel), 0LL);
    // The announcement works out the VFO from the DDS and the IF and stores it, which is why the
    // value appears only now.
    state->emitVfo(0, channel);
    QCOMPARE(state->vfo(0, channel), dds + ifHz);
}

void TstTciState::tuningKeepsIfHoldOff()
{
    for (int attempt = 0;; ++attempt) {
        QVERIFY(attempt < kAttempts);
        QElapsedTimer clock;
        clock.start();
        TciTrxState fresh(false);
        QSignalSpy freshDds(&fresh, &TciTrxState::ddsFreqChanged);
        fresh.setVfo2(0, 0, 7000000); // within the first 100 ms
        if (clock.elapsed() >= TciTrxState::HoldOffMs)
            continue;
        QCOMPARE(freshDds.count(), 0);
        break;
    }

    for (int attempt = 0;; ++attempt) {
        QVERIFY(attempt < kAttempts);
        auto state = tunedState(192000.0, 7000000.0);
        state->setIfFreq(0, 0, 1000.0);
        QElapsedTimer clock;
        clock.start();
        state->emitVfo(0, 0);
        // Created after the announcement, so its own vfoChanged stays out of the list and only the
        // effects of the two calls below are seen.
        AllSignals all(state.get());
        state->setVfo2(0, 0, 7100000); // within 100 ms of the announcement
        state->setVfo2(0, 1, 7003000); // channel B has its own hold-off
        if (clock.elapsed() >= TciTrxState::HoldOffMs)
            continue;
        // The one signal comes from channel B, whose IF becomes 7003000 less 7000000. Channel A's
        // request would have moved the DDS and was dropped.
        QCOMPARE(all.fired(), QStringList{"ifFreqChanged"});
        QCOMPARE(state->ddsFreq(0), 7000000.0);
        QCOMPARE(state->ifFreq(0, 1), 3000.0);

        // The VFO already held is no change either.
        waitHoldOff();
        // 7001000 is the held DDS of 7000000 plus the IF of 1000, so there is nothing to move and
        // the count stays at 1.
        state->setVfo2(0, 0, 7001000);
        QCOMPARE(all.count(), 1);
        state->setVfo2(0, 0, 7101000);
        QCOMPARE(state->ddsFreq(0), 7100000.0);
        break;
    }
}

void TstTciState::freshIqServer()
{
    // The first test to reach the server sees it as built: this one runs
    // before any test that switches transmit.
    IqServer* iq = IqServer::instance();
    QCOMPARE(iq, IqServer::instance());
    QVERIFY(!iq->tciTrx());
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputDefault);
    QVERIFY(!iq->enable());

    // Through the interface the device plug-in holds.
    IqServerAbstract* contract = iq;
    contract->setTxInput(IqServerAbstract::TxInputTci);
    contract->setTciTrx(true);
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputTci);
    QVERIFY(iq->tciTrx());

    // Back to receive: the default input and no TCI transmit.
    TciTrxState state(false);
    // The reset needs a real change from on to off, so this state has to be switched on first.
    QVERIFY(state.setTrx(0, true));
    QVERIFY(state.setTrx(0, false));
    QCOMPARE(contract->txInput(), IqServerAbstract::TxInputDefault);
    QVERIFY(!contract->tciTrx());
}

void TstTciState::startClearsTciFlag_data()
{
    QTest::addColumn<bool>("shared");

    QTest::newRow("per connection") << false;
    QTest::newRow("shared, with the keyer") << true;
}

void TstTciState::startClearsTciFlag()
{
    QFETCH(bool, shared);

    IqServer* iq = IqServer::instance();
    // True builds the state with the CW state machine, which start() opens and stop() closes.
    // False leaves its pointer null, so the checks on it run only in the shared case.
    TciTrxState state(shared);
    QSignalSpy started(&state, &TciTrxState::started);
    QSignalSpy stopped(&state, &TciTrxState::stoped);

    iq->setTciTrx(true);
    iq->setTxInput(IqServerAbstract::TxInputVac);
    state.start();
    QVERIFY(state.isStart());
    QVERIFY(!iq->tciTrx());
    QCOMPARE(iq->txInput(), IqServerAbstract::TxInputVac); // only the flag
    QCOMPARE(started.count(), 1);
    if (shared)
        QVERIFY(state.cwStateMachine()->isOpen());

    // Raised again as a marker: a second start that did any work would clear it.
    iq->setTciTrx(true);
    state.start(); // already started: nothing
    QVERIFY(iq->tciTrx());
    QCOMPARE(started.count(), 1);

    state.stop();
    state.stop();
    QVERIFY(!state.isStart());
    QCOMPARE(stopped.count(), 1);
    if (shared)
        QVERIFY(!state.cwStateMachine()->isOpen());
    // Nothing above resets the input, and the flag was raised again, so both go back by hand for
    // the tests that follow.
    iq->setTciTrx(false);
    iq->setTxInput(IqServerAbstract::TxInputDefault);
}

void TstTciState::currentTransmitter_data()
{
    QTest::addColumn<uint>("count");
    QTest::addColumn<QList<uint>>("transmitting");
    QTest::addColumn<int>("current");

    QTest::newRow("none") << 2u << QList<uint>{} << -1;
    QTest::newRow("only 1 on") << 2u << QList<uint>{1} << 1;
    // Transceiver 1 is switched on first, yet 0 is reported: the lower index wins over the earlier
    // switch.
    QTest::newRow("0 and 1 on: the lowest") << 2u << QList<uint>{1, 0} << 0;
    QTest::newRow("7 of 8") << 8u << QList<uint>{7} << 7;
}

void TstTciState::currentTransmitter()
{
    QFETCH(uint, count);
    QFETCH(QList<uint>, transmitting);
    QFETCH(int, current);

    TciTrxState state(false);
    state.setTrxCount(count);
    for (uint trx : transmitting)
        QVERIFY(state.setTrx(trx, true));
    QCOMPARE(state.currentTx(), current);
}

void TstTciState::tuneReportsStore()
{
    TciTrxState state(false);
    QSignalSpy spy(&state, &TciTrxState::tuneChanged);
    QVERIFY(state.setTune(0, true));
    QVERIFY(!state.setTune(0, true));
    // The count is 1, so index 1 is refused and nothing is stored or signalled for it.
    QVERIFY(!state.setTune(1, true)); // one transceiver
    QVERIFY(state.tune(0));
    QVERIFY(!state.tune(1));
    QCOMPARE(spy.count(), 1);
}

void TstTciState::reportsFollowTheRadio_data()
{
    // Steps: "trx1"/"trx0" and "tune1"/"tune0" switch, "air1"/"air0" is
    // the device's word on the radio, "forget" another device; "=TU" is
    // what is reported then of trx (T) and tune (U).
    QTest::addColumn<QString>("steps");
    QTest::newRow("no device word: the switches") << "trx1 =10 trx0 =00 tune1 =01 tune0 =00";
    // After "air0" the device has given its word, so the switch alone no longer counts: "trx1"
    // still reports off, and "air1" turns the report on. In the same way "trx0" leaves the report
    // on until "air0" confirms that the radio left.
    QTest::newRow("transmit reported once the radio keyed, until it left")
        << "air0 =00 trx1 =00 air1 =10 trx0 =10 air0 =00";
    QTest::newRow("tune reported once the radio keyed, until it left") << "air0 tune1 =00 air1 =01 tune0 =01 air0 =00";
    // The switch goes on and off while the radio stays silent, so at no point is a transmission
    // reported.
    QTest::newRow("a key the radio never took") << "air0 trx1 =00 trx0 =00";
    // The report stays on all the way through, with no short off in between, because the radio
    // itself didn't leave the air.
    QTest::newRow("keyed again before the release was confirmed") << "air0 trx1 air1 trx0 =10 trx1 =10 air1 =10";
    // The radio only says that it is on air. Which report that raises depends on the switch that
    // is on, so the second "air1" counts as tune and not as transmit.
    QTest::newRow("tune after transmit") << "air0 trx1 air1 trx0 air0 =00 tune1 =00 air1 =01 tune0 air0 =00";
    // Forgetting the device brings the switches back into force: "trx1" is still on, so transmit
    // is reported at once.
    QTest::newRow("another device: the switches again") << "air0 trx1 =00 forget =10 trx0 =00";
}

// What is reported of trx and tune, by the getters and by the signals, is
// the radio's word once its device has given one, else the switches.
void TstTciState::reportsFollowTheRadio()
{
    QFETCH(QString, steps);
    TciTrxState state(false);
    state.start();
    state.setModulation(0, "usb");
    QSignalSpy trxSpy(&state, &TciTrxState::trxReportChanged);
    QSignalSpy tuneSpy(&state, &TciTrxState::tuneReportChanged);
    // No signal yet counts as off, which matches a fresh state. The second signal argument is the
    // reported value; the first is the transceiver.
    const auto lastOf = [](const QSignalSpy& spy) { return !spy.isEmpty() && spy.last().at(1).toBool(); };
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        if (step.startsWith(QLatin1Char('='))) {
            const bool trx = step.at(1) == QLatin1Char('1');
            const bool tune = step.at(2) == QLatin1Char('1');
            QVERIFY2(state.trxReported(0) == trx && state.tuneReported(0) == tune, qPrintable(step));
            // The last signal has to agree with the getter after each step, so a listener that
            // only follows signals ends up with the same picture.
            QVERIFY2(lastOf(trxSpy) == trx && lastOf(tuneSpy) == tune, qPrintable(step));
        } else if (step == QLatin1String("forget")) {
            state.forgetOnAir();
        } else {
            // The last character gives the direction. A step that begins with neither "trx" nor
            // "tune" is passed to setOnAir, so a new kind of step needs its own branch here.
            const bool on = step.endsWith(QLatin1Char('1'));
            if (step.startsWith(QLatin1String("trx")))
                state.setTrx(0, on);
            else if (step.startsWith(QLatin1String("tune")))
                state.setTune(0, on);
            else
                state.setOnAir(0, on);
        }
    }
    // Every signal told a change.
    for (const QSignalSpy* spy : {&trxSpy, &tuneSpy}) {
        // Two signals in a row with the same value would mean that a report was repeated without a
        // change.
        for (int i = 1; i < spy->size(); ++i)
            QVERIFY(spy->at(i).at(1) != spy->at(i - 1).at(1));
    }
}

void TstTciState::tablesOutOfRange()
{
    TciTrxState state(true);
    state.setTrxCount(2);
    state.start();
    // Both transceivers are made ready to send CW, so that a macro refused below is refused
    // because of its index and not for some other reason.
    for (uint trx = 0; trx < 2; ++trx) {
        state.setRxEnable(trx, true);
        state.setTxEnable(trx, true);
        state.setModulation(trx, "cw");
    }
    // Attached after the preparation, so each refused call from here to the end has to be silent.
    AllSignals all(&state);

    // Level tables: 10 by 10.
    QCOMPARE(state.rxVolume(12, 0), 0);
    QCOMPARE(state.rxVolume(0, 12), 0);
    QCOMPARE(state.rxBalance(12, 0), 0);
    QCOMPARE(state.rxBalance(0, 10), 0);
    state.setRxVolume(12, 0, -10);
    state.setRxVolume(0, 10, -10);
    state.setRxBalance(10, 0, 10);

    // S-meter table: 32 by 2.
    QCOMPARE(state.smeter(40, 3), TciTrxState::SmeterFloor);
    QCOMPARE(state.smeter(32, 0), TciTrxState::SmeterFloor);
    QCOMPARE(state.smeter(0, 2), TciTrxState::SmeterFloor);
    state.setSmeter(40, 3, -20.0f);
    state.setSmeter(31, 2, -20.0f); // would be the cell of transceiver 32
    // Taken as a signed int this index would be -1, which a check against the upper limit alone
    // lets through.
    state.setSmeter(0xffffffffu, 1, -20.0f);
    // Looks at every cell of the table, since a write outside the range could otherwise land in
    // the row of another transceiver unnoticed.
    for (uint trx = 0; trx < TciTrxState::SmeterTransceivers; ++trx) {
        QCOMPARE(state.smeter(trx, 0), TciTrxState::SmeterFloor);
        QCOMPARE(state.smeter(trx, 1), TciTrxState::SmeterFloor);
    }
    // The last valid cell still has to work, which shows that the range check doesn't stop one row
    // early.
    state.setSmeter(31, 1, -73.5f);
    QCOMPARE(state.smeter(31, 1), -73.5f);

    // Macros for a transceiver beyond the count.
    state.setMakros(7, "cq test");
    state.setCwMessage(7, "cq", "k1abc", "k");
    state.setMakros(0xffffffffu, "cq");
    // Still idle after three requests for transceivers that don't exist, although the state
    // machine is open and ready.
    QVERIFY(!state.cwStateMachine()->isBusy());
    QCOMPARE(state.cwMakros().size(), 2);

    // Panels: 20.
    state.setPultexSwitchRx(20, 1);
    state.setPultexSwitchChannel(0xffffffffu, 1);
    QCOMPARE(state.pultexSwitchRx(20), 0u);
    QCOMPARE(all.fired(), QStringList());
    state.stop();
}

void TstTciState::bothThreads()
{
    // The GUI thread sets, a server thread reads and keys macros on
    // transceiver 1 while the count changes under it, both switch transmit
    // of transceiver 0; the switches they report must add up to the final
    // state.
    TciTrxState state(true);
    state.setTrxCount(2);
    // Set before the second thread starts, so that the filter pair is 1000 Hz apart from the first
    // read on.
    state.setRxFilter(0, 0, 1000);
    state.setRxEnable(1, true);
    state.setTxEnable(1, true);
    state.setModulation(1, "cw");
    state.start();
    QTest::qWait(int(TciTrxState::HoldOffMs) + 20);
    // Has no lock of its own. Both threads append to it from inside setTrx, and the main thread
    // reads it after the join.
    std::vector<bool> switches; // of transceiver 0, in order
    // The direct connection runs the handler in whichever thread switched. A queued one would wait
    // for the event loop, which doesn't run during the loop below, and the list would miss the
    // switches of the server thread.
    connect(&state, &TciTrxState::trxChanged, &state, [&switches](uint trx, bool on) {
        if (trx == 0)
            switches.push_back(on);
    }, Qt::DirectConnection);

    constexpr qint64 runMs = 2000;
    std::atomic<bool> stop{false};
    std::atomic<long> serverSwitches{0};
    std::atomic<long> serverReads{0};
    // The server thread only counts what is wrong. The check itself is made on the main thread, as
    // a failing QCOMPARE merely returns from the function it stands in.
    std::atomic<long> badReads{0};

    std::thread server([&] {
        bool on = false;
        while (!stop.load()) {
            on = !on;
            // Only accepted switches are counted. Either thread may find the wanted state already
            // set by the other and get false.
            if (state.setTrx(0, on))
                serverSwitches.fetch_add(1);
            const QString mode = state.modulation(0);
            const long long vfo = state.vfo(0, 0);
            const double dds = state.ddsFreq(0);
            const float level = state.smeter(1, 1);
            const QString name = state.device();
            const unsigned int panel = state.pultexSwitchRx(3);
            state.rxMute(1);
            // Start values 1000 apart, so the distance still holds if no filter is read and both
            // stay untouched.
            int low = 0;
            int high = 1000;
            state.rxFilter(0, low, high);
            state.setMakros(1, "e");
            if (state.cwMakros().size() > int(TciTrxState::MaxTransceivers))
                badReads.fetch_add(1);
            // The filter edges are written as a pair 1000 Hz apart: a torn
            // read would show another distance.
            if (!Kestrova::m_moulationsList.contains(mode) || vfo < 0 || dds < 0.0 || level > 0.0f
                || (!name.isEmpty() && !name.startsWith("device ")) || panel > 3 || high - low != 1000)
                badReads.fetch_add(1);
            serverReads.fetch_add(1);
        }
    });

    long guiSwitches = 0;
    QElapsedTimer clock;
    clock.start();
    int i = 0;
    while (clock.elapsed() < runMs) {
        ++i;
        // Both modes allow transmitting, so no switch is refused because of the mode.
        state.setModulation(0, i % 2 ? "usb" : "lsb");
        state.setDdsFreq(0, 7000000.0 + (i % 1000));
        state.setVfo(0, 1, 7001000 + (i % 500));
        // Writes levels from 0 down to -119, so a reader that sees more than 0 has read something
        // that was not written.
        state.setSmeter(1, 1, -float(i % 120));
        state.setDevice(QString("device %1").arg(i % 7));
        state.setPultexSwitchRx(3, uint(i % 4));
        state.setRxMute(1, i % 2);
        // Both edges move together, for example 37 and 1037, which lets the reader recognise a
        // pair mixed from two writes.
        state.setRxFilter(0, i % 100, 1000 + i % 100);
        // On every 50th pass transceiver 1 disappears and is brought back by the next line,
        // possibly while the server thread is keying a macro on it. On the other passes both calls
        // hold the count at 2.
        state.setTrxCount(i % 50 ? 2 : 1);
        state.setTrxCount(2);
        if (i % 100 == 0)
            state.setCwMakrosStop();
        if (state.setTrx(0, i % 2))
            ++guiSwitches;
    }
    stop.store(true);
    // The join has to come before any check. A failing check returns from the test, and destroying
    // a thread that is still joinable ends the program. It also makes the list and the counters
    // final.
    server.join();

    // Guards against an empty run, in which the server thread did nothing and the checks below
    // would mean little.
    QVERIFY(serverReads.load() > 0);
    QCOMPARE(badReads.load(), 0L);
    // Signals are emitted under the transmit lock, so the list was never
    // written by both threads at once.
    QCOMPARE(long(switches.size()), guiSwitches + serverSwitches.load());
    // Every accepted switch toggled the state: an even number ends off.
    QCOMPARE(state.trx(0), switches.size() % 2 == 1);
    // Neighbouring entries must differ. A repeated value would mean that both threads were told
    // they had made the same switch.
    for (size_t n = 1; n < switches.size(); ++n)
        QVERIFY(switches[n] != switches[n - 1]);
    state.stop();
}

// Runs with a QCoreApplication, which gives qWait its event loop without needing a display.
QTEST_GUILESS_MAIN(TstTciState)
#include "tst_tci_state.moc"
