#include "HighResTimer.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Counts the calls of a callback.
struct Counter
{
    std::atomic<int> calls{0};
    std::function<void()> callback()
    {
        return [this] { calls.fetch_add(1); };
    }
};

int countDuring(const Counter& counter, std::chrono::milliseconds span)
{
    const int before = counter.calls.load();
    std::this_thread::sleep_for(span);
    return counter.calls.load() - before;
}

} // namespace

class TestHighResTimer : public QObject
{
    Q_OBJECT
private slots:
    void ticksAboutEveryMillisecond();
    void intervalFromOpen_data();
    void intervalFromOpen();
    void secondOpenChangesNothing();
    void closeWithoutOpenDoesNothing();
    void closeStopsCallbacksAndReopenResumes();
    void slowCallbackSkipsTicks();
    void callbacksRunInAttachOrder();
    void deattachKeepsCallback();
    void attachFromInsideCallback();
    void emptyCallbackIsRefused();
    void throwingCallbackDoesNotStopOthers();
    void instanceIsOneObject();
};

void TestHighResTimer::ticksAboutEveryMillisecond()
{
    HighResTimer timer;
    Counter counter;
    timer.attach(counter.callback());
    QVERIFY(timer.open(1));
    const int calls = countDuring(counter, 2000ms);
    timer.close();
    // About 2000; the bounds only catch a timer that is off by far.
    QVERIFY2(calls > 1200 && calls <= 2010, qPrintable(QString::number(calls)));
}

void TestHighResTimer::intervalFromOpen_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("expectedPerSecond");
    QTest::newRow("0 gives 1 ms") << 0 << 1000;
    QTest::newRow("-5 gives 1 ms") << -5 << 1000;
    QTest::newRow("4 ms") << 4 << 250;
    QTest::newRow("20 ms") << 20 << 50;
}

void TestHighResTimer::intervalFromOpen()
{
    QFETCH(int, ms);
    QFETCH(int, expectedPerSecond);
    HighResTimer timer;
    Counter counter;
    timer.attach(counter.callback());
    QVERIFY(timer.open(ms));
    QVERIFY(timer.isOpen());
    const int calls = countDuring(counter, 1000ms);
    timer.close();
    QVERIFY2(calls > expectedPerSecond * 6 / 10 && calls < expectedPerSecond * 12 / 10 + 2,
             qPrintable(QString("%1 calls in one second").arg(calls)));
}

void TestHighResTimer::secondOpenChangesNothing()
{
    HighResTimer timer;
    Counter counter;
    timer.attach(counter.callback());
    QVERIFY(timer.open(1));
    QVERIFY(timer.open(10));
    QCOMPARE(timer.interval(), 1);
    const int calls = countDuring(counter, 500ms);
    timer.close();
    // Still about 500 ticks, not the 50 of a 10 ms interval.
    QVERIFY2(calls > 300, qPrintable(QString::number(calls)));
}

void TestHighResTimer::closeWithoutOpenDoesNothing()
{
    HighResTimer timer;
    timer.close();
    QVERIFY(!timer.isOpen());
    QVERIFY(!timer.isRunning());
}

void TestHighResTimer::closeStopsCallbacksAndReopenResumes()
{
    HighResTimer timer;
    Counter counter;
    timer.attach(counter.callback());
    for (int round = 0; round < 3; ++round) {
        QVERIFY(timer.open(1));
        QVERIFY(countDuring(counter, 200ms) > 60);
        timer.close();
        QVERIFY(!timer.isOpen());
        QVERIFY(!timer.isRunning());
        // Both threads have ended: nothing is called after close returned.
        QCOMPARE(countDuring(counter, 50ms), 0);
    }
}

void TestHighResTimer::slowCallbackSkipsTicks()
{
    // One pass takes 25 ms. The ticks of that time are dropped: the calls
    // that follow come one per tick, not in a burst that catches up.
    HighResTimer timer;
    std::mutex mutex;
    std::vector<Clock::time_point> starts;
    std::atomic<int> calls{0};
    timer.attach([&] {
        const int n = calls.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(mutex);
            starts.push_back(Clock::now());
        }
        if (n == 20)
            std::this_thread::sleep_for(25ms);
    });
    QVERIFY(timer.open(1));
    QTRY_VERIFY_WITH_TIMEOUT(calls.load() > 40, 5000);
    timer.close();
    QVERIFY(timer.skippedTicks() >= 15);
    std::lock_guard<std::mutex> lock(mutex);
    // Ten calls after the slow one take about ten ticks; a backlog of 25
    // ticks would have run them back to back within a fraction of that.
    const double span = std::chrono::duration<double, std::milli>(starts[31] - starts[21]).count();
    QVERIFY2(span > 6.0, qPrintable(QString("ten calls in %1 ms").arg(span)));
}

void TestHighResTimer::callbacksRunInAttachOrder()
{
    HighResTimer timer;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> passes{0};
    for (int i = 0; i < 3; ++i) {
        timer.attach([&, i] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
        });
    }
    timer.attach([&] { passes.fetch_add(1); });
    QVERIFY(timer.open(1));
    QTRY_VERIFY_WITH_TIMEOUT(passes.load() >= 5, 5000);
    timer.close();
    std::lock_guard<std::mutex> lock(mutex);
    QVERIFY(order.size() >= 15);
    QCOMPARE(order.size() % 3, std::size_t(0));
    for (std::size_t i = 0; i < order.size(); ++i)
        QCOMPARE(order[i], static_cast<int>(i % 3));
}

void TestHighResTimer::deattachKeepsCallback()
{
    HighResTimer timer;
    Counter counter;
    const std::function<void()> callback = counter.callback();
    timer.attach(callback);
    timer.deattach(callback);
    QVERIFY(timer.open(1));
    QTRY_VERIFY_WITH_TIMEOUT(counter.calls.load() > 10, 5000);
    timer.close();
}

void TestHighResTimer::attachFromInsideCallback()
{
    HighResTimer timer;
    Counter late;
    std::atomic<bool> attached{false};
    timer.attach([&] {
        if (!attached.exchange(true))
            timer.attach(late.callback());
    });
    QVERIFY(timer.open(1));
    QTRY_VERIFY_WITH_TIMEOUT(late.calls.load() > 10, 5000);
    timer.close();
}

void TestHighResTimer::emptyCallbackIsRefused()
{
    HighResTimer timer;
    Counter counter;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("empty callback refused"));
    timer.attach(std::function<void()>());
    timer.attach(counter.callback());
    QVERIFY(timer.open(1));
    QTRY_VERIFY_WITH_TIMEOUT(counter.calls.load() > 10, 5000);
    timer.close();
}

void TestHighResTimer::throwingCallbackDoesNotStopOthers()
{
    HighResTimer timer;
    Counter counter;
    timer.attach([] { throw std::runtime_error("poll failed"); });
    timer.attach(counter.callback());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("callback failed.*poll failed"));
    QVERIFY(timer.open(1));
    QTRY_VERIFY_WITH_TIMEOUT(counter.calls.load() > 10, 5000);
    timer.close();
}

void TestHighResTimer::instanceIsOneObject()
{
    HighResTimer* timer = HighResTimer::instance();
    QVERIFY(timer);
    QCOMPARE(HighResTimer::instance(), timer);
    QCOMPARE(timer->parent(), QCoreApplication::instance());
    QVERIFY(!timer->isOpen());
}

QTEST_GUILESS_MAIN(TestHighResTimer)
#include "tst_highres_timer.moc"
