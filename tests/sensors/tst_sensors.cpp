// The sensor hub: what its setters keep, what a publishing step emits, the
// moving means of U and I, the status labels, indexes out of range, call-backs
// from listeners, and coalescing while four threads write at once.
#include "SensorsControl.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>
#include <vector>

// The clamp table carries functions in its columns, and QTest can store a column type only if it
// is a known metatype. Setter and Getter below are aliases of these same two types, so the
// declarations cover them.
Q_DECLARE_METATYPE(std::function<void(SensorsControl&, float)>)
Q_DECLARE_METATYPE(std::function<float(SensorsControl&)>)

namespace {

using Setter = std::function<void(SensorsControl&, float)>;
using Getter = std::function<float(SensorsControl&)>;

// A hub whose timer is stopped: the test takes every publishing step itself.
struct ManualHub
{
    // Once stopped, the hub still stores what the setters write, but no write starts the timer
    // again, so a test's own publish() calls are the only steps.
    ManualHub() { hub.stop(); }
    SensorsControl hub;
};

// Looks a label up by its object name. The answer is null when no child of the hub's widget has
// that name.
QLabel* label(SensorsControl& hub, const char* name)
{
    return hub.widget()->findChild<QLabel*>(QString::fromLatin1(name));
}

} // namespace

// QtTest calls a slot named X_data first and then runs X once for each row it made. Most cases use
// ManualHub and count exact signals per step; the last four build a bare SensorsControl and let
// its timer run, so they wait on the event loop with generous timeouts instead of fixed delays.
class TestSensors : public QObject
{
    Q_OBJECT

private slots:
    void clamps_data();
    void clamps();
    void swrGetterNeedsPower();
    void unchangedValueGivesNoSignal();
    void writesWithinOneStepGiveOneSignal();
    void swrCoefficient_data();
    void swrCoefficient();
    void swrCoefficientRepublishes();
    void voltageMeanFollowsStep();
    void currentMeanAndDisabledReadings();
    void voltageAndCurrentLabelsFollowEachValue_data();
    void voltageAndCurrentLabelsFollowEachValue();
    void temperatureLabel_data();
    void temperatureLabel();
    void stereoAndAdcSignals();
    void outOfRangeIndexes_data();
    void outOfRangeIndexes();
    void listenerCallsBack();
    void stopEndsPublishing();
    void fourWritersAreCoalesced();
    void restsWithoutNewReadings();
    void runningTimerTakesForeignWritesWithoutAWake();
};

// Pairs each setter with the getter that reads the same reading back, so one test body serves
// every row. The rows go past a limit and expect the limit itself, for example -170 dBm is kept as
// -160 and 25 dBm as 20.
void TestSensors::clamps_data()
{
    QTest::addColumn<Setter>("set");
    QTest::addColumn<Getter>("get");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("kept");

    const Setter dbm = [](SensorsControl& h, float v) { h.setRxDbm(2, 5, v); };
    const Getter dbmGet = [](SensorsControl& h) { return h.rxDbm(2, 5); };
    // The two ADC parts are set and read together, so each of these setters holds the other part
    // at 0, which is inside the range, and each getter returns only the part under test.
    const Setter re = [](SensorsControl& h, float v) { h.setRxAdc(1, v, 0.0f); };
    const Getter reGet = [](SensorsControl& h) { float r = 0, i = 0; h.rxAdc(1, r, i); return r; };
    const Setter im = [](SensorsControl& h, float v) { h.setRxAdc(1, 0.0f, v); };
    const Getter imGet = [](SensorsControl& h) { float r = 0, i = 0; h.rxAdc(1, r, i); return i; };
    const Setter rms = [](SensorsControl& h, float v) { h.setPowerRms(v); };
    const Getter rmsGet = [](SensorsControl& h) { return h.powerRms(); };
    const Setter peak = [](SensorsControl& h, float v) { h.setPowerPeak(v); };
    const Getter peakGet = [](SensorsControl& h) { return h.powerPeak(); };
    // The SWR getter answers the stored value only with power on the output.
    const Setter swr = [](SensorsControl& h, float v) { h.setPowerPeak(50.0f); h.setSwr(v); };
    const Getter swrGet = [](SensorsControl& h) { return h.swr(); };
    const Setter u = [](SensorsControl& h, float v) { h.setU(v); };
    const Getter uGet = [](SensorsControl& h) { return h.u(); };
    const Setter i = [](SensorsControl& h, float v) { h.setI(v); };
    const Getter iGet = [](SensorsControl& h) { return h.i(); };
    const Setter t = [](SensorsControl& h, float v) { h.setTemperature(v); };
    const Getter tGet = [](SensorsControl& h) { return h.temperature(); };

    QTest::newRow("dBm -170") << dbm << dbmGet << -170.0f << -160.0f;
    QTest::newRow("dBm 25") << dbm << dbmGet << 25.0f << 20.0f;
    // A value inside the range must come back unchanged; this guards against a clamp that always
    // answers a limit.
    QTest::newRow("dBm -73.5") << dbm << dbmGet << -73.5f << -73.5f;
    QTest::newRow("ADC re 12") << re << reGet << 12.0f << 10.0f;
    QTest::newRow("ADC re -150") << re << reGet << -150.0f << -140.0f;
    QTest::newRow("ADC im -141") << im << imGet << -141.0f << -140.0f;
    QTest::newRow("power RMS 250") << rms << rmsGet << 250.0f << 200.0f;
    QTest::newRow("power RMS -1") << rms << rmsGet << -1.0f << 0.0f;
    QTest::newRow("power peak 201") << peak << peakGet << 201.0f << 200.0f;
    QTest::newRow("SWR 0.5") << swr << swrGet << 0.5f << 1.0f;
    QTest::newRow("SWR 14") << swr << swrGet << 14.0f << 11.0f;
    QTest::newRow("SWR 1.8") << swr << swrGet << 1.8f << 1.8f;
    QTest::newRow("U 25") << u << uGet << 25.0f << 20.0f;
    QTest::newRow("U -3") << u << uGet << -3.0f << 0.0f;
    QTest::newRow("I 31") << i << iGet << 31.0f << 30.0f;
    QTest::newRow("temperature -250") << t << tGet << -250.0f << -200.0f;
    QTest::newRow("temperature 130") << t << tGet << 130.0f << 120.0f;
    QTest::newRow("temperature -100") << t << tGet << -100.0f << -100.0f;
}

void TestSensors::clamps()
{
    QFETCH(Setter, set);
    QFETCH(Getter, get);
    QFETCH(float, value);
    QFETCH(float, kept);
    ManualHub m;
    set(m.hub, value);
    // QCOMPARE allows floats a small relative difference, so 1.8 need not match bit for bit, but a
    // kept 0 has to be exactly zero.
    QCOMPARE(get(m.hub), kept);
}

// The getter answers 1.0 while the peak power is below the threshold and the stored SWR once it is
// reached: 2.9 still hides the 2.5, and 3.0 shows it without a new setSwr().
void TestSensors::swrGetterNeedsPower()
{
    ManualHub m;
    QSignalSpy spy(&m.hub, &SensorsAbstract::powerSwrChanged);
    m.hub.setSwr(2.5f);
    m.hub.setPowerPeak(2.9f);
    QCOMPARE(m.hub.swr(), 1.0f);
    // The published SWR does not apply the power rule.
    m.hub.publish();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toFloat(), 2.5f);
    m.hub.setPowerPeak(3.0f);
    QCOMPARE(m.hub.swr(), 2.5f);
}

void TestSensors::unchangedValueGivesNoSignal()
{
    ManualHub m;
    QSignalSpy dbm(&m.hub, &SensorsAbstract::rxDbmChanged);
    QSignalSpy rms(&m.hub, &SensorsAbstract::powerRmsChanged);
    m.hub.setRxDbm(0, 0, -80.0f);
    m.hub.setPowerRms(10.0f);
    m.hub.publish();
    QCOMPARE(dbm.count(), 1);
    QCOMPARE(rms.count(), 1);
    // Within the relative test (1e-5 of the magnitude) it is the same value.
    m.hub.setRxDbm(0, 0, -80.0001f);
    // The limits are 1e-4 for a power of 10 and 8e-4 for -80 dBm. The changes here, 5e-5 and 1e-4,
    // lie below them, so neither reading counts as new.
    m.hub.setPowerRms(10.00005f);
    m.hub.publish();
    m.hub.publish();
    QCOMPARE(dbm.count(), 1);
    QCOMPARE(rms.count(), 1);
    // The initial -140 dBm of another channel was never changed: no signal.
    m.hub.setRxDbm(0, 1, -140.0f);
    m.hub.publish();
    QCOMPARE(dbm.count(), 1);
}

void TestSensors::writesWithinOneStepGiveOneSignal()
{
    ManualHub m;
    QSignalSpy dbm(&m.hub, &SensorsAbstract::rxDbmChanged);
    QSignalSpy peak(&m.hub, &SensorsAbstract::powerPeakChanged);
    // Fifty writes go into the same two readings with no step between them. Only the last, n = 49,
    // may be seen: -120 + 49 = -71 dBm and a peak of 49.
    for (int n = 0; n < 50; ++n) {
        m.hub.setRxDbm(4, 7, -120.0f + n);
        m.hub.setPowerPeak(float(n));
    }
    m.hub.publish();
    QCOMPARE(dbm.count(), 1);
    QCOMPARE(dbm.at(0).at(0).toUInt(), 4u);
    QCOMPARE(dbm.at(0).at(1).toUInt(), 7u);
    QCOMPARE(dbm.at(0).at(2).toFloat(), -71.0f);
    QCOMPARE(peak.count(), 1);
    QCOMPARE(peak.at(0).at(0).toFloat(), 49.0f);
}

// The published SWR is the stored one plus the coefficient, never less than 1: 1.2 + 0.5 gives
// 1.7.
void TestSensors::swrCoefficient_data()
{
    QTest::addColumn<float>("coefficient");
    QTest::addColumn<float>("swr");
    QTest::addColumn<float>("published");
    QTest::newRow("0.5 on 1.2") << 0.5f << 1.2f << 1.7f;
    // The sum is 0.5, below the smallest possible SWR, so 1.0 goes out.
    QTest::newRow("-1 on 1.5 stays at 1") << -1.0f << 1.5f << 1.0f;
    QTest::newRow("0 on 3") << 0.0f << 3.0f << 3.0f;
    QTest::newRow("-0.25 on 2") << -0.25f << 2.0f << 1.75f;
}

void TestSensors::swrCoefficient()
{
    QFETCH(float, coefficient);
    QFETCH(float, swr);
    QFETCH(float, published);
    ManualHub m;
    QSignalSpy spy(&m.hub, &SensorsAbstract::powerSwrChanged);
    m.hub.setSwrCoeff(coefficient);
    m.hub.setSwr(swr);
    m.hub.publish();
    QCOMPARE(spy.count(), 1);
    // The sum is formed in float and may differ from the literal in its last bits, hence a
    // tolerance.
    QVERIFY(qAbs(spy.at(0).at(0).toFloat() - published) < 1e-5f);
}

// A new coefficient counts as a change of the published SWR even though the stored 2.0 stays the
// same. It causes one more signal, 2.0 + 0.5 = 2.5, and the step after that is silent again.
void TestSensors::swrCoefficientRepublishes()
{
    ManualHub m;
    QSignalSpy spy(&m.hub, &SensorsAbstract::powerSwrChanged);
    m.hub.setSwr(2.0f);
    m.hub.publish();
    m.hub.publish();
    QCOMPARE(spy.count(), 1);
    m.hub.setSwrCoeff(0.5f);
    m.hub.publish();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toFloat(), 2.5f);
    m.hub.publish();
    QCOMPARE(spy.count(), 2);
}

// The voltage signal carries a mean over the last 8 steps, and each step takes the stored value
// once more, even without a new setU(). A jump therefore reaches the signal gradually.
void TestSensors::voltageMeanFollowsStep()
{
    ManualHub m;
    QSignalSpy spy(&m.hub, &SensorsAbstract::uChanged);
    m.hub.setU(13.8f);
    m.hub.publish();
    QCOMPARE(spy.count(), 0); // not enabled yet: nothing published
    m.hub.setEnableU(true);
    for (int n = 0; n < 8; ++n)
        m.hub.publish();
    // A steady value is published on every step, changed or not.
    QCOMPARE(spy.count(), 8);
    // The very first mean is already 13.8, so the window must hold only values really taken; a
    // window pre-filled with zeros would start far lower.
    for (const QList<QVariant>& args : spy)
        QVERIFY(qAbs(args.at(0).toFloat() - 13.8f) < 1e-4f);
    spy.clear();
    m.hub.setU(12.0f);
    for (int k = 1; k <= 9; ++k) {
        m.hub.publish();
        // After k steps the window holds kk values of 12.0 and 8 - kk of 13.8. For k = 1 that is
        // (13.8 * 7 + 12.0) / 8 = 13.575. The ninth step checks that the mean stays at 12.0 once
        // the old values have left.
        const int kk = qMin(k, 8);
        const float expected = (13.8f * float(8 - kk) + 12.0f * float(kk)) / 8.0f;
        QCOMPARE(spy.count(), k);
        QVERIFY2(qAbs(spy.last().at(0).toFloat() - expected) < 1e-4f,
                 qPrintable(QStringLiteral("step %1: %2 instead of %3").arg(k).arg(spy.last().at(0).toFloat()).arg(expected)));
    }
    QCOMPARE(label(m.hub, "LabelUpit")->text(), QStringLiteral(" U:12.0V"));
}

void TestSensors::currentMeanAndDisabledReadings()
{
    ManualHub m;
    QSignalSpy spy(&m.hub, &SensorsAbstract::iChanged);
    QSignalSpy u(&m.hub, &SensorsAbstract::uChanged);
    m.hub.setEnableI(true);
    m.hub.setI(0.0f);
    // Fills the whole window of the current with zeros, so that the next value pushes exactly one
    // of them out: 14 / 14 = 1.0 A.
    for (int n = 0; n < 14; ++n)
        m.hub.publish();
    m.hub.setI(14.0f);
    m.hub.publish();
    // Fourteen values in the mean: one 14 A among thirteen zeros.
    QCOMPARE(spy.count(), 15);
    QVERIFY(qAbs(spy.last().at(0).toFloat() - 1.0f) < 1e-5f);
    QCOMPARE(label(m.hub, "LabelIpit")->text(), QStringLiteral(" I:1.0A"));
    // Only the current was enabled, so the voltage gave no signal in any of the fifteen steps.
    QCOMPARE(u.count(), 0);
    QVector<float> none;
    // An empty window must give 0 and not a division by zero.
    QCOMPARE(SensorsControl::mean(none), 0.0f);
}

// The U and I labels show the last value emitted, whatever came before it:
// repeats, a value coming back after another, signed zeros and values that
// round alike.
void TestSensors::voltageAndCurrentLabelsFollowEachValue_data()
{
    QTest::addColumn<bool>("voltage");
    QTest::addColumn<QVector<float>>("values");
    // The order matters: each value is judged against the label left by the one before it. 13.84
    // and 13.76 both read 13.8, and 13.8 returns after 12.0, so a label that wrongly skips an
    // update would keep a stale text.
    const QVector<float> values{13.8f, 13.8f, 12.0f, 13.8f, 13.8f, 0.0f, -0.0f, -0.0f, 0.0f,
                                13.84f, 13.76f, 13.84f, 1.05f, 1.05f, 99.95f};
    QTest::newRow("U") << true << values;
    QTest::newRow("I") << false << values;
}

void TestSensors::voltageAndCurrentLabelsFollowEachValue()
{
    QFETCH(bool, voltage);
    QFETCH(QVector<float>, values);
    ManualHub m;
    QLabel* l = label(m.hub, voltage ? "LabelUpit" : "LabelIpit");
    QVERIFY(l);
    const QString pattern = voltage ? QStringLiteral(" U:%1V") : QStringLiteral(" I:%1A");
    for (int k = 0; k < values.size(); ++k) {
        const float v = values.at(k);
        // The signals are emitted by hand, past the mean, the enable switch and the check for
        // changes, so the label's own handling is tested alone.
        if (voltage)
            emit m.hub.uChanged(v);
        else
            emit m.hub.iChanged(v);
        // The expected text is made from the float widened to double. 1.05f is slightly less than
        // 1.05, so it reads 1.0 and not 1.1.
        QVERIFY2(l->text() == pattern.arg(double(v), 0, 'f', 1),
                 qPrintable(QStringLiteral("value %1 (%2): \"%3\"").arg(k).arg(double(v)).arg(l->text())));
    }
}

void TestSensors::temperatureLabel_data()
{
    QTest::addColumn<float>("temperature");
    QTest::addColumn<QString>("text");
    // -100 itself already counts as an error, while -99.9 is shown as a normal temperature; these
    // rows pin both sides of that limit.
    QTest::newRow("-100") << -100.0f << QStringLiteral("ERROR");
    QTest::newRow("-150") << -150.0f << QStringLiteral("ERROR");
    QTest::newRow("-99.9") << -99.9f << QStringLiteral("-99.9 \u00b0C");
    QTest::newRow("41.26") << 41.26f << QStringLiteral("41.3 \u00b0C");
}

void TestSensors::temperatureLabel()
{
    QFETCH(float, temperature);
    QFETCH(QString, text);
    ManualHub m;
    QLabel* value = label(m.hub, "LabelTermometr");
    QLabel* icon = label(m.hub, "LabelTermometrIcon");
    QVERIFY(value && icon);
    // isHidden() tells whether the label itself was hidden. isVisible() would be false in any case
    // here, because the test never shows the parent widget.
    QVERIFY(value->isHidden() && icon->isHidden());
    QSignalSpy spy(&m.hub, &SensorsAbstract::temperatureChanged);
    m.hub.setTemperature(temperature);
    m.hub.publish();
    // The reading is published while its display is still disabled, and the hidden label already
    // gets its text.
    QCOMPARE(spy.count(), 1);
    // The signal carries the number whatever the label shows.
    QCOMPARE(spy.at(0).at(0).toFloat(), temperature);
    QCOMPARE(value->text(), text);
    m.hub.setEnableTemperature(true);
    QVERIFY(!value->isHidden() && !icon->isHidden());
    // Enabling emits the current temperature at once, without a publish() in between, which makes
    // this the second signal.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toFloat(), temperature);
}

void TestSensors::stereoAndAdcSignals()
{
    ManualHub m;
    QSignalSpy stereo(&m.hub, &SensorsAbstract::wfmStereoChanged);
    QSignalSpy adc(&m.hub, &SensorsAbstract::rxAdcChanged);
    m.hub.setWfmStereo(3, true);
    // Both parts travel in one signal, receiver first, so a single emission is expected for the
    // pair.
    m.hub.setRxAdc(6, -140.0f, -20.0f);
    m.hub.publish();
    // The second step has nothing new to report, so both counts must stay at 1.
    m.hub.publish();
    QCOMPARE(stereo.count(), 1);
    QCOMPARE(stereo.at(0).at(0).toUInt(), 3u);
    QCOMPARE(stereo.at(0).at(1).toBool(), true);
    QCOMPARE(adc.count(), 1);
    QCOMPARE(adc.at(0).at(0).toUInt(), 6u);
    QCOMPARE(adc.at(0).at(1).toFloat(), -140.0f);
    QCOMPARE(adc.at(0).at(2).toFloat(), -20.0f);
    QVERIFY(m.hub.wfmStereo(3));
    QVERIFY(!m.hub.wfmStereo(2));
}

// Valid indexes run from 0 to 9. Writes outside them must be dropped without a signal, and reads
// must answer the default, -140 for dBm and ADC and false for stereo.
void TestSensors::outOfRangeIndexes_data()
{
    QTest::addColumn<uint>("receiver");
    QTest::addColumn<uint>("channel");
    QTest::newRow("receiver 10") << 10u << 0u;
    QTest::newRow("receiver 99") << 99u << 3u;
    // The receiver is valid here and only the channel is not. In a flat table with ten cells per
    // receiver, 0 * 10 + 10 would be channel 0 of receiver 1, which the scan at the end of the
    // test would notice.
    QTest::newRow("channel 10") << 0u << 10u;
    // The number does not fit a signed int, so a range check made after a signed conversion would
    // see it as negative.
    QTest::newRow("both huge") << 4000000000u << 4000000000u;
}

void TestSensors::outOfRangeIndexes()
{
    QFETCH(uint, receiver);
    QFETCH(uint, channel);
    ManualHub m;
    QSignalSpy dbm(&m.hub, &SensorsAbstract::rxDbmChanged);
    QSignalSpy adc(&m.hub, &SensorsAbstract::rxAdcChanged);
    QSignalSpy stereo(&m.hub, &SensorsAbstract::wfmStereoChanged);
    m.hub.setRxDbm(receiver, channel, -10.0f);
    m.hub.setRxAdc(receiver, -5.0f, -6.0f);
    m.hub.setWfmStereo(receiver, true);
    m.hub.publish();
    QCOMPARE(dbm.count(), 0);
    // A receiver in range still has its ADC and stereo readings untouched.
    if (receiver >= 10) {
        QCOMPARE(adc.count(), 0);
        QCOMPARE(stereo.count(), 0);
        QVERIFY(!m.hub.wfmStereo(receiver));
        // Starting from 1.0 proves that the getter writes both results even for a receiver that
        // does not exist.
        float re = 1.0f, im = 1.0f;
        m.hub.rxAdc(receiver, re, im);
        QCOMPARE(re, -140.0f);
        QCOMPARE(im, -140.0f);
    }
    QCOMPARE(m.hub.rxDbm(receiver, channel), -140.0f);
    // Nothing was written into a neighbouring cell of the tables.
    for (uint r = 0; r < 10; ++r)
        for (uint c = 0; c < 10; ++c)
            QCOMPARE(m.hub.rxDbm(r, c), -140.0f);
}

void TestSensors::listenerCallsBack()
{
    ManualHub m;
    m.hub.setRxDbm(1, 2, -42.0f);
    QList<float> seen;
    // The slot runs directly inside the emission and calls back into the hub. If the hub emitted
    // while holding a non-recursive lock that its getters take, this test would hang. Each signal
    // appends two entries, so seen has 2 after enabling and 4 after the publishing step.
    connect(&m.hub, &SensorsAbstract::temperatureChanged, this, [&](float) {
        seen.append(m.hub.rxDbm(1, 2));
        float re = 0, im = 0;
        m.hub.rxAdc(0, re, im);
        seen.append(m.hub.enableTemperature() ? 1.0f : 0.0f);
    });
    m.hub.setEnableTemperature(true);
    // The extra parentheses keep the comma of the list from splitting the macro's arguments.
    QCOMPARE(seen, (QList<float>{-42.0f, 1.0f}));
    m.hub.setTemperature(30.0f);
    m.hub.publish();
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen.at(2), -42.0f);
}

void TestSensors::stopEndsPublishing()
{
    SensorsControl hub;
    QSignalSpy spy(&hub, &SensorsAbstract::rxDbmChanged);
    hub.setRxDbm(0, 0, -60.0f);
    // The first value has to arrive by the timer alone; this shows that the hub was publishing
    // before it is stopped.
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(2).toFloat(), -60.0f);
    hub.stop();
    const quint64 ticks = hub.ticks();
    hub.setRxDbm(0, 0, -50.0f);
    hub.setPowerRms(5.0f);
    // Runs the event loop, so a timer that was still active could tick. The new values must be
    // readable afterwards although no signal announced them.
    QTest::qWait(100);
    QCOMPARE(hub.ticks(), ticks);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(hub.rxDbm(0, 0), -50.0f);
    QCOMPARE(hub.powerRms(), 5.0f);
}

void TestSensors::fourWritersAreCoalesced()
{
    SensorsControl hub;
    // Every emission is recorded with the step that made it.
    struct Seen { quint64 tick; int reading; float value; };
    // Filled without a lock: the slots have this object as context and so run on its thread, while
    // the writer threads only call setters.
    std::vector<Seen> seen;
    connect(&hub, &SensorsAbstract::rxDbmChanged, this, [&](uint r, uint c, float v) {
        // A reading is numbered receiver * 10 + channel, so the four writers use 1, 12, 23 and 34.
        // The power takes 1000, which no pair of valid indexes can reach.
        seen.push_back({hub.ticks(), int(r * 10 + c), v});
    });
    connect(&hub, &SensorsAbstract::powerRmsChanged, this, [&](float v) {
        seen.push_back({hub.ticks(), 1000, v});
    });

    std::atomic<int> done{0};
    std::vector<std::thread> writers;
    constexpr int kWriters = 4;
    const auto writeFor = std::chrono::seconds(2);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&hub, &done, w, writeFor] {
            const auto end = std::chrono::steady_clock::now() + writeFor;
            int n = 0;
            while (std::chrono::steady_clock::now() < end) {
                // Sweeps from -150 up to about -0.1 dBm in steps of 0.1, far more than the
                // tolerance for equal values, so each write is a real change.
                hub.setRxDbm(uint(w), uint(w + 1), -150.0f + float(n % 1500) * 0.1f);
                if (w == 0)
                    hub.setPowerRms(float(n % 190));
                ++n;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            // The last value each writer leaves.
            hub.setRxDbm(uint(w), uint(w + 1), -1.5f - float(w));
            if (w == 0)
                hub.setPowerRms(195.5f);
            // Counted only after the final values are stored, so once done reaches kWriters
            // nothing newer can follow.
            ++done;
        });
    }
    // The GUI thread publishes meanwhile, until every writer is done.
    while (done.load() < kWriters)
        QTest::qWait(20);
    for (std::thread& t : writers)
        t.join();

    // Finds the most recent value of a reading by searching from the back. The 0 for a reading
    // never seen cannot be mistaken for a result, since none of the expected values is 0.
    auto last = [&](int reading) {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->reading == reading)
                return it->value;
        return 0.0f;
    };
    // The final values may still await a step when the threads end. The retry keeps the event loop
    // running, so the timer can publish them; for w = 2 it waits for reading 23 to be -3.5.
    for (int w = 0; w < kWriters; ++w)
        QTRY_COMPARE_WITH_TIMEOUT(last(w * 10 + w + 1), -1.5f - float(w), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(last(1000), 195.5f, 30000);

    // At most one signal per reading and step, and never a repeat of the
    // value a reading last published.
    QHash<int, quint64> lastTick;
    QHash<int, float> lastValue;
    QHash<int, int> count;
    for (const Seen& s : seen) {
        if (lastTick.contains(s.reading)) {
            QVERIFY2(s.tick > lastTick.value(s.reading), "two signals of one reading in one step");
            // Compares with the value emitted just before for the same reading, using the hub's
            // own idea of equality, the one that decides whether a signal is due.
            QVERIFY(!SensorsControl::same(s.value, lastValue.value(s.reading)));
        }
        lastTick[s.reading] = s.tick;
        lastValue[s.reading] = s.value;
        ++count[s.reading];
    }
    // Four dBm cells and the power, nothing else: a signal for any other cell would add a key.
    QCOMPARE(count.size(), kWriters + 1);
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        QVERIFY(quint64(it.value()) <= hub.ticks());
}

void TestSensors::restsWithoutNewReadings()
{
    // The timer starts with the first reading and stops after a tick that
    // found nothing new; a write from another thread starts it again, and
    // its value is published. A shown U keeps it running.
    SensorsControl hub;
    QVERIFY(!hub.publishing());
    QSignalSpy spy(&hub, &SensorsAbstract::rxDbmChanged);
    // Waits several periods with no reading written; not one tick may happen, so constructing the
    // hub alone does not start the timer.
    QTest::qWait(5 * SensorsControl::kPeriodMs);
    QCOMPARE(hub.ticks(), quint64(0));
    hub.setRxDbm(1, 0, -70.0f);
    // A write on the hub's own thread starts the timer at once, before the event loop runs.
    QVERIFY(hub.publishing());
    QVERIFY(spy.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!hub.publishing(), 10000);
    const quint64 resting = hub.ticks();
    // Long enough for ten ticks if the timer were still running, so an unchanged count shows that
    // it truly rests.
    QTest::qWait(10 * SensorsControl::kPeriodMs);
    QCOMPARE(hub.ticks(), resting);
    QCOMPARE(spy.count(), 1);

    std::thread writer([&hub] { hub.setRxDbm(1, 1, -65.5f); });
    // The value is stored before the loop runs again; the wait below then lets the hub's thread
    // start the timer and publish it.
    writer.join();
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(1).toUInt(), 1u);
    QCOMPARE(spy.last().at(2).toFloat(), -65.5f);
    QVERIFY(hub.ticks() > resting);
    QTRY_VERIFY_WITH_TIMEOUT(!hub.publishing(), 10000);

    QSignalSpy u(&hub, &SensorsAbstract::uChanged);
    hub.setEnableU(true);
    QVERIFY(hub.publishing());
    // No setU() is called here, so these repeated signals come from the enabled display alone, and
    // the timer must still be running after them.
    QTRY_VERIFY_WITH_TIMEOUT(u.count() >= 5, 10000);
    QVERIFY(hub.publishing());
    hub.setEnableU(false);
    QTRY_VERIFY_WITH_TIMEOUT(!hub.publishing(), 10000);
}

namespace {
// Counts the queued calls that reach an object.
class MetaCallCounter : public QObject
{
public:
    int count = 0;
    // Returns false so that the event goes on to the hub. Swallowing it would lose the very call
    // that starts the timer.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};
} // namespace

void TestSensors::runningTimerTakesForeignWritesWithoutAWake()
{
    // While the timer runs, a write from another thread posts nothing to the
    // hub's thread (the next tick takes it); only a write that finds it
    // resting posts the one call that starts it.
    SensorsControl hub;
    MetaCallCounter calls;
    hub.installEventFilter(&calls);
    QSignalSpy spy(&hub, &SensorsAbstract::rxDbmChanged);
    std::thread first([&hub] { hub.setRxDbm(0, 0, -80.0f); });
    first.join();
    QVERIFY(spy.wait(10000));
    QCOMPARE(calls.count, 1);
    // The tick that published the value did find something new, so the timer may stop only after a
    // later, empty one.
    QVERIFY(hub.publishing());
    // Keep it running with writes on this thread, then write from others
    // between ticks.
    for (int round = 0; round < 20; ++round) {
        // Should the timer have come to rest since the last round, this write starts it directly,
        // without a posted call. The foreign write that follows thus finds it running.
        hub.setRxDbm(0, 1, -90.0f - float(round));
        std::thread writer([&hub, round] { hub.setRxDbm(0, 0, -70.0f - float(round)); });
        writer.join();
        // Both values are stored before the loop runs again, so one step can take them together;
        // the round ends when the signal of channel 1 is the last one seen.
        QTRY_COMPARE_WITH_TIMEOUT(spy.last().at(2).toFloat(), -90.0f - float(round), 10000);
    }
    // Twenty foreign writes later, the count is still that of the very first wake.
    QCOMPARE(calls.count, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!hub.publishing(), 10000);
    // Resting again: the next foreign write wakes it through one call.
    std::thread again([&hub] { hub.setRxDbm(0, 0, -60.0f); });
    again.join();
    QTRY_COMPARE_WITH_TIMEOUT(spy.last().at(2).toFloat(), -60.0f, 10000);
    QCOMPARE(calls.count, 2);
}

// The hub's labels are widgets, so this program needs a full application object and not only a
// core one.
QTEST_MAIN(TestSensors)
#include "tst_sensors.moc"
