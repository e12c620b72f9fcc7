// The VFO frequencies, the transmit state and the preamplifier of the state
// hub live in the shared TCI state. These tests set them on one side and read
// them on the other, also when the shared state changes on another thread.

#include "Manager.h"
#include "TciManager.h"
#include "TciTrxState.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

Kestrova::TciTrxState& shared()
{
    return TciManager::instance().trxState();
}

// Runs fn on a thread of its own and waits for it to end.
void onOtherThread(std::function<void()> fn)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(fn)));
    thread->start();
    thread->wait();
}

} // namespace

class TestManagerTci : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void vfoLandsInSharedState_data();
    void vfoLandsInSharedState();
    void vfoChannelB();
    void unusableFrequencyIgnored_data();
    void unusableFrequencyIgnored();
    void sharedVfoChangeArrives();
    void sharedVfoChangeFromOtherThread();
    void mox();
    void sharedMoxChangeFromOtherThread();
    void preampBridges_data();
    void preampBridges();
};

void TestManagerTci::initTestCase()
{
    // The shared state ignores VFO requests during its first 100 ms.
    shared();
    QTest::qWait(150);
    // the worked numbers below are for the shared state's rate of 48 kHz:
    // an IF window of +-19200 Hz, a jump beyond 2.4 rates (115200 Hz)
    QCOMPARE(shared().sampleRate(), 48000.0);
    QVERIFY(shared().vfoMax() >= 30000000);
}

void TestManagerTci::vfoLandsInSharedState_data()
{
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("vfo");
    QTest::addColumn<double>("dds");
    QTest::addColumn<double>("offset");

    // from 7100000 Hz with the oscillator on it
    QTest::newRow("inside the IF window") << 7110000.0 << 7110000.0 << 7100000.0 << 10000.0;
    QTest::newRow("on the window's edge") << 7119200.0 << 7119200.0 << 7100000.0 << 19200.0;
    QTest::newRow("just beyond the window") << 7130000.0 << 7130000.0 << 7110800.0 << 19200.0;
    QTest::newRow("below the window") << 7070000.0 << 7070000.0 << 7089200.0 << -19200.0;
    QTest::newRow("at 2.4 rates") << 7215200.0 << 7215200.0 << 7196000.0 << 19200.0;
    QTest::newRow("beyond 2.4 rates re-centres") << 7215201.0 << 7215201.0 << 7215201.0 << 0.0;
    QTest::newRow("another band re-centres") << 14200000.0 << 14200000.0 << 14200000.0 << 0.0;
    QTest::newRow("fraction dropped") << 7100123.9 << 7100123.0 << 7100000.0 << 123.0;
    QTest::newRow("above the VFO limit") << 45000000.0 << 30000000.0 << 30000000.0 << 0.0;
}

void TestManagerTci::vfoLandsInSharedState()
{
    QFETCH(double, target);
    QFETCH(double, vfo);
    QFETCH(double, dds);
    QFETCH(double, offset);

    Manager hub;
    // re-centre on 7100000 Hz, coming from far away
    hub.setVfo(0, 0, 21000000.0);
    hub.setVfo(0, 0, 7100000.0);
    QCOMPARE(shared().ddsFreq(0), 7100000.0);
    QCOMPARE(shared().ifFreq(0, 0), 0.0);

    QSignalSpy spy(&hub, &DeviceManagerAbstract::vfoChanged);
    hub.setVfo(0, 0, target);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList{0u, 0u, vfo}));
    QCOMPARE(shared().vfo(0, 0), qlonglong(vfo));
    QCOMPARE(hub.vfo(0, 0), vfo);
    QCOMPARE(shared().ddsFreq(0), dds);
    QCOMPARE(shared().ifFreq(0, 0), offset);

    // the hub keeps no copy: the same frequency again changes nothing
    hub.setVfo(0, 0, target);
    QCOMPARE(spy.count(), 1);
}

void TestManagerTci::vfoChannelB()
{
    Manager hub;
    hub.setVfo(0, 0, 21000000.0);
    hub.setVfo(0, 0, 7100000.0);
    QSignalSpy spy(&hub, &DeviceManagerAbstract::vfoChanged);
    hub.setVfo(0, 1, 7105000.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList{0u, 1u, 7105000.0}));
    QCOMPARE(hub.vfo(0, 1), 7105000.0);
    QCOMPARE(shared().ifFreq(0, 1), 5000.0);
    // channel B leaves the oscillator and channel A alone
    QCOMPARE(shared().ddsFreq(0), 7100000.0);
    QCOMPARE(hub.vfo(0, 0), 7100000.0);
    // a third channel has no VFO
    hub.setVfo(0, 2, 7000000.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(hub.vfo(0, 2), 0.0);
}

void TestManagerTci::unusableFrequencyIgnored_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("not a number") << NaN;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    QTest::newRow("beyond 64 bits") << 1e30;
    QTest::newRow("beyond 64 bits, negative") << -1e30;
}

void TestManagerTci::unusableFrequencyIgnored()
{
    QFETCH(double, value);
    Manager hub;
    hub.setVfo(0, 0, 21000000.0);
    hub.setVfo(0, 0, 7100000.0);
    QSignalSpy spy(&hub, &DeviceManagerAbstract::vfoChanged);
    hub.setVfo(0, 0, value);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(hub.vfo(0, 0), 7100000.0);
}

void TestManagerTci::sharedVfoChangeArrives()
{
    Manager hub;
    hub.setVfo(0, 0, 21000000.0);
    QSignalSpy spy(&hub, &DeviceManagerAbstract::vfoChanged);
    shared().setVfo(0, 0, 3550000);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList{0u, 0u, 3550000.0}));
    QCOMPARE(hub.vfo(0, 0), 3550000.0);
}

void TestManagerTci::sharedVfoChangeFromOtherThread()
{
    Manager hub;
    hub.setVfo(0, 0, 21000000.0);
    QThread* emittedOn = nullptr;
    connect(&hub, &DeviceManagerAbstract::vfoChanged, this,
            [&emittedOn] { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy spy(&hub, &DeviceManagerAbstract::vfoChanged);

    onOtherThread([] { shared().setVfo(0, 0, 10120000); });
    // queued: nothing has reached the hub's subscribers yet
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList{0u, 0u, 10120000.0}));
    QCOMPARE(emittedOn, QThread::currentThread());
}

void TestManagerTci::mox()
{
    Manager hub;
    shared().setTrxCount(2);
    QSignalSpy spy(&hub, &DeviceManagerAbstract::moxChanged);

    hub.setMox(0, true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList{0u, true}));
    QCOMPARE(shared().trx(0), true);
    QCOMPARE(hub.mox(0), true);
    hub.setMox(0, true);
    QCOMPARE(spy.count(), 1);

    // a transceiver the hub does not have never reaches the shared state
    hub.setMox(1, true);
    QCOMPARE(shared().trx(1), false);
    QCOMPARE(hub.mox(1), false);
    QCOMPARE(spy.count(), 1);
    hub.setTranceivers(2);
    hub.setMox(1, true);
    QCOMPARE(shared().trx(1), true);
    QCOMPARE(spy.count(), 2);

    hub.setMox(0, false);
    hub.setMox(1, false);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(spy.at(3), (QVariantList{1u, false}));
    QCOMPARE(hub.mox(0), false);

    // the shared state refuses to transmit in wide FM; the hub holds no copy
    shared().setModulation(0, "wfm");
    hub.setMox(0, true);
    QCOMPARE(hub.mox(0), false);
    QCOMPARE(spy.count(), 4);
    shared().setModulation(0, "usb");
    shared().setTrxCount(1);
}

void TestManagerTci::sharedMoxChangeFromOtherThread()
{
    Manager hub;
    QThread* emittedOn = nullptr;
    connect(&hub, &DeviceManagerAbstract::moxChanged, this,
            [&emittedOn] { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy spy(&hub, &DeviceManagerAbstract::moxChanged);

    onOtherThread([] { shared().setTrx(0, true); });
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.at(0), (QVariantList{0u, true}));
    QCOMPARE(emittedOn, QThread::currentThread());
    QCOMPARE(hub.mox(0), true);

    onOtherThread([] { shared().setTrx(0, false); });
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(hub.mox(0), false);
}

void TestManagerTci::preampBridges_data()
{
    QTest::addColumn<bool>("variable");
    QTest::addColumn<int>("source"); // 0: hub by index, 1: hub by value, 2: shared state
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("hubPreamp");
    QTest::addColumn<int>("sharedPreamp");
    QTest::addColumn<int>("indexSignals");
    QTest::addColumn<int>("valueSignals");
    QTest::addColumn<int>("sharedSignals");

    QTest::newRow("index to the shared state") << false << 0 << 2.0 << 2 << 2 << 1 << 0 << 1;
    QTest::newRow("shared state to the index") << false << 2 << 3.0 << 3 << 3 << 1 << 0 << 1;
    QTest::newRow("negative from the shared state") << false << 2 << -1.0 << 0 << -1 << 0 << 0 << 1;
    QTest::newRow("value, index device") << false << 1 << 2.7 << 0 << 0 << 0 << 1 << 0;
    // the whole part reaches the shared state and comes back once
    QTest::newRow("value to the shared state") << true << 1 << 2.7 << 0 << 2 << 0 << 2 << 1;
    QTest::newRow("shared state to the value") << true << 2 << 5.0 << 0 << 5 << 0 << 1 << 1;
    QTest::newRow("index, value device") << true << 0 << 4.0 << 4 << 0 << 1 << 0 << 0;
    QTest::newRow("value not a number") << true << 1 << NaN << 0 << 0 << 0 << 1 << 0;
}

void TestManagerTci::preampBridges()
{
    QFETCH(bool, variable);
    QFETCH(int, source);
    QFETCH(double, value);
    QFETCH(int, hubPreamp);
    QFETCH(int, sharedPreamp);
    QFETCH(int, indexSignals);
    QFETCH(int, valueSignals);
    QFETCH(int, sharedSignals);

    Manager hub;
    shared().setPreamp(0);
    QCOMPARE(hub.preamp(), 0);
    hub.m_variablePreamp = variable;

    QSignalSpy index(&hub, &DeviceManagerAbstract::preampChanged);
    QSignalSpy byValue(&hub, &DeviceManagerAbstract::preampValueChanged);
    QSignalSpy sharedSpy(&shared(), &Kestrova::TciTrxState::preampChanged);
    switch (source) {
    case 0:
        hub.setPreamp(uint(value));
        break;
    case 1:
        hub.setVariablePreampValue(float(value));
        break;
    default:
        shared().setPreamp(int(value));
    }
    QCOMPARE(hub.preamp(), hubPreamp);
    QCOMPARE(shared().preamp(), sharedPreamp);
    QCOMPARE(index.count(), indexSignals);
    QCOMPARE(byValue.count(), valueSignals);
    QCOMPARE(sharedSpy.count(), sharedSignals);
    if (source == 1 && valueSignals == 2) {
        // the echo of the whole part is announced from within the first
        // announcement, so a listener connected later hears it first
        QCOMPARE(byValue.at(0).at(0).toFloat(), std::trunc(float(value)));
        QCOMPARE(byValue.at(1).at(0).toFloat(), float(value));
    }
    if (indexSignals)
        QCOMPARE(index.at(0).at(0).toInt(), hubPreamp);
}

QTEST_GUILESS_MAIN(TestManagerTci)
#include "tst_manager_tci.moc"
