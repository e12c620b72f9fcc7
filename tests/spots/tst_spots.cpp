// The program-wide spot store: one spot per station, the oldest dropped
// beyond the maximum, ageing and expiry once a second, removal by callsign
// however it is written, and use from several threads at once; and the older
// spot list that reads cluster lines itself.

#include "SpotManager.h"
#include "SpotServer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// A test that has to tell a new spot from the one it replaced passes its own frequency, since both
// carry the same callsign.
Spot makeSpot(const QString& call, unsigned long long hz = 7000000, QColor colour = Qt::red)
{
    return Spot(QString(call), QStringLiteral("cw"), hz, std::move(colour), QStringLiteral("cq"));
}

// Goes from the oldest spot to the newest. The store hands callsigns back with two blanks on
// either side, so expected texts are written as "  K1ABC  ".
QStringList calls()
{
    QStringList out;
    for (const Spot& s : SpotServer::instance()->spots())
        out << s.callsign();
    return out;
}

// Empties the older list (its spots are owned by the caller once removed).
void clearManager()
{
    SpotManager* list = SpotManager::instance();
    for (SpotManager::Spot* spot : list->spots()) {
        // Taken out first and deleted after, so that the list does not hold a pointer to a dead
        // spot.
        list->remove(spot);
        delete spot;
    }
}

// Goes from front to back, which here means the newest entry first, the reverse of calls(). These
// callsigns carry no padding.
QStringList managerCalls()
{
    QStringList out;
    for (const SpotManager::Spot* s : SpotManager::instance()->spots())
        out << s->callsign;
    return out;
}

} // namespace

// Both stores are single objects that live on from one test to the next, so a test has to start
// from an emptied store and put back any lifetime, maximum or timeout it changed.
class TestSpots : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row. It empties the newer store
    // only; tests of the older list call clearManager() themselves.
    void init() { SpotServer::instance()->clear(); }

    void spotKeepsItsFields()
    {
        const Spot spot(QStringLiteral("K1ABC"), QStringLiteral("ssb"), 14250000ULL, QColor(1, 2, 3),
                        QStringLiteral("up 5"));
        // The constructor pads the callsign with two blanks on each side; the other fields come
        // back as given.
        QCOMPARE(spot.callsign(), QStringLiteral("  K1ABC  "));
        QCOMPARE(spot.mode(), QStringLiteral("ssb"));
        QCOMPARE(spot.frequency(), 14250000ULL);
        QCOMPARE(spot.colour(), QColor(1, 2, 3));
        QCOMPARE(spot.text(), QStringLiteral("up 5"));
        // The lifetime is not a constructor argument: a fresh spot starts with 600 seconds until
        // setLifetime() or a store says otherwise.
        QCOMPARE(spot.lifetime(), 600);
    }

    // Age over lifetime, kept within 0..1, and carried by copies.
    void lifeProgress_data()
    {
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<float>("progress");
        QTest::newRow("new") << 600 << 0 << 0.0f;
        QTest::newRow("a tenth") << 600 << 60 << 0.1f;
        QTest::newRow("half") << 600 << 300 << 0.5f;
        QTest::newRow("end of life") << 600 << 600 << 1.0f;
        // 900 / 600 would be 1.5, which is cut to 1.
        QTest::newRow("past the end stays 1") << 600 << 900 << 1.0f;
        // With a lifetime of 0 there is nothing to divide by, so the result is set by the age: 0
        // at age 0, and 1 after a tick.
        QTest::newRow("no lifetime, new") << 0 << 0 << 0.0f;
        QTest::newRow("no lifetime, one tick") << 0 << 1 << 1.0f;
    }

    void lifeProgress()
    {
        QFETCH(int, lifetime);
        QFETCH(int, ticks);
        QFETCH(float, progress);
        Spot spot = makeSpot(QStringLiteral("K1ABC"));
        spot.setLifetime(lifetime);
        // One increment is one second of age. Comparing addresses shows that ++ returns the spot
        // itself and not a copy, which is what makes a chained ++ ++spot count twice.
        for (int i = 0; i < ticks; ++i)
            QCOMPARE(&++spot, &spot);
        QCOMPARE(spot.age(), static_cast<unsigned long long>(ticks));
        // Compared with a tolerance, because 60 / 600 worked out in float need not have the same
        // bits as the literal 0.1f.
        QVERIFY2(qAbs(spot.lifeProgress() - progress) < 1e-6f, qPrintable(QString::number(spot.lifeProgress())));
        const Spot copy = spot;
        QCOMPARE(copy.age(), spot.age());
        QCOMPARE(copy.lifeProgress(), spot.lifeProgress());
    }

    // The other tests fetch the store afresh and rely on getting the same object with the same
    // contents.
    void oneStore()
    {
        QVERIFY(SpotServer::instance() != nullptr);
        QCOMPARE(SpotServer::instance(), SpotServer::instance());
    }

    // A repeat of a stored callsign: the old spot goes (one changed()), the
    // new one comes at the end, new, with the store's lifetime (another).
    void appendReplacesTheSameStation()
    {
        SpotServer* store = SpotServer::instance();
        QSignalSpy changed(store, &SpotServer::changed);
        store->append(makeSpot(QStringLiteral("K1ABC"), 7010000));
        // Ageing the first spot makes the later check for age 0 meaningful: an entry merely
        // updated in place would still be 5 seconds old.
        for (int i = 0; i < 5; ++i)
            store->ageSpots();
        QCOMPARE(store->spots().first().age(), 5ULL);
        store->append(makeSpot(QStringLiteral("DL1XYZ")));
        // One signal for each of the two appends; the five ticks dropped nothing and stayed
        // silent.
        QCOMPARE(changed.count(), 2);
        Spot repeat = makeSpot(QStringLiteral("K1ABC"), 7020000);
        // Differs from the store's lifetime on purpose, to show that append() overwrites what the
        // spot brought along.
        repeat.setLifetime(30);
        // True means that a spot with this callsign is stored already, so append() will replace
        // it.
        QVERIFY(store->avalible(repeat));
        store->append(std::move(repeat));
        // 2 so far, plus one for the old K1ABC going and one for the new one coming.
        QCOMPARE(changed.count(), 4);
        QCOMPARE(calls(), QStringList({QStringLiteral("  DL1XYZ  "), QStringLiteral("  K1ABC  ")}));
        const Spot last = store->spots().last();
        QCOMPARE(last.frequency(), 7020000ULL);
        QCOMPARE(last.age(), 0ULL);
        QCOMPARE(last.lifetime(), store->lifetime());
    }

    // Which stored spot a new one replaces: exactly the same callsign text.
    // Every producer upper-cases its callsigns; one written otherwise is
    // another text and stays beside it (removal by callsign ignores case).
    void avalibleIsTheExactText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("available");
        QTest::newRow("same") << "K1ABC" << "K1ABC" << true;
        QTest::newRow("other case") << "K1ABC" << "k1abc" << false;
        QTest::newRow("other call") << "K1ABC" << "K1ABD" << false;
        // Stricter than operator==, which treats runs of blanks as one: these two spots would
        // compare equal, yet they are stored side by side.
        QTest::newRow("inner blanks differ") << "VK2 ABC" << "VK2  ABC" << false;
    }
    void avalibleIsTheExactText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, available);
        SpotServer* store = SpotServer::instance();
        store->append(makeSpot(stored));
        QCOMPARE(store->avalible(makeSpot(asked)), available);
        // The frequency differs from the default of makeSpot(), so the last check can tell that
        // the spot at the end is the new one, whether or not it replaced the other.
        store->append(makeSpot(asked, 7050000));
        QCOMPARE(store->count(), available ? 1 : 2);
        QCOMPARE(store->spots().last().frequency(), 7050000ULL);
    }

    // remove(const Spot&): only when the exact text is stored, then every
    // spot of that station (blanks simplified) goes, with one changed().
    void removeBySpot()
    {
        SpotServer* store = SpotServer::instance();
        store->append(makeSpot(QStringLiteral("K1ABC")));
        store->append(makeSpot(QStringLiteral("DL1XYZ")));
        QSignalSpy changed(store, &SpotServer::changed);
        // Other letter case, so no stored text matches and nothing happens. The overload that
        // takes a string would have removed the spot.
        store->remove(makeSpot(QStringLiteral("k1abc")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store->count(), 2);
        store->remove(makeSpot(QStringLiteral("K1ABC")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(calls(), QStringList{QStringLiteral("  DL1XYZ  ")});
        // The station is gone by now; a removal that finds nothing sends no signal.
        store->remove(makeSpot(QStringLiteral("K1ABC")));
        QCOMPARE(changed.count(), 1);
    }

    // Equality: the padding and runs of blanks do not count, letter case does.
    void spotEquality()
    {
        // The blanks given here come on top of the padding the constructor adds, and both are
        // ignored.
        QVERIFY(makeSpot(QStringLiteral("K1ABC")) == makeSpot(QStringLiteral(" K1ABC ")));
        QVERIFY(makeSpot(QStringLiteral("VK2 ABC")) == makeSpot(QStringLiteral("VK2   ABC")));
        QVERIFY(makeSpot(QStringLiteral("K1ABC")) != makeSpot(QStringLiteral("k1abc")));
        QVERIFY(makeSpot(QStringLiteral("K1ABC")) != makeSpot(QStringLiteral("K1ABCD")));
    }

    // A copy or a moved spot carries age and lifetime but starts with a zero
    // rect; assignment keeps the target's rect.
    void copiesStartWithoutARect()
    {
        Spot spot = makeSpot(QStringLiteral("K1ABC"), 14025000);
        QCOMPARE(spot.rect(), QRectF());
        spot.setLifetime(90);
        // Two ticks, so an age of 2 in the checks below can only have come from this spot.
        ++ ++spot;
        spot.setRect(QRectF(10, 20, 30, 40));
        QCOMPARE(spot.rect(), QRectF(10, 20, 30, 40));

        const Spot copy(spot);
        QCOMPARE(copy.rect(), QRectF());
        QCOMPARE(copy.age(), 2ULL);
        QCOMPARE(copy.lifetime(), 90);
        QCOMPARE(copy.frequency(), 14025000ULL);
        // A separate copy to move from, because spot itself is still needed for the assignment and
        // the store further down.
        Spot source(spot);
        const Spot moved(std::move(source));
        QCOMPARE(moved.rect(), QRectF());
        QCOMPARE(moved.age(), 2ULL);
        QCOMPARE(moved.callsign(), QStringLiteral("  K1ABC  "));

        Spot target = makeSpot(QStringLiteral("DL1XYZ"));
        target.setRect(QRectF(1, 2, 3, 4));
        // Everything but the rect comes from the source: the target keeps its place (1, 2, 3, 4)
        // and takes over callsign and age.
        target = spot;
        QCOMPARE(target.rect(), QRectF(1, 2, 3, 4));
        QCOMPARE(target.callsign(), QStringLiteral("  K1ABC  "));
        QCOMPARE(target.age(), 2ULL);
        Spot other = makeSpot(QStringLiteral("W1AW"));
        target = std::move(other);
        QCOMPARE(target.rect(), QRectF(1, 2, 3, 4));
        QCOMPARE(target.callsign(), QStringLiteral("  W1AW  "));
        QCOMPARE(target.age(), 0ULL);

        // What the panorama takes from the store carries the store's age.
        SpotServer* store = SpotServer::instance();
        // append() replaces the lifetime but keeps the age a spot arrives with: 2 on arrival and
        // one tick make 3.
        store->append(Spot(spot));
        store->ageSpots();
        QCOMPARE(store->spots().first().age(), 3ULL);
        QCOMPARE(store->spots().first().rect(), QRectF());
    }

    // A tick ages every spot by a second; only ticks that drop a spot tell.
    void ageingTick()
    {
        // The ticks are made by hand. No event loop runs in this test, so the store's own timer
        // cannot add any in between.
        SpotServer* store = SpotServer::instance();
        store->setLifeTime(3);
        store->append(makeSpot(QStringLiteral("K1ABC")));
        store->ageSpots();
        // K1ABC is one second old at this point, which keeps the two spots one tick apart until
        // each is dropped.
        store->append(makeSpot(QStringLiteral("DL1XYZ")));
        QSignalSpy changed(store, &SpotServer::changed);
        store->ageSpots();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store->spots().first().age(), 2ULL);
        QCOMPARE(store->spots().last().age(), 1ULL);
        // The third tick ends K1ABC's life.
        store->ageSpots();
        // A spot goes as soon as its age reaches the lifetime, not one tick later: K1ABC is now 3
        // of 3 seconds old, DL1XYZ 2 of 3.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(calls(), QStringList{QStringLiteral("  DL1XYZ  ")});
        store->ageSpots();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(store->count(), 0);
        // init() only clears the spots, and later tests count on the default lifetime.
        store->setLifeTime(SpotServer::DefaultLifetimeS);
    }

    // 600 s -> 60 s while a spot is 120 s old: the change tells once and
    // keeps the spot; the next tick drops it.
    void shorterLifetime()
    {
        SpotServer* store = SpotServer::instance();
        // Holds only as long as the tests that change the lifetime put it back; the numbers below
        // are worked out from 600.
        QCOMPARE(store->lifetime(), 600);
        store->append(makeSpot(QStringLiteral("K1ABC")));
        QSignalSpy changed(store, &SpotServer::changed);
        for (int i = 0; i < 120; ++i)
            store->ageSpots();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store->spots().first().age(), 120ULL);
        store->setLifeTime(60);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store->count(), 1);
        // The new lifetime is written into spots already stored, not just into those appended
        // later.
        QCOMPARE(store->spots().first().lifetime(), 60);
        // 120 / 60 would be 2 and is cut to 1. The spot is past its end but stays visible until a
        // tick looks at it.
        QCOMPARE(store->spots().first().lifeProgress(), 1.0f);
        // Setting the value already in force is no change and sends no signal.
        store->setLifeTime(60);
        QCOMPARE(changed.count(), 1);
        store->ageSpots();
        QCOMPARE(store->count(), 0);
        QCOMPARE(changed.count(), 2);
        store->setLifeTime(SpotServer::DefaultLifetimeS);
    }

    // No lifetime: progress 0 when new, 1 after the first tick, which drops it.
    void zeroLifetime()
    {
        SpotServer* store = SpotServer::instance();
        store->setLifeTime(0);
        store->append(makeSpot(QStringLiteral("K1ABC")));
        // A lifetime of 0 does not drop the spot on arrival; expiry is decided in ageSpots(),
        // where its age of 1 is past the end.
        QCOMPARE(store->spots().first().lifeProgress(), 0.0f);
        store->ageSpots();
        QCOMPARE(store->count(), 0);
        store->setLifeTime(SpotServer::DefaultLifetimeS);
    }

    // The store's own timer: every second, from the thread that made it.
    void ageingTimerRuns()
    {
        SpotServer* store = SpotServer::instance();
        // The timer is a child object of the store, which is how the test can reach it without an
        // accessor.
        auto* timer = store->findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(!timer->isSingleShot());
        store->setLifeTime(2);
        // Created after setLifeTime(), so that only the append and the expiry are counted.
        QSignalSpy changed(store, &SpotServer::changed);
        store->append(makeSpot(QStringLiteral("K1ABC")));
        // This wait runs the event loop, without which the timer could not fire. About two seconds
        // are enough; the long limit is there for a heavily loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(store->count(), 0, 120000);
        // One signal for the append and one for the tick that dropped the spot; the tick before it
        // was silent.
        QCOMPARE(changed.count(), 2);
        store->setLifeTime(SpotServer::DefaultLifetimeS);
    }

    // 50 -> 10: the 40 oldest go with one changed(); raising tells nothing.
    void lowerMaximum()
    {
        SpotServer* store = SpotServer::instance();
        // S0 to S49 fill the store exactly to its default maximum, so nothing has been dropped
        // before the limit is lowered.
        for (int i = 0; i < 50; ++i)
            store->append(makeSpot(QStringLiteral("S%1").arg(i)));
        QSignalSpy changed(store, &SpotServer::changed);
        store->setMaximumSpots(10);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store->count(), 10);
        QCOMPARE(store->spots().first().callsign(), QStringLiteral("  S40  "));
        QCOMPARE(store->spots().last().callsign(), QStringLiteral("  S49  "));
        // Puts the default back for later tests, and shows that spots once dropped do not return.
        store->setMaximumSpots(50);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store->count(), 10);
    }

    // changed() comes after the lock is let go: a slot on a producer thread
    // that waits for another thread reading the store does not wait forever.
    void changedOutsideTheLock()
    {
        SpotServer* store = SpotServer::instance();
        std::atomic<int> answered{0};
        std::atomic<int> stuck{0};
        // Keeps the futures alive past the slot. The destructor of a future from std::async waits
        // for its task, so one destroyed inside the slot would hang there for good if the lock
        // were still held, instead of being counted as stuck.
        std::vector<std::future<int>> reads;
        // The direct connection runs the slot on the producer thread, in the middle of the store
        // call that sent the signal. An automatic one would queue it for the store's thread, which
        // is waiting in join() below.
        const QMetaObject::Connection c = connect(
            store, &SpotServer::changed, store,
            [&] {
                reads.push_back(std::async(std::launch::async, [store] { return store->count(); }));
                // If changed() were sent under the lock, count() on the other thread would block
                // until this slot returned. The time limit turns that deadlock into a failed
                // check.
                if (reads.back().wait_for(std::chrono::seconds(60)) == std::future_status::ready)
                    ++answered;
                else
                    ++stuck;
            },
            Qt::DirectConnection);
        std::thread producer([store] {
            store->append(makeSpot(QStringLiteral("K1ABC")));
            store->append(makeSpot(QStringLiteral("K1ABC")));
            store->remove(QStringLiteral("k1abc"));
            store->clear();
        });
        producer.join();
        // The slot refers to local variables, so it has to be cut off before they go out of scope.
        disconnect(c);
        reads.clear();
        QCOMPARE(stuck.load(), 0);
        // One for the first append, two for the repeat (old spot out, new spot in), one for the
        // removal and one for clear().
        QCOMPARE(answered.load(), 5);
    }

    void oldestGoesBeyondTheMaximum()
    {
        SpotServer* store = SpotServer::instance();
        QCOMPARE(store->maximum(), 50);
        for (int i = 0; i < 52; ++i)
            store->append(makeSpot(QStringLiteral("S%1").arg(i)));
        QCOMPARE(store->count(), 50);
        // 52 spots into 50 places: S0 and S1 had to go.
        QCOMPARE(store->spots().first().callsign(), QStringLiteral("  S2  "));
        QCOMPARE(store->spots().last().callsign(), QStringLiteral("  S51  "));
    }

    void remove_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("removed");
        QTest::newRow("same") << "K1ABC" << "K1ABC" << true;
        QTest::newRow("lower case") << "K1ABC" << "k1abc" << true;
        QTest::newRow("stored lower case") << "k1abc" << "K1ABC" << true;
        QTest::newRow("padded") << "K1ABC" << "  K1ABC " << true;
        QTest::newRow("inner blanks") << "VK2 ABC" << "VK2   abc" << true;
        // The argument is not split at commas. K2XYZ is also stored by the test, so a split would
        // remove that spot too.
        QTest::newRow("two calls are one name") << "K1ABC" << "K1ABC,K2XYZ" << false;
        QTest::newRow("prefix") << "K1ABC" << "K1AB" << false;
        // An empty name matches no spot; it does not mean all of them.
        QTest::newRow("empty") << "K1ABC" << "" << false;
    }

    void remove()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, removed);
        SpotServer* store = SpotServer::instance();
        store->append(makeSpot(stored));
        // A bystander that has to survive each row.
        store->append(makeSpot(QStringLiteral("K2XYZ")));
        QSignalSpy changed(store, &SpotServer::changed);
        store->remove(asked);
        QCOMPARE(changed.count(), removed ? 1 : 0);
        QCOMPARE(store->count(), removed ? 1 : 2);
        QVERIFY(calls().contains(QStringLiteral("  K2XYZ  ")));
    }

    void clearEmptiesAndTells()
    {
        SpotServer* store = SpotServer::instance();
        store->append(makeSpot(QStringLiteral("K1ABC")));
        QSignalSpy changed(store, &SpotServer::changed);
        store->clear();
        QCOMPARE(store->count(), 0);
        QCOMPARE(changed.count(), 1);
        // Unlike a removal that finds nothing, clearing an empty store still sends its signal.
        store->clear();
        QCOMPARE(changed.count(), 2);
    }

    // Four producers of 10,000 spots each while the GUI thread clears and
    // reads: the maximum holds in every copy and at the end.
    void fourProducersAndClear()
    {
        SpotServer* store = SpotServer::instance();
        std::atomic<int> running{4};
        std::vector<std::thread> producers;
        for (int t = 0; t < 4; ++t) {
            producers.emplace_back([store, t, &running] {
                // 120 callsigns for each producer make 480 in all against 50 places, so the run
                // meets both replaced stations and dropped oldest spots.
                for (int i = 0; i < 10000; ++i)
                    store->append(makeSpot(QStringLiteral("P%1N%2").arg(t).arg(i % 120)));
                --running;
            });
        }
        // Collected here and checked after the joins: a failing QVERIFY returns from the test at
        // once, and destroying a thread that has not been joined ends the whole program.
        int worst = 0;
        int clears = 0;
        while (running > 0) {
            store->clear();
            ++clears;
            // Several reads for each clear give the producers time to fill the store up again; a
            // read straight after clear() would seldom see it near the maximum.
            for (int i = 0; i < 20; ++i)
                worst = std::max(worst, static_cast<int>(store->spots().size()));
        }
        for (auto& p : producers)
            p.join();
        // Shows that the main thread did get in while a producer was still at work.
        QVERIFY(clears > 0);
        QVERIFY2(worst <= store->maximum(), qPrintable(QString::number(worst)));
        QVERIFY(store->count() <= store->maximum());
        // Once no one clears any more, the producers' spots fill it up.
        for (int i = 0; i < 60; ++i)
            store->append(makeSpot(QStringLiteral("LATE%1").arg(i)));
        QCOMPARE(store->count(), store->maximum());
        // 60 new callsigns into 50 places push out everything older and then LATE0 to LATE9.
        QCOMPARE(store->spots().first().callsign(), QStringLiteral("  LATE10  "));
    }

    // Writers on several threads and a reader: every snapshot is whole and
    // the maximum holds throughout (the sanitized tree checks the locking).
    void manyThreads()
    {
        SpotServer* store = SpotServer::instance();
        std::vector<std::thread> writers;
        for (int t = 0; t < 3; ++t) {
            writers.emplace_back([store, t] {
                for (int i = 0; i < 300; ++i) {
                    store->append(makeSpot(QStringLiteral("T%1N%2").arg(t).arg(i % 70)));
                    // Every seventh round takes out the spot just appended, asking in lower case,
                    // so removal by callsign competes with the other writers and the reader.
                    if (i % 7 == 0)
                        store->remove(QStringLiteral("t%1n%2").arg(t).arg(i % 70));
                }
            });
        }
        int worst = 0;
        for (int i = 0; i < 300; ++i) {
            // A list of its own, which the writers cannot change while it is being walked.
            const QList<Spot> snapshot = store->spots();
            worst = std::max(worst, static_cast<int>(snapshot.size()));
            for (const Spot& s : snapshot)
                QVERIFY(s.callsign().startsWith(QStringLiteral("  T")));
        }
        for (auto& w : writers)
            w.join();
        QVERIFY(worst <= store->maximum());
        // The store cannot end up empty: the last round is 299, which is not a multiple of 7, so
        // the spot each writer appends last is not removed by it, and no writer removes another's.
        QVERIFY(store->count() > 0 && store->count() <= store->maximum());
    }

    // ----------------------------------------------------- the older list

    void managerReadsLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<qulonglong>("hz");
        // Cluster lines give kilohertz: 14025.5 becomes 14025500 Hz. The callsign is stored in
        // upper case.
        QTest::newRow("cluster line") << "DX de W1AW:     14025.5  k1abc        cq                1234Z" << "K1ABC"
                                      << 14025500ULL;
        QTest::newRow("any case") << "dx DE DL0ABC: 7003 dl1abc 599" << "DL1ABC" << 7003000ULL;
        // An empty callsign marks a line that has to be ignored without a signal.
        QTest::newRow("no dx") << "de W1AW: 14025.5 k1abc cq" << QString() << 0ULL;
        QTest::newRow("no de") << "DX W1AW: 14025.5 k1abc cq" << QString() << 0ULL;
        QTest::newRow("no colon") << "DX de W1AW 14025.5 k1abc cq" << QString() << 0ULL;
        QTest::newRow("two colons") << "DX de W1AW: 14025.5 k1abc up: 2" << QString() << 0ULL;
        // Something has to follow the callsign; a frequency and a callsign alone are not taken for
        // a spot.
        QTest::newRow("two words only") << "DX de W1AW: 14025.5 k1abc" << QString() << 0ULL;
    }
    void managerReadsLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, callsign);
        QFETCH(qulonglong, hz);
        clearManager();
        SpotManager* list = SpotManager::instance();
        QSignalSpy changed(list, &SpotManager::spotsChanged);
        list->addString(line);
        QCOMPARE(changed.count(), callsign.isEmpty() ? 0 : 1);
        QCOMPARE(managerCalls(), callsign.isEmpty() ? QStringList() : QStringList{callsign});
        if (!callsign.isEmpty()) {
            QCOMPARE(list->spots().first()->frequency, hz);
            // The entry's timer is already running when the spot is listed.
            QVERIFY(list->spots().first()->timer.isValid());
        }
    }

    void managerFrequencyNoNumber()
    {
        clearManager();
        SpotManager* list = SpotManager::instance();
        QSignalSpy changed(list, &SpotManager::spotsChanged);
        // Has to be announced before the call. Qt Test also fails the test if the message never
        // comes, so this checks the warning as well as hiding it. The line below has the letter O
        // inside its frequency.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("addString.* \\d+  Incorrect frequency!$")));
        list->addString(QStringLiteral("DX de W1AW: 14O25.5 k1abc cq 1234Z"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(list->spots().isEmpty());
    }

    // A listed callsign or a listed frequency updates that entry in place
    // (frequency, callsign, timer); anything else goes to the front.
    void managerUpdatesInPlace()
    {
        clearManager();
        SpotManager* list = SpotManager::instance();
        list->addString(QStringLiteral("DX de W1AW: 14025.5 k1abc cq 1234Z"));
        list->addString(QStringLiteral("DX de W1AW: 7010.0 dl1xyz cq 1234Z"));
        QCOMPARE(managerCalls(), (QStringList{QStringLiteral("DL1XYZ"), QStringLiteral("K1ABC")}));
        // The pointer is kept to show later that the same object was updated, not swapped for a
        // new one.
        SpotManager::Spot* k1abc = list->spots().at(1);
        const qint64 started = k1abc->timer.msecsSinceReference();
        // Lets the clock move on, so that a restarted timer has a measurably later start.
        QTest::qSleep(5);
        QSignalSpy changed(list, &SpotManager::spotsChanged);
        list->addString(QStringLiteral("DX de W1AW: 14030.0 K1ABC qsx 1235Z"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(list->spots().size(), 2);
        // The entry also keeps its place: an update does not bring it to the front.
        QCOMPARE(list->spots().at(1), k1abc);
        QCOMPARE(k1abc->frequency, 14030000ULL);
        QVERIFY(k1abc->timer.msecsSinceReference() > started);
        // A new callsign on a listed frequency takes that entry.
        list->addString(QStringLiteral("DX de W1AW: 7010.0 ja1abc cq 1236Z"));
        // 7010.0 kHz was listed for DL1XYZ, so that entry is renamed and no third one appears.
        QCOMPARE(managerCalls(), (QStringList{QStringLiteral("JA1ABC"), QStringLiteral("K1ABC")}));
        QCOMPARE(changed.count(), 2);
        list->addString(QStringLiteral("DX de W1AW: 3520.0 w1aw cq 1236Z"));
        QCOMPARE(managerCalls().first(), QStringLiteral("W1AW"));
        QCOMPARE(list->spots().size(), 3);
    }

    // A spot handed in again that is listed already stays listed and whole.
    void managerAppendOfAListedSpot()
    {
        clearManager();
        SpotManager* list = SpotManager::instance();
        // Made with new because the list keeps the pointer; clearManager() deletes the spot when
        // the next test of the list begins.
        auto* spot = new SpotManager::Spot{14025000, QStringLiteral("K1ABC"), {}};
        spot->timer.start();
        list->append(spot);
        QSignalSpy changed(list, &SpotManager::spotsChanged);
        list->append(spot);
        // Handing the same spot in again still tells listeners once, though the list stays at one
        // entry.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(list->spots(), QList<SpotManager::Spot*>{spot});
        QCOMPARE(spot->callsign, QStringLiteral("K1ABC"));
        QCOMPARE(spot->frequency, 14025000ULL);
    }

    // remove() takes a spot out without deleting it and without a signal.
    void managerRemove()
    {
        clearManager();
        SpotManager* list = SpotManager::instance();
        list->addString(QStringLiteral("DX de W1AW: 14025.5 k1abc cq 1234Z"));
        SpotManager::Spot* spot = list->spots().first();
        QSignalSpy changed(list, &SpotManager::spotsChanged);
        list->remove(spot);
        QCOMPARE(changed.count(), 0);
        QVERIFY(list->spots().isEmpty());
        // Reading the spot after its removal is allowed, since it now belongs to the caller.
        QCOMPARE(spot->callsign, QStringLiteral("K1ABC"));
        // A spot that is no longer listed is simply not found. The call has to come before the
        // delete, while the pointer is still valid.
        list->remove(spot);
        delete spot;
    }

    void managerTimeout_data()
    {
        // Milliseconds, kept between one minute and ten: 1000 is raised to 60000, and 3600000 is
        // lowered to 600000.
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<qint64>("kept");
        QTest::newRow("a second") << qint64(1000) << qint64(60000);
        QTest::newRow("an hour") << qint64(3600000) << qint64(600000);
        QTest::newRow("five minutes") << qint64(300000) << qint64(300000);
        QTest::newRow("negative") << qint64(-1) << qint64(60000);
    }
    void managerTimeout()
    {
        QFETCH(qint64, asked);
        QFETCH(qint64, kept);
        SpotManager* list = SpotManager::instance();
        list->setTimeout(asked);
        QCOMPARE(list->timeout(), kept);
        // Back to the ten minutes that the next test expects to find.
        list->setTimeout(600000);
    }

    void managerIsOneObjectOfTheApplication()
    {
        QCOMPARE(SpotManager::instance(), SpotManager::instance());
        // Being a child of the application object, the list is deleted together with it.
        QCOMPARE(SpotManager::instance()->parent(), QCoreApplication::instance());
        QCOMPARE(SpotManager::instance()->timeout(), 600000);
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the store's timer and serves as
// parent of the older list.
QTEST_GUILESS_MAIN(TestSpots)
#include "tst_spots.moc"
