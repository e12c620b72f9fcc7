/*
 * Runs Qt Test checks on small helpers: processor and memory load, a per-receiver NFM settings
 * store, a settings holder, power meter smoothing, waits, a stopwatch, and a slider, a colour
 * swatch and a flow layout. The test class keeps no members, so each slot builds the objects it
 * needs. A slot with a "_data" partner runs once per row of that table and fetches the columns by
 * name. The load tests feed made-up counter files where exact figures are wanted and read the live
 * /proc where only bounds can be checked. Timing tests use the real clock, with wide upper limits
 * for slow machines.
 */
#include "CpuLoad.h"
#include "FlowLayout.h"
#include "NfmSync.h"
#include "PowerMeterProc.h"
#include "QtWait.h"
#include "SettingsStack.h"
#include "SysInfoLinuxImpl.h"
#include "TarvSlider.h"
#include "Waiter.h"
#include "tarvColor.h"
#include "tarvMacCpuUsage.h"
#include "tarvTimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <cmath>

namespace {
// A short write counts as a failure. WriteOnly truncates, so a shorter second sample leaves no
// tail of the first, and the file is closed on return, so a reader opened next finds all the data.
bool writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// user+nice+system+idle+iowait+irq+softirq+steal of the "cpu" line.
quint64 totalTicks()
{
    QFile f("/proc/stat");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The aggregate line has two blanks after "cpu"; simplified() folds them, so that field 0 is
    // the label and the counters start at field 1.
    const QList<QByteArray> fields = f.readLine().simplified().split(' ');
    quint64 sum = 0;
    // Stops after eight counters because the kernel already includes the guest columns behind them
    // in user and nice; adding those would count the same ticks twice.
    for (int i = 1; i <= 8 && i < fields.size(); ++i)
        sum += fields.at(i).toULongLong();
    return sum;
}

// utime + stime of a process, in ticks.
quint64 processTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    // The command name stands in parentheses and may itself hold blanks or ')', so the split
    // begins two characters after the last ')'. Field 0 is then the process state, the third
    // column of the whole line, which puts utime (column 14) at 11 and stime (column 15) at 12.
    // value() gives an empty entry, hence 0, when the line is too short.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toULongLong() + fields.value(12).toULongLong();
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// new test needs its declaration here, and a data function must bear the test's exact name plus
// "_data".
class tst_helpers : public QObject
{
    Q_OBJECT

private slots:
    void cpuLoadFromCounters_data();
    void cpuLoadFromCounters();
    void cpuLoadUnreadable();
    void cpuLoadOfABusyChild();
    void memoryShare_data();
    void memoryShare();
    void calculateCpuLoad();
    void nfmStore_data();
    void nfmStore();
    void nfmStoreOutOfRange();
    void settingsStack();
    void powerMeterSettles();
    void powerMeterHoldAndRelease();
    void powerMeterRests();
    void powerMeterLimits_data();
    void powerMeterLimits();
    void waits_data();
    void waits();
    void stopwatch();
    void sliderLeaveRepeats();
    void sliderResetOnRightClick_data();
    void sliderResetOnRightClick();
    void colorSwatch();
    void flowLayoutWraps();
};

void tst_helpers::cpuLoadFromCounters_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<double>("load");

    // The base sums to 10000 ticks, 8000 of them idle. Each row with a changed "cpu" line adds to
    // these: "half busy" adds 400 ticks, 200 of them idle, so 50 %. The cpu0 line is there to show
    // that only the aggregate line is used.
    const QByteArray base("cpu  1000 0 1000 8000 0 0 0 0 0 0\ncpu0 1 1 1 1 0 0 0 0 0 0\n");
    QTest::newRow("half busy") << base << QByteArray("cpu  1100 0 1100 8200 0 0 0 0 0 0\n") << 50.0;
    // All processors busy: the load of the whole machine is 100 %.
    QTest::newRow("all busy") << base << QByteArray("cpu  1300 0 1100 8000 0 0 0 0 0 0\n") << 100.0;
    QTest::newRow("idle") << base << QByteArray("cpu  1000 0 1000 9000 0 0 0 0 0 0\n") << 0.0;
    // Zero ticks between the samples would mean dividing 0 by 0; the expected answer is a plain 0.
    QTest::newRow("no ticks passed") << base << base << 0.0;
    QTest::newRow("nice counts as busy") << base << QByteArray("cpu  1000 300 1000 8100 0 0 0 0 0 0\n") << 75.0;
    // 400 ticks pass: 100 user, 100 idle and 200 iowait. With iowait taken as idle the load is 100
    // / 400 = 25 %; taken as busy it would be 75 %.
    QTest::newRow("waiting for I/O counts as idle") << base << QByteArray("cpu  1100 0 1000 8100 200 0 0 0 0 0\n") << 25.0;
    QTest::newRow("interrupts count as busy") << base << QByteArray("cpu  1000 0 1000 8100 0 50 50 0 0 0\n") << 50.0;
}

void tst_helpers::cpuLoadFromCounters()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(double, load);
    QTemporaryDir dir;
    const QString stat = dir.path() + "/stat";
    QVERIFY(writeAll(stat, first));
    // The first sample has to be in the file before construction, since the object takes its
    // starting counters then; the file is replaced afterwards and the load covers the difference.
    SysInfoLinuxImpl info(stat, dir.path() + "/meminfo");
    QVERIFY(writeAll(stat, second));
    QCOMPARE(info.cpuLoadAverage(), load);
    // The second sample starts the next interval.
    QCOMPARE(info.cpuLoadAverage(), 0.0);
}

void tst_helpers::cpuLoadUnreadable()
{
    // With no counters to read, the raw data is empty and the load is 0 instead of an error or a
    // NaN.
    SysInfoLinuxImpl info("/nonexistent/stat", "/nonexistent/meminfo");
    QVERIFY(info.cpuRawData().empty());
    QCOMPARE(info.cpuLoadAverage(), 0.0);
    const double mem = info.memoryUsed(); // falls back to the system's page counts
    QVERIFY(mem > 0.0 && mem <= 100.0);
}

void tst_helpers::cpuLoadOfABusyChild()
{
    SysInfoLinuxImpl info;
    QProcess child;
    child.start("sh", {"-c", "while :; do :; done"});
    QVERIFY(child.waitForStarted());
    // The child's and the machine's ticks are read before the load interval begins and again after
    // it ends, so both shares cover nearly the same stretch of time.
    const quint64 childStart = processTicks(child.processId());
    const quint64 totalStart = totalTicks();
    info.init();
    QTest::qSleep(1500);
    const double load = info.cpuLoadAverage();
    const quint64 childTicks = processTicks(child.processId()) - childStart;
    const quint64 total = totalTicks() - totalStart;
    // Stopped ahead of the checks, because a failing QVERIFY returns from the function at once.
    child.kill();
    child.waitForFinished();

    QVERIFY2(childTicks > 0 && total > 0, "the busy child did not run");
    // The child alone keeps this share of all processors busy; the machine's
    // load is at least that (10 % tolerance for the sampling edges).
    const double childShare = 100.0 * double(childTicks) / double(total);
    // With four equal processors the child alone makes about 25 %, so the load must reach 0.9 * 25
    // - 1 = 21.5 %. Other programs can only raise the load, hence no tighter upper limit than 100
    // %.
    QVERIFY2(load >= 0.9 * childShare - 1.0,
             qPrintable(QString("load %1 %, child alone %2 %").arg(load).arg(childShare)));
    QVERIFY(load <= 100.0);
}

void tst_helpers::memoryShare_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<double>("used");
    // MemAvailable wins over MemFree: (1000 - 250) / 1000 is 75 %, where MemFree would give 90 %.
    // The next row has no MemAvailable, so free, buffers and cached are added up: 1000 - 500
    // leaves 50 %.
    QTest::newRow("available") << QByteArray("MemTotal:  1000 kB\nMemFree: 100 kB\nMemAvailable:  250 kB\n") << 75.0;
    QTest::newRow("without MemAvailable")
        << QByteArray("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 100 kB\nCached: 300 kB\n") << 50.0;
    QTest::newRow("all free") << QByteArray("MemTotal: 800 kB\nMemAvailable: 800 kB\n") << 0.0;
}

void tst_helpers::memoryShare()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(double, used);
    QTemporaryDir dir;
    QVERIFY(writeAll(dir.path() + "/meminfo", meminfo));
    SysInfoLinuxImpl info(dir.path() + "/stat", dir.path() + "/meminfo");
    QCOMPARE(info.memoryUsed(), used);
}

void tst_helpers::calculateCpuLoad()
{
    // The arguments are idle and total ticks, and the function remembers them between calls. This
    // first call only sets the reference, so its result is not compared. The next one sees 500
    // idle of 1000 ticks, a load of 0.5 as a fraction, not a percentage. The order of the three
    // calls matters.
    CalculateCPULoad(1000, 4000);
    QCOMPARE(CalculateCPULoad(1500, 5000), 0.5f);
    QCOMPARE(CalculateCPULoad(1500, 5000), 1.0f); // no ticks since the last call
    const float live = GetCPULoad();
    QVERIFY(live >= 0.0f && live <= 1.0f);
    const int usage = tarvMacCpuUsage().GetUsage();
    QVERIFY(usage >= 0 && usage <= 100);
}

void tst_helpers::nfmStore_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QByteArray>("signal");

    // "initial" is what a new store returns, and "changed" must differ from it, or the test would
    // wait for a signal that the store rightly does not send. The signal is given as text, so a
    // wrong signature shows up only at run time.
    QTest::newRow("burst tone") << "burstTone" << 0 << 1 << QByteArray(SIGNAL(burstToneChanged(int, bool)));
    QTest::newRow("repeater") << "rptr" << 0 << 1 << QByteArray(SIGNAL(rptrChanged(int, bool)));
    QTest::newRow("CTCSS") << "ctcss" << 0 << 1 << QByteArray(SIGNAL(ctcssChanged(int, bool)));
    QTest::newRow("CTCSS mode") << "ctcssMode" << int(NfmSync::RxTx) << int(NfmSync::TxOnly)
                                << QByteArray(SIGNAL(ctcssModeChanged(int, NfmSync::CtcssTone)));
    QTest::newRow("burst frequency") << "burstToneFreq" << 1750 << 2100 << QByteArray(SIGNAL(burstToneFreqChanged(int, int)));
    QTest::newRow("burst timeout") << "burstToneTimeout" << 800 << 500 << QByteArray(SIGNAL(burstToneTimeoutChanged(int, int)));
    QTest::newRow("repeater shift") << "rptrShift" << -600 << 600 << QByteArray(SIGNAL(rptrShiftChanged(int, int)));
    QTest::newRow("CTCSS RX tone") << "ctcssRxId" << 1 << 12 << QByteArray(SIGNAL(ctcssRxIdChanged(int, int)));
    QTest::newRow("CTCSS TX tone") << "ctcssTxId" << 1 << 7 << QByteArray(SIGNAL(ctcssTxIdChanged(int, int)));
    QTest::newRow("CTCSS level") << "ctcssLevel" << 15 << 30 << QByteArray(SIGNAL(ctcssLevelChanged(int, int)));
}

void tst_helpers::nfmStore()
{
    QFETCH(QString, property);
    QFETCH(int, initial);
    QFETCH(int, changed);
    QFETCH(QByteArray, signal);

    NfmSync store;
    const int receiver = 3;

    // Each property through its own setter, getter and change signal.
    const auto get = [&](int r) {
        // The row's property name picks the getter here and the setter below. The last branch of
        // both takes any name left over, so a new row needs a branch in each, or it would quietly
        // test the CTCSS level.
        if (property == "burstTone") return int(store.burstTone(r));
        if (property == "rptr") return int(store.rptr(r));
        if (property == "ctcss") return int(store.ctcss(r));
        if (property == "ctcssMode") return int(store.ctcssMode(r));
        if (property == "burstToneFreq") return store.burstToneFreq(r);
        if (property == "burstToneTimeout") return store.burstToneTimeout(r);
        if (property == "rptrShift") return store.rptrShift(r);
        if (property == "ctcssRxId") return store.ctcssRxId(r);
        if (property == "ctcssTxId") return store.ctcssTxId(r);
        return store.ctcssTxLevel(r);
    };
    const auto set = [&](int r, int v) {
        if (property == "burstTone") store.setBurstTone(r, v);
        else if (property == "rptr") store.setRptr(r, v);
        else if (property == "ctcss") store.setCtcss(r, v);
        else if (property == "ctcssMode") store.setCtcssMode(r, NfmSync::CtcssTone(v));
        else if (property == "burstToneFreq") store.setBurstToneFreq(r, v);
        else if (property == "burstToneTimeout") store.setBurstToneTimeout(r, v);
        else if (property == "rptrShift") store.setRptrShift(r, v);
        else if (property == "ctcssRxId") store.setCtcssRxId(r, v);
        else if (property == "ctcssTxId") store.setCtcssTxId(r, v);
        else store.setCtcssLevel(r, v);
    };
    QSignalSpy spy(&store, signal.constData());
    // A spy on a signal that does not exist merely counts nothing, which would make the
    // "unchanged" check pass for the wrong reason.
    QVERIFY2(spy.isValid(), signal.constData());

    // 9 is the highest receiver number the store accepts; see nfmStoreOutOfRange.
    QCOMPARE(get(9), initial);
    set(receiver, initial); // unchanged: nothing
    QCOMPARE(spy.count(), 0);
    set(receiver, changed);
    QCOMPARE(spy.count(), 1);
    // The first signal argument is the receiver; the new value is checked through the getter.
    QCOMPARE(spy.at(0).at(0).toInt(), receiver);
    QCOMPARE(get(receiver), changed);
    QCOMPARE(get(receiver + 1), initial); // receivers are independent
    set(receiver, changed);
    QCOMPARE(spy.count(), 1);
}

void tst_helpers::nfmStoreOutOfRange()
{
    NfmSync store;
    QSignalSpy spy(&store, &NfmSync::rptrShiftChanged);
    QCOMPARE(store.rptrShift(9), -600);
    // Outside 0..9 the getter returns 0, not the default shift of -600, so a caller can't mistake
    // it for a stored default. Setters ignore such a receiver and send no signal.
    QCOMPARE(store.rptrShift(10), 0);
    QCOMPARE(store.rptrShift(-1), 0);
    store.setRptrShift(10, 5);
    store.setRptrShift(-1, 5);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(store.ctcssMode(10), NfmSync::RxTx);
}

void tst_helpers::settingsStack()
{
    SettingsStack stack;
    // -1 stands both for a frequency not yet set and for an index out of range, while a heterodyne
    // within range starts at 0. Indexes 0 and 1 are valid; writes to 2 or -1 are dropped.
    QCOMPARE(stack.ddsFreq(0), -1.0);
    QCOMPARE(stack.heterodyne(1), 0.0);
    QCOMPARE(stack.heterodyne(2), -1.0);
    stack.setDdsFreq(1, 7050000.0);
    stack.setDdsFreq(2, 1.0);
    stack.setHeterodyne(-1, 5.0);
    QCOMPARE(stack.ddsFreq(1), 7050000.0);
    QCOMPARE(stack.ddsFreq(0), -1.0);
    QCOMPARE(stack.ddsFreq(2), -1.0);
    QCOMPARE(stack.modulation(), -1);
    stack.setModulation(4);
    QCOMPARE(stack.modulation(), 4);
}

void tst_helpers::powerMeterSettles()
{
    // The steps are made by hand and no event loop runs between them, so the meter's own timer
    // adds none and the result depends on the count alone.
    PowerMeterProc meter;
    meter.setRms(100.0f);
    meter.setPeak(200.0f);
    for (int i = 0; i < 600; ++i)
        meter.step();
    // The low-pass passes DC with a gain of 0.99908.
    QVERIFY(std::abs(meter.rmsValue() - 99.908f) < 0.1f);
    QVERIFY(std::abs(meter.peakValue() - 199.816f) < 0.2f);
    QCOMPARE(meter.currentValue(), meter.rmsValue());
    meter.setMode(true);
    QVERIFY(meter.isPeakMeter());
    QCOMPARE(meter.currentValue(), meter.peakValue());
}

void tst_helpers::powerMeterHoldAndRelease()
{
    PowerMeterProc meter;
    meter.setPeak(300.0f);
    meter.setMode(true);
    float highest = 0.0f;
    // The filter needs several steps to rise, so the highest value seen is kept, not the last one.
    for (int i = 0; i < 30; ++i) {
        meter.step();
        highest = qMax(highest, meter.peakValue());
    }
    QVERIFY(highest > 100.0f);
    meter.setPeak(0.0f);
    // Let the filter itself fall to (almost) nothing; the hold lags behind.
    for (int i = 0; i < 200; ++i)
        meter.step();
    const float before = meter.peakValue();
    // Guards the ratio below against a value too small to divide by. Even 100 falling by 2.3 % on
    // all 200 steps would leave about 0.95.
    QVERIFY(before > 0.5f);
    meter.step();
    const float after = meter.peakValue();
    // With the filter output near 0 the held value falls by 2.3 % per step.
    QVERIFY2(std::abs(after / before - 0.977f) < 0.003f, qPrintable(QString::number(after / before)));
}

void tst_helpers::powerMeterRests()
{
    PowerMeterProc meter;
    // Nothing to smooth: no timer, also after readings of 0.
    QVERIFY(!meter.timerActive());
    meter.setPeak(0.0f);
    // A negative reading is stored as 0, so it must not wake the timer either.
    meter.setRms(-3.0f);
    QVERIFY(!meter.timerActive());
    // A reading wakes it and the figures follow on the event loop.
    meter.setMode(true);
    meter.setPeak(50.0f);
    QVERIFY(meter.timerActive());
    // The wait runs the event loop, which drives the timer; it ends as soon as the condition
    // holds, and the minute is only a limit.
    QTRY_VERIFY_WITH_TIMEOUT(meter.peakValue() > 40.0f, 60000);
    QVERIFY(meter.timerActive());
    // Back to 0: it keeps running while the hold falls, then stops at 0.
    meter.setPeak(0.0f);
    QVERIFY(meter.timerActive());
    QTRY_VERIFY_WITH_TIMEOUT(!meter.timerActive(), 120000);
    // Comparing with 0 is exact here, as the fuzzy float comparison leaves no margin at 0. A fall
    // by a fixed share per step would linger just above it, so the meter has to settle on 0
    // itself.
    QCOMPARE(meter.peakValue(), 0.0f);
    QCOMPARE(meter.rmsValue(), 0.0f);
    // The next reading starts it again from rest.
    meter.setRms(10.0f);
    QVERIFY(meter.timerActive());
    QTRY_VERIFY_WITH_TIMEOUT(meter.rmsValue() > 5.0f, 60000);
}

void tst_helpers::powerMeterLimits_data()
{
    QTest::addColumn<float>("input");
    QTest::addColumn<float>("stored");
    QTest::newRow("negative") << -5.0f << 0.0f;
    QTest::newRow("above 300") << 1000.0f << 300.0f;
    // NaN fails every ordinary comparison, so a limit built from "less than" and "greater than"
    // alone could let it through; it must come out as 0.
    QTest::newRow("not a number") << float(NAN) << 0.0f;
    QTest::newRow("in range") << 42.5f << 42.5f;
}

void tst_helpers::powerMeterLimits()
{
    QFETCH(float, input);
    QFETCH(float, stored);
    PowerMeterProc meter;
    meter.setPeak(input);
    meter.setRms(input);
    // peak() and rms() give the limited reading at once, without a step; peakValue() and
    // rmsValue() are the smoothed figures.
    QCOMPARE(meter.peak(), stored);
    QCOMPARE(meter.rms(), stored);
}

void tst_helpers::waits_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("atLeast");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
    QTest::newRow("50 ms") << 50 << 50;
}

void tst_helpers::waits()
{
    QFETCH(int, ms);
    QFETCH(int, atLeast);
    // Both wait functions must keep the same promise: last about the time asked, and process
    // events meanwhile.
    for (int variant = 0; variant < 2; ++variant) {
        bool delivered = false;
        QTimer::singleShot(0, this, [&] { delivered = true; });
        QElapsedTimer clock;
        clock.start();
        if (variant == 0)
            Waiter::wait(ms);
        else
            Qt::qWait(std::chrono::milliseconds(ms));
        // Whole-number arithmetic: for 50 ms the limit is 50 * 95 / 100 - 1 = 46 ms.
        QVERIFY(clock.elapsed() >= atLeast * 95 / 100 - 1); // coarse timers may fire 5 % early
        QVERIFY(clock.elapsed() < atLeast + 1000);
        QVERIFY2(delivered, "events were not processed during the wait");
    }
}

void tst_helpers::stopwatch()
{
    tarvTimer t;
    QTest::qSleep(120);
    const double ms = t.getMilliSeconds();
    QVERIFY(ms >= 119.0 && ms < 2000.0);
    // Each getter reads the running clock anew, so the figures differ by the time between the
    // calls; 50 ms allows for that.
    QVERIFY(std::abs(t.getMicroSeconds() / 1000.0 - t.getMilliSeconds()) < 50.0);
    QVERIFY(std::abs(t.getSeconds() * 1000.0 - t.getMilliSeconds()) < 50.0);
    t.start();
    // At least 119 ms had already passed, so a value below 100 proves that start() began again
    // from zero.
    QVERIFY(t.getMilliSeconds() < 100.0);
}

void tst_helpers::sliderLeaveRepeats()
{
    TarvSlider slider;
    QSignalSpy left(&slider, &TarvSlider::leaved);
    slider.setRange(0, 100);
    slider.setValue(10); // pointer outside: "left" every second from now on
    // Two waits in a row need two separate signals; one alone would not show that it repeats.
    QVERIFY(left.wait(1500));
    QVERIFY(left.wait(1500));
    QVERIFY(left.count() >= 2);

    TarvSlider inside;
    QSignalSpy insideLeft(&inside, &TarvSlider::leaved);
    // No real pointer is moved; the enter event is sent by hand to put the slider in its "pointer
    // inside" state.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&inside, &enter);
    QVERIFY(inside.IsEnter());
    inside.setValue(10);
    // Waits longer than the one-second period, so a repeat that was wrongly started would be
    // caught.
    QVERIFY(!insideLeft.wait(1300));
}

void tst_helpers::sliderResetOnRightClick_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("value");
    QTest::newRow("reset on") << true << 0;
    QTest::newRow("reset off") << false << 40;
}

void tst_helpers::sliderResetOnRightClick()
{
    QFETCH(bool, reset);
    QFETCH(int, value);
    QWidget window;
    auto* slider = new TarvSlider(&window);
    slider->setOrientation(Qt::Horizontal);
    slider->setGeometry(0, 0, 200, 30);
    slider->setRange(0, 100);
    slider->setValue(40);
    slider->setResetOnRightClick(reset);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The click lands at three quarters of the width, near 75. Neither expected value, 0 or 40, is
    // close to that, so a slider that jumped to the pointer would fail both rows.
    QTest::mouseClick(slider, Qt::RightButton, {}, QPoint(150, 15));
    QCOMPARE(slider->value(), value);
}

void tst_helpers::colorSwatch()
{
    tarvColor swatch;
    QVERIFY(!swatch.getColor().isValid());
    QSignalSpy spy(&swatch, &tarvColor::ColorChanged);
    swatch.setColor(QColor(18, 148, 255));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QColor>(), QColor(18, 148, 255));
    // Setting the same colour again must send nothing, so the count stays at 1.
    swatch.setColor(QColor(18, 148, 255));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(swatch.getColor(), QColor(18, 148, 255));
}

void tst_helpers::flowLayoutWraps()
{
    QWidget window;
    auto* layout = new FlowLayout(&window, 0, 10, 10);
    QList<QWidget*> items;
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(50, 20);
        layout->addWidget(w);
        items << w;
    }
    QCOMPARE(layout->count(), 3);
    // Three items need 3 * 50 + 2 * 10 = 170 in one row. At 160 the third wraps, giving 20 + 10 +
    // 20 = 50; at 171 all fit in a height of 20.
    QCOMPARE(layout->heightForWidth(160), 50); // two rows of 20 with 10 between
    QCOMPARE(layout->heightForWidth(171), 20);
    layout->setGeometry(QRect(0, 0, 160, 100));
    QCOMPARE(items[0]->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(items[1]->geometry().topLeft(), QPoint(60, 0));
    QCOMPARE(items[2]->geometry().topLeft(), QPoint(0, 30));
    // Indexes past the end or negative give null, which is how Qt's layout code recognises that
    // there are no more items.
    QVERIFY(layout->itemAt(3) == nullptr);
    QVERIFY(layout->takeAt(-1) == nullptr);
    // With no margin the minimum is one item's size, since every item can take a row of its own.
    QCOMPARE(layout->minimumSize(), QSize(50, 20));
}

// Supplies main() with the application object that the widget tests and the event loop need.
QTEST_MAIN(tst_helpers)
#include "tst_helpers.moc"
