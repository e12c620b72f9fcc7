// The serial port names: the system's list by default; a prepared
// enumeration, made by a job on another thread, answers every request until
// it is released, and each request after that enumerates again; a job the
// poster refuses prepares nothing.

#include "SerialPortNames.h"

#include <QSerialPortInfo>
#include <QtTest>

#include <atomic>
#include <thread>

class TestSerialPortNames : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void systemListByDefault();
    void preparedListServesUntilReleased_data();
    void preparedListServesUntilReleased();
    void refusedJobPreparesNothing();
};

namespace {

// Counts its enumerations and remembers the thread of the last one; each
// enumeration gives a list of its own ("ttyN", N its number).
struct Counting
{
    std::atomic<int> calls{0};
    std::atomic<std::thread::id> thread{};
    std::function<QStringList()> enumerator()
    {
        return [this] {
            thread = std::this_thread::get_id();
            const int n = ++calls;
            return QStringList{QStringLiteral("tty%1").arg(n), QStringLiteral("ttyUSB0")};
        };
    }
};

// Runs each job on a thread of its own, as the task pool would on a worker.
bool onThread(std::function<void()> job)
{
    std::thread(std::move(job)).detach();
    return true;
}

} // namespace

void TestSerialPortNames::cleanup()
{
    SerialPortNames::release();
    SerialPortNames::setEnumerator({});
}

void TestSerialPortNames::systemListByDefault()
{
    QStringList system;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        system << info.portName();
    QCOMPARE(SerialPortNames::names(), system);
    SerialPortNames::prepare(onThread);
    QCOMPARE(SerialPortNames::names(), system);
}

void TestSerialPortNames::preparedListServesUntilReleased_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("prepareTwice");
    QTest::newRow("one request") << 1 << false;
    QTest::newRow("five requests") << 5 << false;
    QTest::newRow("five requests, prepared twice") << 5 << true;
}

void TestSerialPortNames::preparedListServesUntilReleased()
{
    QFETCH(int, requests);
    QFETCH(bool, prepareTwice);
    Counting counting;
    SerialPortNames::setEnumerator(counting.enumerator());

    // Without a prepared list every request enumerates.
    QCOMPARE(SerialPortNames::names(), QStringList({"tty1", "ttyUSB0"}));
    QCOMPARE(counting.calls.load(), 1);
    QCOMPARE(counting.thread.load(), std::this_thread::get_id());

    SerialPortNames::prepare(onThread);
    if (prepareTwice)
        SerialPortNames::prepare(onThread);
    for (int i = 0; i < requests; ++i)
        QCOMPARE(SerialPortNames::names(), QStringList({"tty2", "ttyUSB0"}));
    QCOMPARE(counting.calls.load(), 2);
    QVERIFY(counting.thread.load() != std::this_thread::get_id());

    SerialPortNames::release();
    QCOMPARE(SerialPortNames::names(), QStringList({"tty3", "ttyUSB0"}));
    QCOMPARE(SerialPortNames::names(), QStringList({"tty4", "ttyUSB0"}));
    QCOMPARE(counting.calls.load(), 4);
    QCOMPARE(counting.thread.load(), std::this_thread::get_id());
}

void TestSerialPortNames::refusedJobPreparesNothing()
{
    Counting counting;
    SerialPortNames::setEnumerator(counting.enumerator());
    int offered = 0;
    SerialPortNames::prepare([&offered](std::function<void()>) {
        ++offered;
        return false; // a full queue
    });
    QCOMPARE(offered, 1);
    // Nothing waits for a job that never runs: each request enumerates.
    QCOMPARE(SerialPortNames::names(), QStringList({"tty1", "ttyUSB0"}));
    QCOMPARE(SerialPortNames::names(), QStringList({"tty2", "ttyUSB0"}));
    QCOMPARE(counting.thread.load(), std::this_thread::get_id());
    // And a later prepare is not blocked by the refused one.
    SerialPortNames::prepare(onThread);
    QCOMPARE(SerialPortNames::names(), QStringList({"tty3", "ttyUSB0"}));
    QCOMPARE(SerialPortNames::names(), QStringList({"tty3", "ttyUSB0"}));
    QVERIFY(counting.thread.load() != std::this_thread::get_id());
}

QTEST_GUILESS_MAIN(TestSerialPortNames)
#include "tst_serial_port_names.moc"
