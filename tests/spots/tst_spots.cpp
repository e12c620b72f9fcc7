// The program-wide spot store: one spot per station, the oldest dropped
// beyond the maximum, removal by callsign however it is written, and use
// from several threads at once.

#include "SpotServer.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>
#include <vector>

namespace {

Spot makeSpot(const QString& call, unsigned long long hz = 7000000, QColor colour = Qt::red)
{
    return Spot(QString(call), QStringLiteral("cw"), hz, std::move(colour), QStringLiteral("cq"));
}

QStringList calls()
{
    QStringList out;
    for (const Spot& s : SpotServer::instance()->spots())
        out << s.callsign();
    return out;
}

} // namespace

class TestSpots : public QObject
{
    Q_OBJECT
private slots:
    void init() { SpotServer::instance()->clear(); }

    void spotKeepsItsFields()
    {
        const Spot spot(QStringLiteral("K1ABC"), QStringLiteral("ssb"), 14250000ULL, QColor(1, 2, 3),
                        QStringLiteral("up 5"));
        QCOMPARE(spot.callsign(), QStringLiteral("  K1ABC  "));
        QCOMPARE(spot.mode(), QStringLiteral("ssb"));
        QCOMPARE(spot.frequency(), 14250000ULL);
        QCOMPARE(spot.colour(), QColor(1, 2, 3));
        QCOMPARE(spot.text(), QStringLiteral("up 5"));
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
        QTest::newRow("past the end stays 1") << 600 << 900 << 1.0f;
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
        for (int i = 0; i < ticks; ++i)
            QCOMPARE(&++spot, &spot);
        QCOMPARE(spot.age(), static_cast<unsigned long long>(ticks));
        QVERIFY2(qAbs(spot.lifeProgress() - progress) < 1e-6f, qPrintable(QString::number(spot.lifeProgress())));
        const Spot copy = spot;
        QCOMPARE(copy.age(), spot.age());
        QCOMPARE(copy.lifeProgress(), spot.lifeProgress());
    }

    void oneStore()
    {
        QVERIFY(SpotServer::instance() != nullptr);
        QCOMPARE(SpotServer::instance(), SpotServer::instance());
    }

    void appendReplacesTheSameStation()
    {
        SpotServer* store = SpotServer::instance();
        QSignalSpy changed(store, &SpotServer::changed);
        store->append(makeSpot(QStringLiteral("K1ABC"), 7010000));
        store->append(makeSpot(QStringLiteral("DL1XYZ")));
        store->append(makeSpot(QStringLiteral("k1abc"), 7020000));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(calls(), QStringList({QStringLiteral("  DL1XYZ  "), QStringLiteral("  k1abc  ")}));
        QCOMPARE(store->spots().last().frequency(), 7020000ULL);
        QCOMPARE(store->spots().last().lifetime(), store->lifetime());
    }

    void oldestGoesBeyondTheMaximum()
    {
        SpotServer* store = SpotServer::instance();
        QCOMPARE(store->maximum(), 50);
        for (int i = 0; i < 52; ++i)
            store->append(makeSpot(QStringLiteral("S%1").arg(i)));
        QCOMPARE(store->count(), 50);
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
        QTest::newRow("two calls are one name") << "K1ABC" << "K1ABC,K2XYZ" << false;
        QTest::newRow("prefix") << "K1ABC" << "K1AB" << false;
        QTest::newRow("empty") << "K1ABC" << "" << false;
    }

    void remove()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, removed);
        SpotServer* store = SpotServer::instance();
        store->append(makeSpot(stored));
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
        store->clear();
        QCOMPARE(changed.count(), 2);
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
                    if (i % 7 == 0)
                        store->remove(QStringLiteral("t%1n%2").arg(t).arg(i % 70));
                }
            });
        }
        int worst = 0;
        for (int i = 0; i < 300; ++i) {
            const QList<Spot> snapshot = store->spots();
            worst = std::max(worst, static_cast<int>(snapshot.size()));
            for (const Spot& s : snapshot)
                QVERIFY(s.callsign().startsWith(QStringLiteral("  T")));
        }
        for (auto& w : writers)
            w.join();
        QVERIFY(worst <= store->maximum());
        QVERIFY(store->count() > 0 && store->count() <= store->maximum());
    }
};

QTEST_GUILESS_MAIN(TestSpots)
#include "tst_spots.moc"
