// The stream thread's real-time set-up: the priority asked for within the
// user's limit, the scheduling class the thread really has afterwards
// (whatever this machine grants), and the locked, resident buffers.
#include "Control/driver/Stream/RealTimeThread.h"
#include "Control/driver/Stream/StreamKalyx2Abstract.h"
#include "Control/driver/Stream/StreamKalyx2Queue.h"
#include "Control/driver/Stream/StreamPackets.h"
#include "tarvResamplerThread.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>
#include <vector>

using kalyx2::stream::RealTimeThread;

namespace {

// Whether this machine grants a thread of this process real-time
// scheduling at `priority` (asked on a thread of its own).
bool realTimeGranted(int priority)
{
    bool granted = false;
    std::thread t([&] {
        {
            RealTimeThread rt(priority, {}, 0, "Probe");
            granted = rt.realTime();
        }
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    });
    t.join();
    return granted;
}

// A stream that notes the scheduling of the thread that hands it a receive
// packet.
class PolicyStream : public StreamKalyx2Abstract
{
public:
    void receiverProcess(_STRHDR*) override
    {
        sched_param param{};
        int policy = -1;
        pthread_getschedparam(pthread_self(), &policy, &param);
        priority = param.sched_priority;
        seenPolicy = policy;
    }
    void transmitterProcess(_STRHDR*) override {}
    void bandScopeProcess(_STRHDR*) override {}
    void sensorsProcess(_STRHDR*) override {}
    void buttonsProcess(_STRHDR*) override {}
    std::atomic<int> seenPolicy{-1};
    std::atomic<int> priority{-1};
};

// Policy and priority (fields 41 and 18 of /proc/self/task/N/stat, the
// latter as -1 - priority for real-time threads) of this process's threads
// named `name`.
QList<QPair<int, int>> threadsNamed(const QString& name)
{
    QList<QPair<int, int>> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        QFile stat(tasks.filePath(tid + "/stat"));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        if (QString::fromLatin1(comm.readAll()).trimmed() != name)
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the name in parentheses, from field 3 on.
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 38)
            found.append({f[38].toInt(), -1 - f[15].toInt()});
    }
    return found;
}

} // namespace

class TestRealTime : public QObject
{
    Q_OBJECT

private slots:
    void priorityWithinLimit_data();
    void priorityWithinLimit();
    void threadGetsWhatWasGranted();
    void soundProducersRunRealTime();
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

// The threads that feed the sound card's callback (the receive worker and
// the resampler's worker) run real-time below the stream thread where the
// machine grants it, so a busy machine does not hold them up past the
// callback's cushion; where it is refused they run normally.
void TestRealTime::soundProducersRunRealTime()
{
    const bool granted = realTimeGranted(7);
    const int expectedPolicy = granted ? SCHED_FIFO : SCHED_OTHER;

    PolicyStream stream;
    StreamKalyx2Queue worker(&stream);
    worker.open();
    _STRHDR packet{};
    QVERIFY(worker.buffer().push(&packet));
    QTRY_VERIFY_WITH_TIMEOUT(stream.seenPolicy.load() != -1, 30000);
    worker.close();
    QCOMPARE(stream.seenPolicy.load(), expectedPolicy);
    if (granted)
        QCOMPARE(stream.priority.load(), 7);

    tarvResamplerThread resampler;
    QVERIFY(resampler.init(39062.5, 48000.0));
    resampler.setObjectName(QStringLiteral("rtResampler"));
    resampler.open();
    QList<QPair<int, int>> threads;
    QTRY_VERIFY_WITH_TIMEOUT(!(threads = threadsNamed(QStringLiteral("rtResampler"))).isEmpty() &&
                                 threads.first().first == expectedPolicy,
                             30000);
    if (granted)
        QCOMPARE(threads.first().second, 7);
    resampler.close();
    qInfo("real time granted: %d", int(granted));
}

QTEST_GUILESS_MAIN(TestRealTime)
#include "tst_kalyx2_realtime.moc"
