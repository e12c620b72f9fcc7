/*
 * Checks a pointer that locks its own mutex around member access: copies share one object and one
 * mutex, the owning thread may lock it again, and other threads are kept out meanwhile. The last
 * case needs a process that dies, so the test program starts itself again with SAFE_PTR_CRASH set
 * and reads the exit status and error text of that child.
 */
#include "zq_thread_safe_ptr.h"

#include <QProcess>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

struct Counter
{
    // Not atomic on purpose: only the pointer's mutex keeps it exact.
    long value = 0;
    void add() { value = value + 1; }
};

} // namespace

class TestSafePtr : public QObject
{
    Q_OBJECT
private slots:
    void copiesShareObjectAndMutex()
    {
        auto a = zq::memory::make_safe_ptr<Counter>();
        auto b = a;
        b->add();
        QCOMPARE(a->value, 1L);
        QVERIFY(&a.mutex() == &b.mutex());
        auto c = zq::memory::make_safe_ptr<Counter>();
        QVERIFY(a != c);
        QVERIFY(&a.mutex() != &c.mutex());
    }

    void sameThreadMayNestLocks()
    {
        auto p = zq::memory::make_safe_ptr<Counter>();
        std::lock_guard<decltype(p)> outer(p);
        p->add(); // locks again on the same thread
        {
            std::lock_guard<decltype(p)> inner(p);
            p.get()->add();
        }
        QCOMPARE(p.get()->value, 2L);
    }

    void callsFromManyThreadsAreSerialised()
    {
        auto p = zq::memory::make_safe_ptr<Counter>();
        std::vector<std::thread> threads;
        // Each thread holds its own copy of p, yet the total is exact, 8 * 100000 = 800000,
        // because the copies lock one mutex.
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([p] {
                for (int i = 0; i < 100000; ++i)
                    p->add();
            });
        for (auto& t : threads)
            t.join();
        QCOMPARE(p->value, 800000L);
    }

    void blockLockKeepsOthersOut()
    {
        auto p = zq::memory::make_safe_ptr<Counter>();
        std::unique_lock<decltype(p)> lock(p);
        bool otherGotIn = true;
        // The attempt needs a second thread: on this one the re-entrant lock would simply be
        // granted again.
        std::thread other([&] { otherGotIn = p.try_lock(); if (otherGotIn) p.unlock(); });
        other.join();
        QVERIFY(!otherGotIn);
    }

    void emptyPointerStopsTheProgram()
    {
        if (qEnvironmentVariableIsSet("SAFE_PTR_CRASH")) {
            zq::memory::safe_ptr<Counter> empty;
            empty->add();
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SAFE_PTR_CRASH", "1");
        child.setProcessEnvironment(env);
        // Naming the function limits the child to this one case, where the variable sends it into
        // the branch above.
        child.start(QCoreApplication::applicationFilePath(), {"emptyPointerStopsTheProgram"});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(err.contains("m_ptr") && err.contains("get_for_write")
                     && err.contains("libs/zq_library/source/thread/zq_thread_safe_ptr"),
                 err.constData());
    }
};

QTEST_GUILESS_MAIN(TestSafePtr)
#include "tst_safe_ptr.moc"
