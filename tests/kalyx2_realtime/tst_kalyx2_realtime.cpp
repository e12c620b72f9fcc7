// The stream thread's real-time set-up: the priority asked for within the
// user's limit, the scheduling class the thread really has afterwards
// (whatever this machine grants), and the locked, resident buffers.
#include "Control/driver/Stream/RealTimeThread.h"

#include <QtTest>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>
#include <vector>

using kalyx2::stream::RealTimeThread;

class TestRealTime : public QObject
{
    Q_OBJECT

private slots:
    void priorityWithinLimit_data();
    void priorityWithinLimit();
    void threadGetsWhatWasGranted();
};

void TestRealTime::priorityWithinLimit_data()
{
    QTest::addColumn<int>("wanted");
    QTest::addColumn<qulonglong>("limit");
    QTest::addColumn<int>("expected");
    QTest::newRow("no limit set: the system decides") << 8 << 0ull << 8;
    QTest::newRow("limit above") << 8 << 95ull << 8;
    QTest::newRow("limit below") << 8 << 3ull << 3;
    QTest::newRow("limit equal") << 8 << 8ull << 8;
    QTest::newRow("unlimited") << 8 << qulonglong(RLIM_INFINITY) << 8;
    QTest::newRow("nothing wanted") << 0 << 95ull << 0;
}

void TestRealTime::priorityWithinLimit()
{
    QFETCH(int, wanted);
    QFETCH(qulonglong, limit);
    QFETCH(int, expected);
    QCOMPARE(RealTimeThread::grantablePriority(wanted, static_cast<unsigned long>(limit)), expected);
}

// On a thread of its own: after the set-up the thread's class is SCHED_FIFO
// at the reported priority exactly when real time was reported, and a
// locked buffer is resident (and, where locking was refused, the thread
// still runs normally).
void TestRealTime::threadGetsWhatWasGranted()
{
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<char> buffer(size_t(page) * 16);
    bool realTime = false;
    bool locked = false;
    int priority = -1;
    int policy = -1;
    int runningPriority = -1;
    int resident = 0;
    int policyAfter = -1;
    std::thread t([&] {
        {
            RealTimeThread rt(8, {{buffer.data(), buffer.size()}}, 64 * 1024);
            realTime = rt.realTime();
            locked = rt.locked();
            priority = rt.priority();
            sched_param param{};
            pthread_getschedparam(pthread_self(), &policy, &param);
            runningPriority = param.sched_priority;
            const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data()) & ~std::uintptr_t(page - 1);
            const size_t span = reinterpret_cast<std::uintptr_t>(buffer.data()) + buffer.size() - begin;
            std::vector<unsigned char> pages((span + size_t(page) - 1) / size_t(page));
            if (mincore(reinterpret_cast<void*>(begin), span, pages.data()) == 0)
                for (unsigned char p : pages)
                    resident += p & 1;
            else
                resident = -1;
        }
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policyAfter, &param);
        // Back to normal so nothing else of the test runs real-time.
        param.sched_priority = 0;
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    });
    t.join();
    if (realTime) {
        QCOMPARE(policy, SCHED_FIFO);
        QCOMPARE(runningPriority, priority);
        QVERIFY(priority >= 1 && priority <= 8);
        QCOMPARE(policyAfter, SCHED_FIFO); // the class stays for the thread's life
    } else {
        QCOMPARE(policy, SCHED_OTHER);
        QCOMPARE(priority, 0);
    }
    if (locked) {
        QVERIFY(resident >= 16);
    }
    // What this machine granted, for the log of the run.
    qInfo("real time %d (priority %d), locked %d", int(realTime), priority, int(locked));
}

QTEST_APPLESS_MAIN(TestRealTime)
#include "tst_kalyx2_realtime.moc"
