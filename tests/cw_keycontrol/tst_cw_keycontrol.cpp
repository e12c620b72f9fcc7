#include "CwKeyControl.h"
#include "DeviceAbstract.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// One key event as a receiver heard it.
struct Event
{
    QString kind; // "paddle", "straight"
    uint transceiver;
    uint source;
    bool a; // dash, or the straight key
    bool b; // dot (paddle only)
    bool operator==(const Event& o) const
    {
        return kind == o.kind && transceiver == o.transceiver && source == o.source && a == o.a && b == o.b;
    }
};

// A device plug-in that records the key events it is given.
class FakeDevice : public DeviceAbstract
{
public:
    QList<Event> events;
    int trxCalls = 0;

    void setKeyer(uint t, uint s, bool key) override { events.append({"straight", t, s, key, false}); }
    void setKeyer(uint t, uint s, bool dash, bool dot) override { events.append({"paddle", t, s, dash, dot}); }
    void setTrxMode(uint, uint, bool) override { ++trxCalls; }

    void setCwParam(const SDR::CwParam&) override {}
    SDR::CwParam cwParam() const override { return {}; }
    bool open() override { return true; }
    void close() override {}
    bool start() override { return true; }
    void stop() override {}
    DeviceFunctionsAbstract* getAvalibleFunctions() override { return nullptr; }
    bool isOpen() override { return true; }
    bool isStart() override { return true; }
    SpectrumFrame receiverSpectrum(size_t) override { return {}; }
    SpectrumFrame transmitterSpectrum(size_t) override { return {}; }
    SpectrumFrame bandscopeSpectrum() override { return {}; }
    void emitAllSignals() override {}
};

// An attached CW device that records what it hears.
class FakeCwDevice : public CwDeviceAbstract
{
public:
    QList<Event> events;
    void setKey(uint t, uint s, bool dash, bool dot) override { events.append({"paddle", t, s, dash, dot}); }
    void setKey(uint t, uint s, bool key) override { events.append({"straight", t, s, key, false}); }
};

void send(CwKeyControl* control, const Event& e)
{
    if (e.kind == "paddle")
        control->setKey(e.transceiver, e.source, e.a, e.b);
    else
        control->setKey(e.transceiver, e.source, e.a);
}

} // namespace

Q_DECLARE_METATYPE(Event)

class TestCwKeyControl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eventReachesDeviceCwDevicesAndSignal_data();
    void eventReachesDeviceCwDevicesAndSignal();
    void withoutDriverOnlyCwDevicesAndSignal();
    void detachedDriverHearsNothingMore();
    void trxOnlySignals();
    void deviceAttachedTwiceHearsTwice();
    void deviceHearsEventBeforeSignal();
    void instanceIsOneObjectUntilDeleted();
    void timedSignalFollowsWithTheEventsTime_data();
    void timedSignalFollowsWithTheEventsTime();
    void timedSignalOnTheCallersThread();

private:
    CwKeyControl* m_control = nullptr;
};

void TestCwKeyControl::init()
{
    m_control = CwKeyControl::instance();
}

void TestCwKeyControl::cleanup()
{
    delete m_control;
    m_control = nullptr;
}

void TestCwKeyControl::eventReachesDeviceCwDevicesAndSignal_data()
{
    QTest::addColumn<Event>("event");
    QTest::newRow("dash of the TCI source") << Event{"paddle", 0, 1, true, false};
    QTest::newRow("dot of the main window") << Event{"paddle", 1, 2, false, true};
    QTest::newRow("both paddles released") << Event{"paddle", 3, 7, false, false};
    QTest::newRow("squeeze") << Event{"paddle", 0, 2, true, true};
    QTest::newRow("straight key down") << Event{"straight", 1, 1, true, false};
    QTest::newRow("straight key up, large numbers") << Event{"straight", 4000000000u, 99, false, false};
}

void TestCwKeyControl::eventReachesDeviceCwDevicesAndSignal()
{
    QFETCH(Event, event);
    FakeDevice device;
    auto first = std::make_shared<FakeCwDevice>();
    auto second = std::make_shared<FakeCwDevice>();
    m_control->attchDriver(&device);
    m_control->attach(first);
    m_control->attach(second);
    QSignalSpy paddleSpy(m_control, QOverload<uint, uint, bool, bool>::of(&CwKeyControlAbstract::key));
    QSignalSpy straightSpy(m_control, QOverload<uint, uint, bool>::of(&CwKeyControlAbstract::key));

    send(m_control, event);

    QCOMPARE(device.events, QList<Event>() << event);
    QCOMPARE(first->events, QList<Event>() << event);
    QCOMPARE(second->events, QList<Event>() << event);
    QSignalSpy& fired = event.kind == "paddle" ? paddleSpy : straightSpy;
    QSignalSpy& silent = event.kind == "paddle" ? straightSpy : paddleSpy;
    QCOMPARE(fired.count(), 1);
    QCOMPARE(silent.count(), 0);
    const QList<QVariant> args = fired.takeFirst();
    QCOMPARE(args.at(0).toUInt(), event.transceiver);
    QCOMPARE(args.at(1).toUInt(), event.source);
    QCOMPARE(args.at(2).toBool(), event.a);
    if (event.kind == "paddle")
        QCOMPARE(args.at(3).toBool(), event.b);
}

void TestCwKeyControl::withoutDriverOnlyCwDevicesAndSignal()
{
    auto cw = std::make_shared<FakeCwDevice>();
    m_control->attach(cw);
    QSignalSpy spy(m_control, QOverload<uint, uint, bool, bool>::of(&CwKeyControlAbstract::key));
    m_control->setKey(2, 1, true, false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(cw->events.size(), 1);
}

void TestCwKeyControl::detachedDriverHearsNothingMore()
{
    FakeDevice device;
    m_control->attchDriver(&device);
    m_control->setKey(0, 2, true);
    m_control->deattchDriver();
    QSignalSpy spy(m_control, QOverload<uint, uint, bool>::of(&CwKeyControlAbstract::key));
    m_control->setKey(0, 2, false);
    m_control->setKey(0, 2, true, true);
    QCOMPARE(device.events.size(), 1);
    QCOMPARE(spy.count(), 1);
}

void TestCwKeyControl::trxOnlySignals()
{
    FakeDevice device;
    auto cw = std::make_shared<FakeCwDevice>();
    m_control->attchDriver(&device);
    m_control->attach(cw);
    QSignalSpy spy(m_control, &CwKeyControlAbstract::trx);
    m_control->setTrx(1, 5, true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), 1u);
    QCOMPARE(spy.at(0).at(1).toUInt(), 5u);
    QCOMPARE(spy.at(0).at(2).toBool(), true);
    QVERIFY(device.events.isEmpty());
    QCOMPARE(device.trxCalls, 0);
    QVERIFY(cw->events.isEmpty());
}

void TestCwKeyControl::deviceAttachedTwiceHearsTwice()
{
    auto cw = std::make_shared<FakeCwDevice>();
    m_control->attach(cw);
    m_control->attach(cw);
    m_control->setKey(0, 1, false, true);
    m_control->setKey(0, 1, true);
    QCOMPARE(cw->events.size(), 4);
}

void TestCwKeyControl::deviceHearsEventBeforeSignal()
{
    // The device is called first, then the CW devices, then the signal.
    FakeDevice device;
    auto cw = std::make_shared<FakeCwDevice>();
    m_control->attchDriver(&device);
    m_control->attach(cw);
    QList<int> seenAtSignal;
    connect(m_control, QOverload<uint, uint, bool>::of(&CwKeyControlAbstract::key), this,
            [&] { seenAtSignal << device.events.size() << cw->events.size(); });
    m_control->setKey(0, 1, true);
    QCOMPARE(seenAtSignal, QList<int>() << 1 << 1);
}

void TestCwKeyControl::instanceIsOneObjectUntilDeleted()
{
    QCOMPARE(CwKeyControl::instance(), m_control);
    QVERIFY(!m_control->parent());
    QVERIFY(!m_control->isRunning());
    delete m_control;
    m_control = CwKeyControl::instance();
    QVERIFY(m_control);
    // The new object starts without the old one's devices.
    QSignalSpy spy(m_control, QOverload<uint, uint, bool>::of(&CwKeyControlAbstract::key));
    m_control->setKey(0, 0, true);
    QCOMPARE(spy.count(), 1);
}

void TestCwKeyControl::timedSignalFollowsWithTheEventsTime_data()
{
    QTest::addColumn<bool>("paddle");
    QTest::addColumn<bool>("given"); // a time given (setKeyAt) or now (setKey)
    QTest::newRow("straight key, its time") << false << true;
    QTest::newRow("straight key, now") << false << false;
    QTest::newRow("paddles, their time") << true << true;
    QTest::newRow("paddles, now") << true << false;
}

void TestCwKeyControl::timedSignalFollowsWithTheEventsTime()
{
    // After the device, the CW devices and key(), keyTimed() carries the
    // same event with its time: the one given, or the moment of the call.
    QFETCH(bool, paddle);
    QFETCH(bool, given);
    FakeDevice device;
    m_control->attchDriver(&device);
    QStringList order;
    qint64 heard = -1;
    connect(m_control, QOverload<uint, uint, bool>::of(&CwKeyControlAbstract::key), this,
            [&](uint, uint, bool) { order << "key"; });
    connect(m_control, QOverload<uint, uint, bool, bool>::of(&CwKeyControlAbstract::key), this,
            [&](uint, uint, bool, bool) { order << "key"; });
    connect(m_control, QOverload<uint, uint, bool, qint64>::of(&CwKeyControl::keyTimed), this,
            [&](uint t, uint s, bool k, qint64 at) {
                QCOMPARE(Event({"straight", t, s, k, false}), Event({"straight", 1, 2, true, false}));
                order << "timed";
                heard = at;
            });
    connect(m_control, QOverload<uint, uint, bool, bool, qint64>::of(&CwKeyControl::keyTimed), this,
            [&](uint t, uint s, bool dash, bool dot, qint64 at) {
                QCOMPARE(Event({"paddle", t, s, dash, dot}), Event({"paddle", 1, 2, true, false}));
                order << "timed";
                heard = at;
            });
    const qint64 at = 123456789;
    const qint64 before = CwKeyControl::nowNs();
    if (paddle && given)
        m_control->setKeyAt(1, 2, true, false, at);
    else if (paddle)
        m_control->setKey(1, 2, true, false);
    else if (given)
        m_control->setKeyAt(1, 2, true, at);
    else
        m_control->setKey(1, 2, true);
    const qint64 after = CwKeyControl::nowNs();
    QCOMPARE(device.events.size(), 1);
    QCOMPARE(order, QStringList() << "key" << "timed");
    if (given)
        QCOMPARE(heard, at);
    else
        QVERIFY2(heard >= before && heard <= after, qPrintable(QString::number(heard)));
}

void TestCwKeyControl::timedSignalOnTheCallersThread()
{
    // A direct receiver of keyTimed() hears a key event from another thread
    // on that thread, while this one runs no event loop.
    std::atomic<bool> heard{false};
    std::thread::id where;
    connect(m_control, QOverload<uint, uint, bool, qint64>::of(&CwKeyControl::keyTimed), this,
            [&](uint, uint, bool, qint64) {
                where = std::this_thread::get_id();
                heard = true;
            },
            Qt::DirectConnection);
    std::thread::id keyer;
    std::thread thread([&] {
        keyer = std::this_thread::get_id();
        m_control->setKey(0, 1, true);
    });
    thread.join();
    QVERIFY(heard.load());
    QVERIFY(where == keyer);
}

QTEST_GUILESS_MAIN(TestCwKeyControl)
#include "tst_cw_keycontrol.moc"
