/*
 * Checks the coalescing cell through its public face: values stored in quick succession must leave
 * it once, as the last of them, through three signals carrying the value with no, one or two ids
 * before it. Storing is a direct call, while the emission needs the event loop, so the tests wait
 * on a QSignalSpy between the two. Once emptied, the cell must stay silent until the next store.
 * Copies must carry settings and a waiting value along.
 */
#include "ValueTimeout.h"

#include <QSignalSpy>
#include <QTest>

using Kestrova::ValueTimeout;

Q_DECLARE_METATYPE(QList<QVariant>)

class TstTciCells : public QObject
{
    Q_OBJECT

private slots:
    void burstGivesOneEmissionOfTheLast_data();
    void burstGivesOneEmissionOfTheLast();
    void valueAfterEmissionIsDeliveredAgain();
    void periodLimits_data();
    void periodLimits();
    void copyKeepsPendingValue();
};

void TstTciCells::burstGivesOneEmissionOfTheLast_data()
{
    QTest::addColumn<QList<QVariant>>("values");
    QTest::addColumn<QVariant>("expected");

    QList<QVariant> ten;
    for (int i = 1; i <= 10; ++i)
        ten << QVariant(qlonglong(7000000 + i * 100));
    QTest::newRow("ten frequencies") << ten << QVariant(qlonglong(7001000));
    // Zero and false are real values: a cell that took them for "nothing stored" would stay silent
    // here.
    QTest::newRow("first zero") << QList<QVariant>{QVariant(0)} << QVariant(0);
    QTest::newRow("first false") << QList<QVariant>{QVariant(false)} << QVariant(false);
    QTest::newRow("same twice") << QList<QVariant>{QVariant(5), QVariant(5)} << QVariant(5);
    QTest::newRow("back to the first") << QList<QVariant>{QVariant(QStringLiteral("usb")), QVariant(QStringLiteral("lsb")),
                                                          QVariant(QStringLiteral("usb"))}
                                       << QVariant(QStringLiteral("usb"));
}

void TstTciCells::burstGivesOneEmissionOfTheLast()
{
    QFETCH(QList<QVariant>, values);
    QFETCH(QVariant, expected);

    ValueTimeout cell;
    // The ids differ, so swapped arguments in the three-part signal would show.
    cell.id = 3;
    cell.id2 = 1;
    // A long period: no tick falls between the stores (ticks are only
    // delivered by the event loop, which does not run in between anyway).
    cell.setTimeout(1000);
    QSignalSpy one(&cell, &ValueTimeout::valueChanged);
    QSignalSpy two(&cell, &ValueTimeout::valueChanged2);
    QSignalSpy three(&cell, &ValueTimeout::valueChanged3);
    for (const QVariant& v : values)
        cell.setValue(v);
    QVERIFY(cell.isPending());

    // The wait ends after the running timer handler has returned, so signals raised in that same
    // handler are counted too.
    QVERIFY(three.wait(10000));
    QCOMPARE(one.count(), 1);
    QCOMPARE(two.count(), 1);
    QCOMPARE(three.count(), 1);
    QCOMPARE(one.at(0).at(0).value<QVariant>(), expected);
    QCOMPARE(two.at(0).at(0).toUInt(), 3u);
    QCOMPARE(two.at(0).at(1).value<QVariant>(), expected);
    QCOMPARE(three.at(0).at(0).toUInt(), 3u);
    QCOMPARE(three.at(0).at(1).toUInt(), 1u);
    QCOMPARE(three.at(0).at(2).value<QVariant>(), expected);
    // Emptied: nothing more follows while nothing new is stored.
    QVERIFY(!cell.isPending());
    QVERIFY(!cell.value().isValid());
    // 1500 ms is longer than the 1000 ms period, so a further tick falls inside the wait.
    QVERIFY(!three.wait(1500));
    QCOMPARE(three.count(), 1);
}

void TstTciCells::valueAfterEmissionIsDeliveredAgain()
{
    ValueTimeout cell;
    cell.setTimeout(20);
    QSignalSpy spy(&cell, &ValueTimeout::valueChanged);
    cell.setValue(42);
    QVERIFY(spy.wait(10000));
    // An equal value must go out again: after an emission the cell may not compare with what it
    // last passed on.
    cell.setValue(42);
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<QVariant>().toInt(), 42);
}

void TstTciCells::periodLimits_data()
{
    QTest::addColumn<uint>("request");
    QTest::addColumn<int>("period");
    QTest::newRow("below the floor") << 5u << 10;
    QTest::newRow("zero") << 0u << 10;
    QTest::newRow("floor") << 10u << 10;
    QTest::newRow("inside") << 100u << 100;
    QTest::newRow("ceiling") << 1000u << 1000;
    QTest::newRow("above the ceiling") << 5000u << 1000;
    // As a signed int this request would be -1 and end at the floor of 10; it has to be limited
    // while still unsigned.
    QTest::newRow("huge") << 4294967295u << 1000;
}

void TstTciCells::periodLimits()
{
    QFETCH(uint, request);
    QFETCH(int, period);
    ValueTimeout cell;
    QCOMPARE(cell.period(), 50);
    cell.setTimeout(request);
    QCOMPARE(cell.period(), period);
}

void TstTciCells::copyKeepsPendingValue()
{
    // Declared before the cells, so it is destroyed after them; the other way round it would
    // delete its children on the stack.
    QObject owner;
    ValueTimeout cell(&owner);
    cell.setTimeout(1000);
    cell.id = 2;
    cell.setValue(QStringLiteral("cw"));
    ValueTimeout copy(cell);
    QCOMPARE(copy.parent(), &owner);
    QCOMPARE(copy.period(), 1000);
    QCOMPARE(copy.id, 2u);
    QSignalSpy spy(&copy, &ValueTimeout::valueChanged2);
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toUInt(), 2u);
    QCOMPARE(spy.at(0).at(1).value<QVariant>().toString(), QStringLiteral("cw"));

    cell.setValue(QStringLiteral("usb"));
    ValueTimeout assigned;
    assigned = cell;
    QCOMPARE(assigned.period(), 1000);
    QVERIFY(assigned.isPending());
}

QTEST_GUILESS_MAIN(TstTciCells)
#include "tst_tci_cells.moc"
