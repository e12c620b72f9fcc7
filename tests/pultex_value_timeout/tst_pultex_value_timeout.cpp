// The panels' coalescing value cell on the test's own event loop: what one
// period of writes hands on, how the period is set, and that the timer
// runs only while values come. The period and the
// timer's restarts are read from the event dispatcher, which registered the
// cell's timer.

#include "ValueTimeout.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <thread>

namespace {

// Long enough for the sanitized build on a loaded machine.
constexpr int waitMs = 60000;

// The cell's one timer as the dispatcher holds it.
QAbstractEventDispatcher::TimerInfo timerOf(ValueTimeout& cell)
{
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&cell);
    if (timers.size() != 1)
        return QAbstractEventDispatcher::TimerInfo(-1, -1, Qt::CoarseTimer);
    return timers.first();
}

// Runs the loop for a few periods, so that any pending value is handed on.
void idle(int ms = 100)
{
    QTest::qWait(ms);
}

} // namespace

class TstPultexValueTimeout : public QObject
{
    Q_OBJECT

private slots:
    void fresh();
    void lastOfPeriod();
    void samePeriodAfterPeriod();
    void zeroIntoFresh();
    void threeThenZero();
    void doubleStaysDouble();
    void timeouts_data();
    void timeouts();
    void sameTimeoutNoRestart();
};

void TstPultexValueTimeout::fresh()
{
    ValueTimeout cell;
    QCOMPARE(cell.timeout(), 10);
    // Nothing written: no timer wakes the thread.
    QCOMPARE(timerOf(cell).timerId, -1);
    QVERIFY(!cell.timerActive());
    // A marking write starts the 10 ms period ...
    QSignalSpy spy(&cell, &ValueTimeout::valueChanged);
    cell.setValue(1);
    const auto timer = timerOf(cell);
    QVERIFY(timer.timerId > 0);
    QCOMPARE(timer.interval, 10);
    QVERIFY(spy.wait(waitMs));
    // ... and a period without a write ends it again.
    QTRY_VERIFY_WITH_TIMEOUT(!cell.timerActive(), waitMs);
    QCOMPARE(timerOf(cell).timerId, -1);
    QCOMPARE(spy.count(), 1);
    // A write that marks nothing (0 after an emission) starts nothing.
    cell.setValue(0);
    QVERIFY(!cell.timerActive());
}

void TstPultexValueTimeout::lastOfPeriod()
{
    ValueTimeout cell;
    QSignalSpy spy(&cell, &ValueTimeout::valueChanged);
    // No event runs between the writes: one period.
    cell.setValue(5);
    cell.setValue(7);
    cell.setValue(3);
    QVERIFY(spy.wait(waitMs));
    idle();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QVariant>(), QVariant(3));
}

void TstPultexValueTimeout::samePeriodAfterPeriod()
{
    ValueTimeout cell;
    QSignalSpy spy(&cell, &ValueTimeout::valueChanged);
    cell.setValue(4);
    QVERIFY(spy.wait(waitMs));
    cell.setValue(4);
    QVERIFY(spy.wait(waitMs));
    idle();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).value<QVariant>(), QVariant(4));
    QCOMPARE(spy.at(1).at(0).value<QVariant>(), QVariant(4));
}

void TstPultexValueTimeout::zeroIntoFresh()
{
    ValueTimeout cell;
    QSignalSpy spy(&cell, &ValueTimeout::valueChanged);
    cell.setValue(0);
    cell.setValue(0.0);
    idle(200);
    QCOMPARE(spy.count(), 0);
    // The cell still works.
    cell.setValue(1);
    QVERIFY(spy.wait(waitMs));
    QCOMPARE(spy.count(), 1);
}

void TstPultexValueTimeout::threeThenZero()
{
    ValueTimeout cell;
    QSignalSpy spy(&cell, &ValueTimeout::valueChanged);
    cell.setValue(3);
    cell.setValue(0);
    QVERIFY(spy.wait(waitMs));
    idle();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QVariant>(), QVariant(0));
    // After an emission the cell holds 0 again: a 0 marks nothing.
    cell.setValue(0);
    idle();
    QCOMPARE(spy.count(), 1);
}

void TstPultexValueTimeout::doubleStaysDouble()
{
    ValueTimeout cell;
    QSignalSpy spy(&cell, &ValueTimeout::valueChanged);
    cell.setValue(2.0);
    QVERIFY(spy.wait(waitMs));
    const QVariant v = spy.at(0).at(0).value<QVariant>();
    QCOMPARE(int(v.type()), int(QVariant::Double));
    QCOMPARE(v.toDouble(), 2.0);
}

void TstPultexValueTimeout::timeouts_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("period");
    QTest::newRow("5") << 5 << 10;
    QTest::newRow("0") << 0 << 10;
    QTest::newRow("11") << 11 << 11;
    QTest::newRow("999") << 999 << 999;
    QTest::newRow("1000") << 1000 << 1000;
    QTest::newRow("5000") << 5000 << 1000;
    QTest::newRow("-1") << -1 << 1000;
    QTest::newRow("min int") << std::numeric_limits<int>::min() << 1000;
}

void TstPultexValueTimeout::timeouts()
{
    QFETCH(int, asked);
    QFETCH(int, period);
    ValueTimeout cell;
    cell.setTimeout(asked);
    QCOMPARE(cell.timeout(), period);
    // The period is kept while the cell rests, and the next write runs it.
    QCOMPARE(timerOf(cell).timerId, -1);
    QSignalSpy spy(&cell, &ValueTimeout::valueChanged);
    cell.setValue(9);
    const auto timer = timerOf(cell);
    QVERIFY(timer.timerId > 0);
    QCOMPARE(timer.interval, period);
    // The values still come, once per period.
    QVERIFY(spy.wait(waitMs));
    QCOMPARE(spy.count(), 1);
}

void TstPultexValueTimeout::sameTimeoutNoRestart()
{
    ValueTimeout cell;
    // A resting cell keeps resting when a period is set.
    cell.setTimeout(20);
    QCOMPARE(timerOf(cell).timerId, -1);
    cell.setTimeout(10);
    cell.setValue(1);
    const int id = timerOf(cell).timerId;
    QVERIFY(id > 0);
    // No event runs while the thread sleeps: the timer is overdue now.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    QCOMPARE(QAbstractEventDispatcher::instance()->remainingTime(id), 0);
    cell.setTimeout(10);
    // Not restarted: still overdue, same timer.
    QCOMPARE(timerOf(cell).timerId, id);
    QCOMPARE(QAbstractEventDispatcher::instance()->remainingTime(id), 0);
    // A different period restarts it: a whole period lies ahead again.
    cell.setTimeout(1000);
    const auto restarted = timerOf(cell);
    QCOMPARE(restarted.interval, 1000);
    QVERIFY(QAbstractEventDispatcher::instance()->remainingTime(restarted.timerId) > 10);
}

QTEST_GUILESS_MAIN(TstPultexValueTimeout)
#include "tst_pultex_value_timeout.moc"
