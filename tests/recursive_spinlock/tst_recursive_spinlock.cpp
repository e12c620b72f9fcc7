// The re-entrant spin lock: ownership and depth seen from two threads, the
// stops on a broken pairing (in a child process), and exact counts under
// contention.

#include "recursive_spinlock.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A thread that runs one job at a time for the test thread and waits for it,
// so that every step of a table row runs on a known, lasting thread.
class Peer
{
public:
    Peer() : m_thread([this] { loop(); }) {}
    ~Peer()
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

    void run(std::function<void()> job)
    {
        std::unique_lock<std::mutex> g(m_mutex);
        m_job = std::move(job);
        m_cv.notify_all();
        m_cv.wait(g, [this] { return !m_job; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> g(m_mutex);
        for (;;) {
            m_cv.wait(g, [this] { return m_stop || m_job; });
            if (m_job) {
                m_job();
                m_job = nullptr;
                m_cv.notify_all();
            } else if (m_stop) {
                return;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::function<void()> m_job;
    bool m_stop = false;
    std::thread m_thread;
};

// Runs `body` in a forked child and answers whether the child was stopped
// by SIGABRT.
bool abortsInChild(const std::function<void()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        body();
        _exit(0); // not stopped: the test fails
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
}

} // namespace

class tst_recursive_spinlock : public QObject
{
    Q_OBJECT

private slots:
    void twoThreads_data();
    void twoThreads();
    void lockWaitsForTheLastUnlock();
    void brokenPairingStops_data();
    void brokenPairingStops();
    void contendedIncrementsAreExact();
    void worksWithStandardGuards();
};

// Each row is a script of steps "<thread><op>", thread A (the test thread) or
// B (a peer): '+' try_lock answers true, '!' try_lock answers false,
// 'L' lock(), '-' unlock(), a digit: that thread's depth is that number.
void tst_recursive_spinlock::twoThreads_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("a new lock is free for any thread") << QStringList{"A0", "B0", "B+", "B1", "A0"};
    QTest::newRow("the owner takes it again: depth 2")
        << QStringList{"A+", "A1", "A+", "A2", "AL", "A3", "A-", "A-", "A1", "B!", "A-", "A0", "B+", "B1"};
    QTest::newRow("another thread is refused and changes nothing")
        << QStringList{"AL", "B!", "B0", "A1", "B!", "A1", "A-", "B+"};
    QTest::newRow("freed by the last unlock only")
        << QStringList{"A+", "A+", "A-", "B!", "A-", "B+", "A!", "B+", "B2", "B-", "A!", "B-", "A+", "A1", "A-"};
}

void tst_recursive_spinlock::twoThreads()
{
    QFETCH(QStringList, steps);
    recursive_spinlock lock;
    Peer b;
    for (const QString& step : steps) {
        const QChar who = step.at(0);
        const QChar op = step.at(1);
        bool ok = true;
        int depth = -1;
        auto act = [&] {
            if (op == '+')
                ok = lock.try_lock();
            else if (op == '!')
                ok = !lock.try_lock();
            else if (op == 'L')
                lock.lock();
            else if (op == '-')
                lock.unlock();
            else
                depth = lock.depth();
        };
        if (who == 'A')
            act();
        else
            b.run(act);
        QVERIFY2(ok, qPrintable(step));
        if (op.isDigit())
            QVERIFY2(depth == op.digitValue(), qPrintable(QStringLiteral("%1: depth %2").arg(step).arg(depth)));
    }
}

void tst_recursive_spinlock::lockWaitsForTheLastUnlock()
{
    recursive_spinlock lock;
    std::atomic<bool> started{false};
    std::atomic<bool> acquired{false};
    lock.lock();
    lock.lock();
    std::thread waiter([&] {
        started = true;
        lock.lock();
        acquired = true;
        lock.unlock();
    });
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), 30000);
    QVERIFY(!acquired.load()); // held at depth 2 by this thread
    lock.unlock();
    QVERIFY(!acquired.load()); // still held at depth 1
    QCOMPARE(lock.depth(), 1);
    lock.unlock();
    QTRY_VERIFY_WITH_TIMEOUT(acquired.load(), 30000);
    waiter.join();
    QVERIFY(lock.try_lock());
    QCOMPARE(lock.depth(), 1);
    lock.unlock();
}

void tst_recursive_spinlock::brokenPairingStops_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("unlock of a free lock") << 0;
    QTest::newRow("unlock by another thread") << 1;
    QTest::newRow("one unlock more than locks") << 2;
}

void tst_recursive_spinlock::brokenPairingStops()
{
    QFETCH(int, kind);
    const bool stopped = abortsInChild([kind] {
        recursive_spinlock lock;
        if (kind == 0) {
            lock.unlock();
        } else if (kind == 1) {
            lock.lock();
            std::thread other([&] { lock.unlock(); });
            other.join();
        } else {
            lock.lock();
            lock.lock();
            lock.unlock();
            lock.unlock();
            lock.unlock();
        }
    });
    QVERIFY(stopped);
}

void tst_recursive_spinlock::contendedIncrementsAreExact()
{
    constexpr int threads = 4;
    constexpr long perThread = 1000000;
    recursive_spinlock lock;
    long counter = 0;        // guarded by lock, deliberately not atomic
    long nestedChecks = 0;   // how often the owner saw its own depth 2
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (long i = 0; i < perThread; ++i) {
                if ((i + t) % 2) {
                    lock.lock();
                    ++counter;
                    lock.unlock();
                } else {
                    while (!lock.try_lock()) {
                    }
                    lock.lock(); // depth 2
                    if (lock.depth() == 2)
                        ++nestedChecks;
                    ++counter;
                    lock.unlock();
                    lock.unlock();
                }
            }
        });
    }
    go = true;
    for (auto& th : pool)
        th.join();
    QCOMPARE(counter, threads * perThread);
    QCOMPARE(nestedChecks, threads * perThread / 2);
    QVERIFY(lock.try_lock());
    QCOMPARE(lock.depth(), 1);
    lock.unlock();
}

void tst_recursive_spinlock::worksWithStandardGuards()
{
    recursive_spinlock lock;
    {
        std::lock_guard<recursive_spinlock> outer(lock);
        std::unique_lock<recursive_spinlock> inner(lock, std::try_to_lock);
        QVERIFY(inner.owns_lock());
        QCOMPARE(lock.depth(), 2);
        Peer b;
        bool refused = false;
        b.run([&] { refused = !lock.try_lock(); });
        QVERIFY(refused);
    }
    QCOMPARE(lock.depth(), 0);
    Peer b;
    bool taken = false;
    b.run([&] {
        taken = lock.try_lock();
        if (taken)
            lock.unlock();
    });
    QVERIFY(taken);
}

QTEST_GUILESS_MAIN(tst_recursive_spinlock)
#include "tst_recursive_spinlock.moc"
