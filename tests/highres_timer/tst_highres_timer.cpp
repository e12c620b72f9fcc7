#include "HighResTimer.h"

#include <QDir>
#include <QFile>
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

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Generous: the machine may be loaded and the build sanitized.
constexpr int kWaitMs = 20000;

bool waitForCalls(const Counter& counter, int target)
{
    return QTest::qWaitFor([&] { return counter.calls.load() >= target; }, kWaitMs);
}

// The ids of this process's threads named `name`.
QStringList threadsNamed(const QString& name)
{
    QStringList ids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            ids << tid;
    }
    return ids;
}

// How often the thread has gone to sleep and been woken (the kernel's count
// of its voluntary context switches); -1 when it cannot be read.
long long wakeUps(const QString& tid)
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return -1;
}

// The one thread of an open timer, found by its name; empty when the timer
// has none or more than one.
QString tickThread(const QString& name)
{
    QStringList ids;
    // The thread names itself as it starts; a thread of the same name that
    // an earlier timer closed may still be listed for a moment as it ends.
    QTest::qWaitFor([&] {
        ids = threadsNamed(name);
        return ids.size() == 1;
    }, kWaitMs);
    return ids.size() == 1 ? ids.front() : QString();
}

// Counts a timer's calls and keeps the thread each came on.
struct CallThreads
{
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::vector<std::thread::id> threads;

    void record()
    {
        calls.fetch_add(1);
        std::lock_guard<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
    }
    // Every call came on the thread of the first.
    bool allOnOne()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::thread::id& id : threads)
            if (id != threads.front())
                return false;
        return true;
    }
};

} // namespace

// The tests check what holds on any machine, however slow or loaded: a tick
// never comes before its deadline, so the k-th tick after open() is at least
// k intervals after the call, and ten passes in a row span at least eight
// intervals. How close the timer keeps to its interval is a figure of
// bench/runtime (bench_runtime), not a test.
class TestHighResTimer : public QObject
{
    Q_OBJECT
private slots:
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
    void oneThreadRunsTheCallbacks();
    void restsWhileNothingAsks_data();
    void restsWhileNothingAsks();
    void ticksWhileRequested();
    void requestsAreCounted();
    void attachInScopeIsOnDemand();
    void requestBeforeOpen();
};

void TestHighResTimer::intervalFromOpen_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("interval");
    QTest::newRow("1 ms") << 1 << 1;
    QTest::newRow("0 gives 1 ms") << 0 << 1;
    QTest::newRow("-5 gives 1 ms") << -5 << 1;
    QTest::newRow("4 ms") << 4 << 4;
    QTest::newRow("20 ms") << 20 << 20;
}

void TestHighResTimer::intervalFromOpen()
{
    QFETCH(int, ms);
    QFETCH(int, interval);
    HighResTimer timer;
    Counter counter;
    timer.attach(counter.callback());
    const Clock::time_point opened = Clock::now();
    QVERIFY(timer.open(ms));
    QVERIFY(timer.isOpen());
    QCOMPARE(timer.interval(), interval);
    QVERIFY(waitForCalls(counter, 20));
    const int calls = counter.calls.load();
    const double elapsed = millisecondsSince(opened);
    timer.close();
    // Never more than one pass per interval (a 1 ms tick for a 4 ms timer,
    // or a tick at once without waiting, would break this).
    QVERIFY2(calls <= elapsed / interval + 1,
             qPrintable(QString("%1 calls in %2 ms").arg(calls).arg(elapsed)));
}

void TestHighResTimer::secondOpenChangesNothing()
{
    HighResTimer timer;
    CallThreads callThreads;
    std::atomic<int>& calls = callThreads.calls;
    timer.attach([&] { callThreads.record(); });
    const Clock::time_point opened = Clock::now();
    QVERIFY(timer.open(1));
    QTRY_VERIFY_WITH_TIMEOUT(calls.load() >= 5, kWaitMs);
    QVERIFY(timer.open(10));
    QCOMPARE(timer.interval(), 1);
    const int before = calls.load();
    QTRY_VERIFY_WITH_TIMEOUT(calls.load() >= before + 20, kWaitMs);
    const int total = calls.load();
    const double elapsed = millisecondsSince(opened);
    timer.close();
    // Still the 1 ms tick, on the callback thread it started with.
    QVERIFY2(total <= elapsed + 1, qPrintable(QString("%1 calls in %2 ms").arg(total).arg(elapsed)));
    QVERIFY(callThreads.allOnOne());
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
        QVERIFY(waitForCalls(counter, counter.calls.load() + 20));
        timer.close();
        QVERIFY(!timer.isOpen());
        QVERIFY(!timer.isRunning());
        // Both threads have ended: nothing is called after close returned.
        const int after = counter.calls.load();
        std::this_thread::sleep_for(50ms);
        QCOMPARE(counter.calls.load(), after);
    }
}

void TestHighResTimer::slowCallbackSkipsTicks()
{
    // Pass 20 holds the callback thread until twenty ticks have come and
    // been dropped. The passes that follow come one per tick, not in a burst
    // that catches up.
    HighResTimer timer;
    std::mutex mutex;
    std::vector<Clock::time_point> starts;
    std::atomic<int> calls{0};
    std::atomic<bool> heldUntilSkipped{false};
    timer.attach([&] {
        const int n = calls.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(mutex);
            starts.push_back(Clock::now());
        }
        if (n == 20) {
            const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kWaitMs);
            while (timer.skippedTicks() < 20 && Clock::now() < giveUp)
                std::this_thread::sleep_for(1ms);
            heldUntilSkipped = timer.skippedTicks() >= 20;
        }
    });
    QVERIFY(timer.open(1));
    QTRY_VERIFY_WITH_TIMEOUT(calls.load() > 40, kWaitMs);
    timer.close();
    QVERIFY(heldUntilSkipped);
    std::lock_guard<std::mutex> lock(mutex);
    // Each pass waits for a tick that came after the previous pass began, so
    // ten passes span at least eight intervals on any machine; a backlog of
    // twenty ticks would have run them back to back in a fraction of that.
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

void TestHighResTimer::oneThreadRunsTheCallbacks()
{
    // The tick thread itself calls the callbacks: no second thread to wake
    // on every tick.
    HighResTimer timer;
    timer.setObjectName(QStringLiteral("hrt-one"));
    CallThreads callThreads;
    std::atomic<int>& calls = callThreads.calls;
    timer.attach([&] { callThreads.record(); });
    const int before = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    QVERIFY(timer.open(1));
    QTRY_VERIFY_WITH_TIMEOUT(calls.load() >= 20, kWaitMs);
    const int during = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    QVERIFY(!tickThread(QStringLiteral("hrt-one")).isEmpty());
    timer.close();
    // One thread more at most (a thread of an earlier test may end
    // meanwhile), and the one named for this timer is the callbacks' thread.
    QVERIFY2(during <= before + 1, qPrintable(QString("%1 threads, %2 before").arg(during).arg(before)));
    QVERIFY(callThreads.allOnOne());
}

void TestHighResTimer::restsWhileNothingAsks_data()
{
    QTest::addColumn<bool>("onDemandCallback");
    QTest::newRow("no callback") << false;
    QTest::newRow("a callback on demand, no request") << true;
}

void TestHighResTimer::restsWhileNothingAsks()
{
    // An open timer that nobody asks for ticks sleeps: its thread is not
    // woken at all, where a ticking one wakes every millisecond.
    QFETCH(bool, onDemandCallback);
    HighResTimer timer;
    timer.setObjectName(QStringLiteral("hrt-rest"));
    Counter counter;
    if (onDemandCallback)
        timer.attachOnDemand(counter.callback());
    QVERIFY(timer.open(1));
    QVERIFY(!timer.ticksWanted());
    const QString tid = tickThread(QStringLiteral("hrt-rest"));
    QVERIFY(!tid.isEmpty());
    const long long first = wakeUps(tid);
    QVERIFY(first >= 0);
    std::this_thread::sleep_for(300ms);
    const long long last = wakeUps(tid);
    timer.close();
    QVERIFY2(last - first <= 2, qPrintable(QString("woken %1 times in 300 ms").arg(last - first)));
    QCOMPARE(counter.calls.load(), 0);
    QCOMPARE(timer.passes(), std::uint64_t(0));
}

void TestHighResTimer::ticksWhileRequested()
{
    HighResTimer timer;
    timer.setObjectName(QStringLiteral("hrt-request"));
    Counter counter;
    timer.attachOnDemand(counter.callback());
    QVERIFY(timer.open(1));
    for (int round = 0; round < 3; ++round) {
        const Clock::time_point asked = Clock::now();
        const int before = counter.calls.load();
        timer.requestTicks();
        QVERIFY(timer.ticksWanted());
        QVERIFY(waitForCalls(counter, before + 20));
        // Still never more than one pass per interval from the request on.
        const int calls = counter.calls.load() - before;
        QVERIFY2(calls <= millisecondsSince(asked) + 1, qPrintable(QString("%1 calls").arg(calls)));
        timer.releaseTicks();
        QVERIFY(!timer.ticksWanted());
        // A pass under way when the request went may still end.
        std::this_thread::sleep_for(20ms);
        const int settled = counter.calls.load();
        std::this_thread::sleep_for(100ms);
        QCOMPARE(counter.calls.load(), settled);
    }
    timer.close();
}

void TestHighResTimer::requestsAreCounted()
{
    HighResTimer timer;
    Counter counter;
    timer.attachOnDemand(counter.callback());
    // A release without a request is ignored, not kept against the next one.
    timer.releaseTicks();
    QVERIFY(timer.open(1));
    timer.requestTicks();
    timer.requestTicks();
    timer.releaseTicks();
    QVERIFY(timer.ticksWanted());
    int before = counter.calls.load();
    QVERIFY(waitForCalls(counter, before + 20));
    timer.releaseTicks();
    QVERIFY(!timer.ticksWanted());
    timer.releaseTicks();
    timer.requestTicks();
    before = counter.calls.load();
    QVERIFY(waitForCalls(counter, before + 20));
    timer.close();
}

void TestHighResTimer::attachInScopeIsOnDemand()
{
    // The owner of a component that attaches itself decides when it ticks.
    HighResTimer timer;
    HighResTimer other;
    Counter inScope, otherTimer, afterScope;
    {
        HighResTimer::OnDemandScope scope(&timer);
        timer.attach(inScope.callback());
        // Only the named timer is affected.
        other.attach(otherTimer.callback());
    }
    QVERIFY(!timer.ticksWanted());
    QVERIFY(other.ticksWanted());
    QVERIFY(timer.open(1));
    QVERIFY(other.open(1));
    QVERIFY(waitForCalls(otherTimer, 20));
    QCOMPARE(inScope.calls.load(), 0);
    // After the scope, attach asks for ticks again.
    timer.attach(afterScope.callback());
    QVERIFY(waitForCalls(inScope, 20));
    QVERIFY(waitForCalls(afterScope, 20));
    other.close();
    timer.close();
}

void TestHighResTimer::requestBeforeOpen()
{
    HighResTimer timer;
    Counter counter;
    timer.attachOnDemand(counter.callback());
    timer.requestTicks();
    std::this_thread::sleep_for(20ms);
    QCOMPARE(counter.calls.load(), 0);
    QVERIFY(timer.open(1));
    QVERIFY(waitForCalls(counter, 20));
    timer.close();
    // Closing keeps the request: the next open ticks at once.
    const int closed = counter.calls.load();
    QVERIFY(timer.open(1));
    QVERIFY(waitForCalls(counter, closed + 20));
    timer.close();
}

QTEST_GUILESS_MAIN(TestHighResTimer)
#include "tst_highres_timer.moc"
