#include "QGarbageCollectors.h"
#include "SpinLock.h"

#include <QPointer>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A collector of its own, so the test can end its life where it wants.
class LocalCollector : public QGarbageCollectors
{
public:
    LocalCollector() = default;
};

} // namespace

class TestSpinLockCollector : public QObject
{
    Q_OBJECT
private slots:
    void contendedCounter_data();
    void contendedCounter();
    void waiterYieldsEveryHundredAttempts();
    void lockerReleasesAtScopeEnd();

    void attachIgnoresNullAndDuplicates();
    void earlyDeletedObjectIsForgotten();
    void exitDeletesOnlyParentlessObjects();
};

void TestSpinLockCollector::contendedCounter_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("increments");
    QTest::newRow("two threads, a million each") << 2 << 1000000;
    QTest::newRow("sixteen threads") << 16 << 100000;
}

void TestSpinLockCollector::contendedCounter()
{
    QFETCH(int, threads);
    QFETCH(int, increments);

    SpinLock lock;
    // A plain, non-atomic counter: only the lock keeps it consistent.
    long long counter = 0;
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < increments; ++i) {
                SpinLocker locker(lock);
                ++counter;
            }
        });
    }
    go = true;
    for (auto& w : workers)
        w.join();
    QCOMPARE(counter, static_cast<long long>(threads) * increments);
}

void TestSpinLockCollector::waiterYieldsEveryHundredAttempts()
{
    SpinLock lock;
    lock.lock();

    std::vector<unsigned long> yields;
    std::atomic<size_t> yieldCount{0};
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        lock.lock([&](unsigned long attempts) {
            if (yields.size() < 64)
                yields.push_back(attempts);
            yieldCount.store(yields.size());
            sched_yield();
        });
        acquired = true;
        lock.unlock();
    });

    // Hold the lock until the waiter has yielded several times.
    QTRY_VERIFY_WITH_TIMEOUT(yieldCount.load() >= 5, 10000);
    QVERIFY(!acquired.load());
    lock.unlock();
    waiter.join();
    QVERIFY(acquired.load());

    QVERIFY(yields.size() >= 5);
    for (size_t i = 0; i < yields.size(); ++i)
        QCOMPARE(yields[i], static_cast<unsigned long>(i * 100));
}

void TestSpinLockCollector::lockerReleasesAtScopeEnd()
{
    SpinLock lock;
    {
        SpinLocker locker(lock);
    }
    // Were the flag still set, this would spin for ever; a second thread
    // proves the release is visible across threads.
    std::atomic<bool> done{false};
    std::thread other([&] {
        SpinLocker locker(lock);
        done = true;
    });
    other.join();
    QVERIFY(done.load());
}

void TestSpinLockCollector::attachIgnoresNullAndDuplicates()
{
    LocalCollector collector;
    QObject object;
    collector.attach(nullptr);
    collector.attach(&object);
    collector.attach(&object);
    QCOMPARE(collector.objects().size(), 1);
    QCOMPARE(collector.objects().first(), &object);
}

void TestSpinLockCollector::earlyDeletedObjectIsForgotten()
{
    auto* collector = new LocalCollector;
    auto* object = new QObject;
    collector->attach(object);
    delete object;
    QVERIFY(collector->objects().isEmpty());
    // Ending the collector must not touch the deleted object again (the
    // address sanitizer or valgrind would report a double delete here).
    delete collector;
}

void TestSpinLockCollector::exitDeletesOnlyParentlessObjects()
{
    QObject parent;
    QPointer<QObject> orphan = new QObject;
    QPointer<QObject> adopted = new QObject;
    {
        LocalCollector collector;
        collector.attach(orphan);
        collector.attach(adopted);
        adopted->setParent(&parent);
    }
    QVERIFY(orphan.isNull());
    QVERIFY(!adopted.isNull());
    QCOMPARE(adopted->parent(), &parent);
}

QTEST_GUILESS_MAIN(TestSpinLockCollector)
#include "tst_spinlock_collector.moc"
