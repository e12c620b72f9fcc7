#include "GlobalThreadPool.h"
#include "ThreadPoolImpl.h"

#include <QtTest>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A door that jobs wait at until the test opens it.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Waits up to `timeout` for `done`, polling.
template <typename F>
bool waitFor(F done, std::chrono::milliseconds timeout = 10s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Blocks the one worker of a single-worker pool and returns once it runs.
void stallWorker(tp::ThreadPoolImpl& pool, Gate& gate)
{
    std::atomic<bool> running{false};
    pool.post([&gate, &running] {
        running = true;
        gate.wait();
    });
    QVERIFY(waitFor([&] { return running.load(); }));
}

// Nanoseconds on a processor of every thread of this process but the
// calling one, from /proc (schedstat counts every short wake-up, which the
// clock-tick figures of stat can miss).
std::uint64_t otherThreadsCpuNs()
{
    const long self = static_cast<long>(syscall(SYS_gettid));
    std::uint64_t total = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        if (task.toLong() == self)
            continue;
        QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (!file.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        total += file.readAll().split(' ').value(0).toULongLong();
    }
    return total;
}

// A worker held back the way the scheduler may hold a thread it has just
// woken: while `worker` names it, its thread stops at its next look into a
// queue until the gate opens. The other workers go on.
struct Hold
{
    std::atomic<std::size_t> worker{static_cast<std::size_t>(-1)};
    std::atomic<bool> reached{false};
    Gate gate;
};
std::atomic<Hold*> hold{nullptr};

template <typename T>
class HeldQueue : public tp::MPMCBoundedQueue<T>
{
public:
    using tp::MPMCBoundedQueue<T>::MPMCBoundedQueue;
    bool pop(T& task)
    {
        Hold* h = hold.load();
        if (h && tp::detail::thread_id == h->worker.load()) {
            h->reached = true;
            h->gate.wait();
        }
        return tp::MPMCBoundedQueue<T>::pop(task);
    }
};

} // namespace

class TestThreadPool : public QObject
{
    Q_OBJECT
private slots:
    void queueRejectsBadSizes_data();
    void queueRejectsBadSizes();
    void queueIsBoundedFifo_data();
    void queueIsBoundedFifo();
    void emptyFunctionThrows();
    void movedFunctionIsEmpty();
    void assignedCallableReplacesHeldOne();
    void poolSizeFromHardware_data();
    void poolSizeFromHardware();
    void usableProcessorsFollowAffinity_data();
    void usableProcessorsFollowAffinity();
    void globalPoolIsOneObject();
    void everyJobRunsOnce_data();
    void everyJobRunsOnce();
    void sparsePostsWakeTheirWorker_data();
    void sparsePostsWakeTheirWorker();
    void heldWorkersTaskGoesToItsThief_data();
    void heldWorkersTaskGoesToItsThief();
    void idlePoolUsesNoProcessor_data();
    void idlePoolUsesNoProcessor();
    void outsidePostsGoRoundRobinAndOnlyDonorSteals();
    void jobPostedFromJobStaysOnItsWorker();
    void fullQueueThrows();
    void postOrDropCountsDroppedJobs();
    void throwingJobKeepsWorker();
    void queuedJobsAreDroppedAtDestruction();
};

void TestThreadPool::queueRejectsBadSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << false;
    QTest::newRow("2") << 2 << true;
    QTest::newRow("3") << 3 << false;
    QTest::newRow("1000") << 1000 << false;
    QTest::newRow("1024") << 1024 << true;
}

void TestThreadPool::queueRejectsBadSizes()
{
    QFETCH(int, size);
    QFETCH(bool, valid);
    try {
        tp::MPMCBoundedQueue<int> queue(static_cast<std::size_t>(size));
        QVERIFY(valid);
        QCOMPARE(queue.capacity(), static_cast<std::size_t>(size));
    } catch (const std::invalid_argument& e) {
        QVERIFY(!valid);
        QCOMPARE(QString(e.what()), QString("buffer size should be a power of 2"));
    }
}

void TestThreadPool::queueIsBoundedFifo_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rounds");
    QTest::newRow("2 cells, one round") << 2 << 1;
    QTest::newRow("8 cells, wraps five times") << 8 << 5;
    QTest::newRow("1024 cells, wraps twice") << 1024 << 2;
}

void TestThreadPool::queueIsBoundedFifo()
{
    QFETCH(int, size);
    QFETCH(int, rounds);
    tp::MPMCBoundedQueue<int> queue(static_cast<std::size_t>(size));
    int next = 0;
    for (int round = 0; round < rounds; ++round) {
        const int first = next;
        for (int i = 0; i < size; ++i)
            QVERIFY(queue.push(next++));
        QVERIFY(!queue.push(-1));
        for (int i = 0; i < size; ++i) {
            int value = -1;
            QVERIFY(queue.pop(value));
            QCOMPARE(value, first + i);
        }
        int value = -1;
        QVERIFY(!queue.pop(value));
    }
}

void TestThreadPool::emptyFunctionThrows()
{
    tp::FixedFunction<void(), 128> empty;
    QVERIFY(!empty);
    try {
        empty();
        QFAIL("an empty function was called");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), QString("call of empty functor"));
    }
}

void TestThreadPool::movedFunctionIsEmpty()
{
    auto token = std::make_shared<int>(7);
    int seen = 0;
    tp::FixedFunction<void(), 128> first([token, &seen] { seen = *token; });
    QCOMPARE(token.use_count(), 2L);
    tp::FixedFunction<void(), 128> second(std::move(first));
    QVERIFY(!first);
    QCOMPARE(token.use_count(), 2L); // moved, not copied
    second();
    QCOMPARE(seen, 7);
    second = tp::FixedFunction<void(), 128>();
    QCOMPARE(token.use_count(), 1L); // the replaced callable was destroyed
}

// A callable assigned straight into a holder (as a queue cell takes a
// posted job) is built in place: the held one is destroyed first, and a copy
// that throws leaves the holder empty instead of half-built.
void TestThreadPool::assignedCallableReplacesHeldOne()
{
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    tp::FixedFunction<int(), 128> f([first] { return *first; });
    QCOMPARE(f(), 1);
    f = [second] { return *second + 40; };
    QCOMPARE(first.use_count(), 1L);
    QCOMPARE(second.use_count(), 2L);
    QCOMPARE(f(), 42);

    struct CopyThrows
    {
        CopyThrows() = default;
        CopyThrows(const CopyThrows&) { throw std::runtime_error("copy failed"); }
        CopyThrows(CopyThrows&&) noexcept = default;
        int operator()() const { return 5; }
    };
    const CopyThrows source;
    try {
        f = source;
        QFAIL("the copy did not throw");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), QString("copy failed"));
    }
    QCOMPARE(second.use_count(), 1L);
    QVERIFY(!f);
    f = CopyThrows();
    QCOMPARE(f(), 5);
}

void TestThreadPool::poolSizeFromHardware_data()
{
    QTest::addColumn<unsigned>("hardware");
    QTest::addColumn<int>("workers");
    QTest::newRow("unknown") << 0u << 1;
    QTest::newRow("one") << 1u << 1;
    QTest::newRow("two") << 2u << 2;
    QTest::newRow("sixteen") << 16u << 16;
}

void TestThreadPool::poolSizeFromHardware()
{
    QFETCH(unsigned, hardware);
    QFETCH(int, workers);
    const tp::ThreadPoolOptions options = TP::GlobalThreadPool::options(hardware);
    QCOMPARE(static_cast<int>(options.threadCount()), workers);
    QCOMPARE(static_cast<int>(options.queueSize()), 1024);
}

void TestThreadPool::usableProcessorsFollowAffinity_data()
{
    QTest::addColumn<int>("allowed");
    QTest::newRow("pinned to one") << 1;
    QTest::newRow("pinned to two") << 2;
    QTest::newRow("pinned to three") << 3;
}

void TestThreadPool::usableProcessorsFollowAffinity()
{
    QFETCH(int, allowed);
    cpu_set_t mine;
    CPU_ZERO(&mine);
    QCOMPARE(::sched_getaffinity(0, sizeof mine, &mine), 0);
    if (CPU_COUNT(&mine) < allowed)
        QSKIP("this test may use fewer processors than the row pins to");
    // A thread of its own is pinned to the first `allowed` of this thread's
    // processors, as taskset or a cpuset would pin the program.
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < allowed; ++cpu)
        if (CPU_ISSET(cpu, &mine)) {
            CPU_SET(cpu, &pinned);
            ++taken;
        }
    int set = -1;
    unsigned seen = 0;
    std::thread probe([&] {
        set = ::sched_setaffinity(0, sizeof pinned, &pinned);
        seen = TP::GlobalThreadPool::usableProcessors();
    });
    probe.join();
    QCOMPARE(set, 0);
    QCOMPARE(seen, unsigned(allowed));
    QCOMPARE(TP::GlobalThreadPool::usableProcessors(), unsigned(CPU_COUNT(&mine)));
}

void TestThreadPool::globalPoolIsOneObject()
{
    tp::ThreadPoolImpl* first = &TP::GlobalThreadPool::instance();
    QCOMPARE(&TP::GlobalThreadPool::instance(), first);
    QCOMPARE(first->size(), TP::GlobalThreadPool::options(TP::GlobalThreadPool::usableProcessors()).threadCount());
    std::atomic<bool> ran{false};
    first->post([&ran] { ran = true; });
    QVERIFY(waitFor([&] { return ran.load(); }));
}

void TestThreadPool::everyJobRunsOnce_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("producers");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("uneven"); // some jobs take long, so idle workers steal
    QTest::newRow("1 worker, 4 producers") << 1 << 4 << 20000 << false;
    QTest::newRow("4 workers, 1 producer") << 4 << 1 << 50000 << false;
    QTest::newRow("4 workers, 6 producers") << 4 << 6 << 60000 << false;
    QTest::newRow("3 workers, 3 producers, uneven jobs") << 3 << 3 << 6000 << true;
}

void TestThreadPool::everyJobRunsOnce()
{
    QFETCH(int, workers);
    QFETCH(int, producers);
    QFETCH(int, jobs);
    QFETCH(bool, uneven);

    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(jobs));
    std::vector<std::atomic<int>> ranOn(static_cast<std::size_t>(jobs));
    std::atomic<int> done{0};
    std::atomic<int> full{0};
    {
        tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(static_cast<std::size_t>(workers), 1024));
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&, p] {
                std::mt19937 random(1234u + static_cast<unsigned>(p));
                for (int j = p; j < jobs; j += producers) {
                    // Every worker but 0 gets a slow job now and then, so its
                    // queue fills while the worker before it runs dry.
                    const bool slow = uneven && random() % 50 == 0;
                    auto job = [&, j, slow] {
                        if (slow)
                            std::this_thread::sleep_for(3ms);
                        ranOn[static_cast<std::size_t>(j)] = static_cast<int>(tp::detail::thread_id);
                        runs[static_cast<std::size_t>(j)].fetch_add(1);
                        done.fetch_add(1);
                    };
                    while (!pool.tryPost(job)) {
                        full.fetch_add(1);
                        std::this_thread::yield();
                    }
                }
            });
        }
        for (auto& t : threads)
            t.join();
        QVERIFY2(waitFor([&] { return done.load() == jobs; }, 60s), qPrintable(QString::number(done.load())));
    }
    for (int j = 0; j < jobs; ++j)
        QCOMPARE(runs[static_cast<std::size_t>(j)].load(), 1);
    for (int j = 0; j < jobs; ++j)
        QVERIFY(ranOn[static_cast<std::size_t>(j)].load() < workers);
}

void TestThreadPool::sparsePostsWakeTheirWorker_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("producers");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("maxGapUs"); // pause between two posts of a producer: 0 .. maxGapUs
    QTest::newRow("4 workers, 1 producer, gaps up to 300 us") << 4 << 1 << 2000 << 300;
    QTest::newRow("4 workers, 3 producers, gaps up to 40 us") << 4 << 3 << 6000 << 40;
    QTest::newRow("3 workers, 2 producers, gaps up to 5 us") << 3 << 2 << 10000 << 5;
    QTest::newRow("1 worker, 2 producers, gaps up to 40 us") << 1 << 2 << 4000 << 40;
}

// Jobs posted now and then, so that workers keep going to sleep, looking
// for work and being woken while posts arrive: every job runs once, and no
// job waits in a sleeping worker's queue until that worker's long sleep runs
// out (a post to a sleeping worker wakes it).
void TestThreadPool::sparsePostsWakeTheirWorker()
{
    QFETCH(int, workers);
    QFETCH(int, producers);
    QFETCH(int, jobs);
    QFETCH(int, maxGapUs);

    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(jobs));
    std::atomic<int> done{0};
    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(static_cast<std::size_t>(workers), 1024));
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            std::mt19937 random(99u + static_cast<unsigned>(p));
            std::uniform_int_distribution<int> gap(0, maxGapUs);
            for (int j = p; j < jobs; j += producers) {
                auto job = [&runs, &done, j] {
                    runs[static_cast<std::size_t>(j)].fetch_add(1);
                    done.fetch_add(1);
                };
                // A worker preempted for long on a loaded machine may let its
                // queue fill: try the next one.
                while (!pool.tryPost(job))
                    std::this_thread::yield();
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(gap(random));
                while (std::chrono::steady_clock::now() < until) {
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    QVERIFY2(waitFor([&] { return done.load() == jobs; }, 60s), qPrintable(QString::number(done.load())));
    for (int j = 0; j < jobs; ++j)
        QCOMPARE(runs[static_cast<std::size_t>(j)].load(), 1);
    QCOMPARE(pool.missedWakes(), std::uint64_t(0));
}

void TestThreadPool::heldWorkersTaskGoesToItsThief_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("held");
    QTest::newRow("2 workers, worker 1 held") << 2 << 1;
    QTest::newRow("3 workers, worker 0 held") << 3 << 0;
    QTest::newRow("8 workers, worker 5 held") << 8 << 5;
}

// A task posted to a sleeping worker whose thread does not get to run after
// the wake is taken by the worker that steals from it, woken by the same
// post, not left until the thief's own sleep runs out.
void TestThreadPool::heldWorkersTaskGoesToItsThief()
{
    QFETCH(int, workers);
    QFETCH(int, held);
    Hold theHold;
    hold = &theHold;
    tp::BasicThreadPool<tp::FixedFunction<void(), 128>, HeldQueue> pool(
        tp::ThreadPoolOptions(static_cast<std::size_t>(workers), 64));
    // Whatever fails, the held worker is let go before the pool is stopped.
    struct Release
    {
        Hold& h;
        ~Release()
        {
            h.worker = static_cast<std::size_t>(-1);
            h.gate.open();
            hold = nullptr;
        }
    } release{theHold};

    // The next post from outside goes to the held worker's queue.
    std::atomic<int> done{0};
    for (int i = 0; i < held; ++i)
        pool.post([&done] { done.fetch_add(1); });
    QVERIFY(waitFor([&] { return done.load() == held; }, 30s));
    // All asleep, and past any 1 ms wait begun while a donor was still
    // awake: each waits for a post now.
    QVERIFY(waitFor([&] { return pool.sleepingWorkers() == workers; }, 30s));
    std::this_thread::sleep_for(20ms);
    QVERIFY(waitFor([&] { return pool.sleepingWorkers() == workers; }, 30s));

    theHold.worker = static_cast<std::size_t>(held);
    std::atomic<int> ranOn{-1};
    pool.post([&ranOn] { ranOn = static_cast<int>(tp::detail::thread_id); });
    QVERIFY(waitFor([&] { return theHold.reached.load(); }, 30s));
    QVERIFY(waitFor([&] { return ranOn.load() >= 0; }, 30s));
    QCOMPARE(ranOn.load(), (held + workers - 1) % workers);
    QCOMPARE(pool.missedWakes(), std::uint64_t(0));
    QCOMPARE(pool.lateFinds(), std::uint64_t(0));
}

void TestThreadPool::idlePoolUsesNoProcessor_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("burst"); // jobs run just before the pool falls idle
    QTest::newRow("4 workers, never used") << 4 << 0;
    QTest::newRow("4 workers, after a burst") << 4 << 20000;
    QTest::newRow("1 worker, after a burst") << 1 << 5000;
}

// Once its work is done an idle pool sleeps: its threads together use under
// 1 % of one processor over 5 s (a worker that spun or woke every
// millisecond for nothing would use far more).
void TestThreadPool::idlePoolUsesNoProcessor()
{
    QFETCH(int, workers);
    QFETCH(int, burst);
    QVERIFY(QFile::exists(QStringLiteral("/proc/self/task/%1/schedstat").arg(syscall(SYS_gettid))));
    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(static_cast<std::size_t>(workers), 1024));
    std::atomic<int> done{0};
    for (int i = 0; i < burst; ++i) {
        while (!pool.tryPost([&done] { done.fetch_add(1); }))
            std::this_thread::yield();
    }
    QVERIFY(waitFor([&] { return done.load() == burst; }, 60s));
    // Let the workers finish looking for more work and fall asleep.
    std::this_thread::sleep_for(200ms);
    const std::uint64_t before = otherThreadsCpuNs();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(5s);
    const double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double busy = double(otherThreadsCpuNs() - before) / wall;
    QVERIFY2(busy < 0.01, qPrintable(QStringLiteral("idle pool used %1 % of a processor").arg(busy * 100.0)));
    // And it still takes work at once after the long sleep.
    std::atomic<bool> ran{false};
    pool.post([&ran] { ran = true; });
    QVERIFY(waitFor([&] { return ran.load(); }));
}

void TestThreadPool::outsidePostsGoRoundRobinAndOnlyDonorSteals()
{
    // Posted from the test thread, job j lands in queue j mod n. Only that
    // queue's worker or the worker before it (whose donor it is) may run it.
    // Queue 1 gets all the slow jobs, so worker 0 runs dry and steals.
    const int workers = 4;
    const int jobs = 4000;
    std::vector<std::atomic<int>> ranOn(jobs);
    std::atomic<int> done{0};
    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(workers, 1024));
    for (int j = 0; j < jobs; ++j) {
        pool.post([&, j] {
            ranOn[static_cast<std::size_t>(j)] = static_cast<int>(tp::detail::thread_id);
            if (j % workers == 1)
                std::this_thread::sleep_for(100us);
            done.fetch_add(1);
        });
    }
    QVERIFY(waitFor([&] { return done.load() == jobs; }));
    int stolen = 0;
    for (int j = 0; j < jobs; ++j) {
        const int queue = j % workers;
        const int ran = ranOn[static_cast<std::size_t>(j)].load();
        QVERIFY2(ran == queue || ran == (queue + workers - 1) % workers,
                 qPrintable(QString("job %1 of queue %2 ran on worker %3").arg(j).arg(queue).arg(ran)));
        stolen += ran != queue;
    }
    QVERIFY(stolen > 0);
}

void TestThreadPool::jobPostedFromJobStaysOnItsWorker()
{
    const int workers = 4;
    const int parents = 400;
    std::vector<std::atomic<int>> parentOn(parents);
    std::vector<std::atomic<int>> childOn(parents);
    std::atomic<int> done{0};
    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(workers, 1024));
    for (int j = 0; j < parents; ++j) {
        pool.post([&, j] {
            parentOn[static_cast<std::size_t>(j)] = static_cast<int>(tp::detail::thread_id);
            pool.post([&, j] {
                childOn[static_cast<std::size_t>(j)] = static_cast<int>(tp::detail::thread_id);
                done.fetch_add(1);
            });
        });
    }
    QVERIFY(waitFor([&] { return done.load() == parents; }));
    for (int j = 0; j < parents; ++j) {
        const int parent = parentOn[static_cast<std::size_t>(j)].load();
        const int child = childOn[static_cast<std::size_t>(j)].load();
        QVERIFY2(child == parent || child == (parent + workers - 1) % workers,
                 qPrintable(QString("parent on %1, child on %2").arg(parent).arg(child)));
    }
}

void TestThreadPool::fullQueueThrows()
{
    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(1, 1024));
    Gate gate;
    stallWorker(pool, gate);
    std::atomic<int> ran{0};
    for (int i = 0; i < 1024; ++i)
        pool.post([&ran] { ran.fetch_add(1); });
    try {
        pool.post([&ran] { ran.fetch_add(1000); });
        QFAIL("the 1025th post did not throw");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), QString("thread pool queue is full"));
    }
    QVERIFY(!pool.tryPost([&ran] { ran.fetch_add(1000); }));
    gate.open();
    QVERIFY(waitFor([&] { return ran.load() == 1024; }));
    std::this_thread::sleep_for(20ms);
    QCOMPARE(ran.load(), 1024);
}

void TestThreadPool::postOrDropCountsDroppedJobs()
{
    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(1, 16));
    Gate gate;
    stallWorker(pool, gate);
    std::atomic<std::uint64_t> dropped{0};
    std::atomic<int> ran{0};
    int accepted = 0;
    for (int i = 0; i < 20; ++i)
        accepted += tp::postOrDrop(pool, [&ran] { ran.fetch_add(1); }, dropped);
    QCOMPARE(accepted, 16);
    QCOMPARE(dropped.load(), std::uint64_t(4));
    gate.open();
    QVERIFY(waitFor([&] { return ran.load() == 16; }));
}

void TestThreadPool::throwingJobKeepsWorker()
{
    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(1, 8));
    std::atomic<bool> ran{false};
    pool.post([] { throw std::runtime_error("job failed"); });
    pool.post([] { throw 42; });
    pool.post(tp::FixedFunction<void(), 128>()); // empty: its call throws
    pool.post([&ran] { ran = true; });
    QVERIFY(waitFor([&] { return ran.load(); }));
}

void TestThreadPool::queuedJobsAreDroppedAtDestruction()
{
    auto token = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    Gate gate;
    std::thread opener;
    {
        tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(1, 64));
        stallWorker(pool, gate);
        for (int i = 0; i < 10; ++i)
            pool.post([token, &ran] { ran.fetch_add(1); });
        QCOMPARE(token.use_count(), 11L);
        // The stalled job ends only after the destructor has stopped the worker.
        opener = std::thread([&gate] {
            std::this_thread::sleep_for(200ms);
            gate.open();
        });
    }
    opener.join();
    QCOMPARE(ran.load(), 0);
    QCOMPARE(token.use_count(), 1L);
}

QTEST_GUILESS_MAIN(TestThreadPool)
#include "tst_threadpool.moc"
