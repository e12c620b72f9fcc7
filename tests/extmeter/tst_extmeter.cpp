// ExtMeter: needle angles, SWR and microphone image choice, input limits,
// the smoothing steps and the needle as painted.
#include "ExtMeter.h"
#include "ExtMeterScale.h"
#include "PowerMeterProc.h"
#include "SMeter.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <thread>

#include <cmath>
#include <limits>

namespace {
constexpr double pi = 3.141592653589793;

// Calls the updateData slot by name, n times, each call finished before the next, so no timer or
// event loop takes part. A failed QVERIFY in here leaves only this helper; the calling test
// records the failure and carries on.
void steps(ExtMeter& e, int n)
{
    for (int i = 0; i < n; ++i)
        QVERIFY(QMetaObject::invokeMethod(&e, "updateData", Qt::DirectConnection));
}

// The point `radius` px from the needle's pivot along `degrees`.
QPoint along(double radius, double degrees)
{
    // Zero degrees points straight up and positive angles lean right. The pivot (169, 250) lies
    // below the 160 px high picture, so only part of the needle shows. along(150, 6.4) gives (186,
    // 101) and along(150, -43.7) gives (65, 142).
    const double a = degrees * pi / 180.0;
    return QPoint(int(std::lround(169.0 + radius * std::sin(a))), int(std::lround(250.0 - radius * std::cos(a))));
}

// The limits on the two other channels keep white or yellow pixels from passing as the needle,
// while the slack allows for blended edges.
bool greenNeedle(const QColor& c) { return c.green() > 200 && c.red() < 90 && c.blue() < 90; }
bool redNeedle(const QColor& c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }
} // namespace

class tst_extmeter : public QObject
{
    Q_OBJECT
private slots:
    void sAngle_data();
    void sAngle();
    void powerAngle_data();
    void powerAngle();
    void swrIndex_data();
    void swrIndex();
    void micIndex_data();
    void micIndex();
    void images_data();
    void images();
    void inputs();
    void needle();
    void restsWhileHidden();
    void alarm();
    void screenshots();
};

// The first two rows and the last two pin the end stops, -43.7 and 44.0 degrees; -120 dBm is just
// off the lower one.
void tst_extmeter::sAngle_data()
{
    QTest::addColumn<double>("dBm");
    QTest::addColumn<double>("angle");
    QTest::newRow("-160") << -160.0 << -43.7;
    QTest::newRow("-121") << -121.0 << -43.7;
    QTest::newRow("-120") << -120.0 << -42.8;
    QTest::newRow("-73") << -73.0 << 6.4;
    QTest::newRow("-12.9") << -12.9 << 44.0;
    QTest::newRow("+10") << 10.0 << 44.0;
}

void tst_extmeter::sAngle()
{
    QFETCH(double, dBm);
    QFETCH(double, angle);
    // The raw angle goes through limitAngle first, since the expected values at both ends are the
    // limited ones.
    const double got = ExtMeterScale::limitAngle(ExtMeter::getAngleFromSmeter(dBm));
    QVERIFY2(std::fabs(got - angle) <= 0.1, qPrintable(QString::number(got)));
}

void tst_extmeter::powerAngle_data()
{
    QTest::addColumn<double>("watts");
    QTest::addColumn<double>("angle");
    QTest::newRow("0 W") << 0.0 << -43.7;
    QTest::newRow("below 0") << -5.0 << -43.7;
    QTest::newRow("5 W") << 5.0 << -24.0;
    QTest::newRow("10 W") << 10.0 << -7.0;
    QTest::newRow("50 W") << 50.0 << 23.25;
    QTest::newRow("100 W") << 100.0 << 32.0;
    QTest::newRow("200 W") << 200.0 << 44.0;
    QTest::newRow("above 200") << 500.0 << 44.0;
}

void tst_extmeter::powerAngle()
{
    QFETCH(double, watts);
    QFETCH(double, angle);
    QVERIFY2(std::fabs(ExtMeter::getAngleFromPower(watts) - angle) <= 0.1,
             qPrintable(QString::number(ExtMeter::getAngleFromPower(watts))));
}

// Several rows sit close to a step, such as 1.19 against 1.2. An index of -1 means no image. NaN
// needs its own row because every ordered comparison with it is false, so a chain of range tests
// could fall through to an image.
void tst_extmeter::swrIndex_data()
{
    QTest::addColumn<double>("swr");
    QTest::addColumn<int>("index");
    QTest::newRow("1.19") << 1.19 << -1;
    QTest::newRow("1.2") << 1.2 << 0;
    QTest::newRow("1.6") << 1.6 << 1;
    QTest::newRow("2.59") << 2.59 << 2;
    QTest::newRow("3.2") << 3.2 << 4;
    QTest::newRow("4.19") << 4.19 << 5;
    QTest::newRow("5.99") << 5.99 << 6;
    QTest::newRow("10.99") << 10.99 << 7;
    QTest::newRow("11") << 11.0 << 8;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << -1;
}

void tst_extmeter::swrIndex()
{
    QFETCH(double, swr);
    QFETCH(int, index);
    QCOMPARE(ExtMeter::getIndexFromSwr(swr), index);
}

// The floor itself gives no image, while -29.5 already gives the first. The pair 0.99 and 1 pins
// the step from 6 to 7.
void tst_extmeter::micIndex_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<int>("index");
    QTest::newRow("-30 (the floor)") << -30.0 << -1;
    QTest::newRow("-29.5") << -29.5 << 0;
    QTest::newRow("-27") << -27.0 << 1;
    QTest::newRow("-23") << -23.0 << 2;
    QTest::newRow("-17") << -17.0 << 3;
    QTest::newRow("-15") << -15.0 << 4;
    QTest::newRow("-10") << -10.0 << 5;
    QTest::newRow("-5") << -5.0 << 6;
    QTest::newRow("0.99") << 0.99 << 6;
    QTest::newRow("1") << 1.0 << 7;
    QTest::newRow("5") << 5.0 << 8;
}

void tst_extmeter::micIndex()
{
    QFETCH(double, dB);
    QFETCH(int, index);
    QCOMPARE(ExtMeter::getIndexFromMic(dB), index);
}

void tst_extmeter::images_data()
{
    // The meter decodes its pictures itself, or takes those decoded on a
    // thread of their own at start (from then on, for the rest of the run).
    QTest::addColumn<bool>("prepared");
    // This row has to come first: once preparePictures has run, the meter's own decoding can no
    // longer be tested in this process.
    QTest::newRow("decoded by the meter") << false;
    QTest::newRow("prepared at start") << true;
}

void tst_extmeter::images()
{
    QFETCH(bool, prepared);
    if (prepared)
        ExtMeter::preparePictures([](std::function<void()> job) {
            // The thread is detached, so nothing here waits for it, and the meter built below may
            // ask for its pictures while they are still being decoded.
            std::thread(std::move(job)).detach();
            return true;
        });
    // Declared before the ExtMeter that is given its address, so it is destroyed after it. The
    // other tests keep the same order.
    SMeter meter(nullptr, false, nullptr);
    ExtMeter e(&meter);
    QCOMPARE(e.swrImages().size(), 9);
    QCOMPARE(e.micImages().size(), 9);
    for (const QImage& image : e.swrImages() + e.micImages()) {
        QCOMPARE(image.size(), QSize(350, 160));
        // The pixel count below relies on this: without an alpha channel every pixel reads as
        // opaque and all counts would be equal.
        QVERIFY(image.hasAlphaChannel());
    }
    QCOMPARE(e.swrImages().at(4), QImage(QStringLiteral("://resource/ExtMeter/SMeterSwr_3_5.png")));
    QCOMPARE(e.swrImages().at(8), QImage(QStringLiteral("://resource/ExtMeter/SMeterSwr_limit.png")));
    QCOMPARE(e.micImages().at(0), QImage(QStringLiteral("://resource/ExtMeter/SMeterMic_m30.png")));
    QCOMPARE(e.micImages().at(8), QImage(QStringLiteral("://resource/ExtMeter/SMeterMic_p10.png")));
    // Each bar is longer than the one before it.
    auto lit = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0;
        return n;
    };
    // Starts at 1 because each picture is compared with its predecessor. The strict comparison
    // also fails on a picture used twice.
    for (int i = 1; i < 9; ++i) {
        QVERIFY(lit(e.swrImages().at(i)) > lit(e.swrImages().at(i - 1)));
        QVERIFY(lit(e.micImages().at(i)) > lit(e.micImages().at(i - 1)));
    }
    // Every picture, in its place, as the file holds it.
    const char* const swr[] = {"SMeterSwr_1_5", "SMeterSwr_2", "SMeterSwr_2_5", "SMeterSwr_3", "SMeterSwr_3_5",
                               "SMeterSwr_4", "SMeterSwr_5", "SMeterSwr_10", "SMeterSwr_limit"};
    const char* const mic[] = {"SMeterMic_m30", "SMeterMic_m25", "SMeterMic_m20", "SMeterMic_m15", "SMeterMic_m10",
                               "SMeterMic_m5", "SMeterMic_0", "SMeterMic_p5", "SMeterMic_p10"};
    // The positions match the index tables above: SWR 3.2 gives 4, here SMeterSwr_3_5, and 1 dB
    // gives 7, here SMeterMic_p5. A misspelt resource name loads as a null image and fails the
    // comparison.
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(e.swrImages().at(i), QImage(QStringLiteral("://resource/ExtMeter/%1.png").arg(swr[i])));
        QCOMPARE(e.micImages().at(i), QImage(QStringLiteral("://resource/ExtMeter/%1.png").arg(mic[i])));
    }
}

void tst_extmeter::inputs()
{
    SMeter meter(nullptr, false, nullptr);
    ExtMeter e(&meter);
    // Readings are limited to -160 .. 10 dBm when they are set, so no step is needed before
    // reading them back.
    e.setSmeter(20.0);
    QCOMPARE(e.smeterReading(), 10.0);
    e.setSmeter(-200.0);
    QCOMPARE(e.smeterReading(), -160.0);
    e.setSwr(3.2);
    QCOMPARE(e.swrIndex(), 4);
    // The microphone image follows the S-meter's smoothed level, not the
    // argument.
    meter.SetMicMeterVal(2.0);
    // Enough steps for the smoothed level to settle near 2 dB, which lies between the rows for 1
    // dB (7) and 5 dB (8). Had setMic used its -100, the index would be -1.
    for (int i = 0; i < 300; ++i)
        meter.updatePower();
    e.setMic(-100.0);
    QCOMPARE(e.micIndex(), 7);
    // Switching to transmit clears the microphone image until the next setMic.
    e.setTrx(true);
    QCOMPARE(e.micIndex(), -1);
    // With VHF set, -93 dBm points where -73 dBm points without it.
    SMeter meter2(nullptr, false, nullptr);
    ExtMeter hf(&meter2);
    ExtMeter vhf(&meter2);
    // VHF shifts the scale by 20 dB: -93 is drawn like -73, at 6.4 degrees.
    vhf.SetVHF(true);
    hf.setSmeter(-73.0);
    vhf.setSmeter(-93.0);
    steps(hf, 300);
    steps(vhf, 300);
    QVERIFY(std::fabs(hf.sAngle() - vhf.sAngle()) < 0.05);
    QVERIFY(std::fabs(hf.sAngle() - 6.4) < 0.1);
}

void tst_extmeter::needle()
{
    SMeter meter(nullptr, false, nullptr);
    ExtMeter e(&meter);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    e.setSmeter(-73.0);
    steps(e, 100);
    QVERIFY2(std::fabs(e.sAngle() - 6.4) < 0.1, qPrintable(QString::number(e.sAngle())));
    // The pixel positions from along() hold only at this exact size, hence the check before any
    // colour is read.
    QImage shot = e.grabFramebuffer();
    QCOMPARE(shot.size(), QSize(350, 160));
    const QPoint on = along(150.0, 6.4);
    QVERIFY2(greenNeedle(shot.pixelColor(on)), qPrintable(shot.pixelColor(on).name()));
    // The mirrored angle catches a wrong sign. The next check is 5.6 degrees off, about 15 px at
    // this radius, and catches a needle that is too wide or misplaced.
    QVERIFY(!greenNeedle(shot.pixelColor(along(150.0, -6.4))));
    QVERIFY(!greenNeedle(shot.pixelColor(along(150.0, 12.0))));

    // In transmit the power needle (red, at 0 W here) replaces it.
    PowerMeterProc::instance()->setMode(false);
    // The instance is shared by the whole process, so power left by another test is first brought
    // down to rest.
    PowerMeterProc::instance()->setRms(0.0f);
    for (int i = 0; i < 300; ++i)
        PowerMeterProc::instance()->step();
    e.setTrx(true);
    steps(e, 1);
    shot = e.grabFramebuffer();
    QVERIFY(!greenNeedle(shot.pixelColor(on)));
    QVERIFY2(redNeedle(shot.pixelColor(along(150.0, -43.7))), qPrintable(shot.pixelColor(along(150.0, -43.7)).name()));
    e.setTrx(false);
    // No step runs after the switch back, so the S needle must have kept its angle during
    // transmit.
    shot = e.grabFramebuffer();
    QVERIFY(greenNeedle(shot.pixelColor(on)));
}

void tst_extmeter::restsWhileHidden()
{
    SMeter meter(nullptr, false, nullptr);
    ExtMeter e(&meter);
    // Never shown (a closed dock): no timer runs.
    QVERIFY(e.timersStopped());
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    QVERIFY(e.timersActive());
    // Shown, the needle follows a reading through its own timer.
    e.setSmeter(-73.0);
    // Polls while running the event loop, which lets the meter's timer fire, and ends as soon as
    // the angle fits.
    QTRY_VERIFY_WITH_TIMEOUT(std::fabs(e.sAngle() - 6.4) < 0.1, 60000);
    e.hide();
    QVERIFY(e.timersStopped());
    // Hidden, a reading moves nothing ...
    e.setSmeter(-113.0);
    // Taken after the new reading, then compared after a wait that runs the event loop, so a timer
    // left running would show up.
    const double hiddenAngle = e.sAngle();
    QTest::qWait(300);
    QCOMPARE(e.sAngle(), hiddenAngle);
    // ... and showing it again catches up the steps it missed (at least 18
    // of 16 ms in the 300 ms), before any timer tick.
    e.show();
    QVERIFY(e.timersActive());
    // Read without returning to the event loop, so the movement can only come from show() itself.
    const double caughtUp = e.sAngle();
    QVERIFY2(caughtUp < hiddenAngle - 5.0, qPrintable(QString::number(caughtUp)));
    // Further steps may only carry the needle on in the same direction; a catch-up that overshot
    // the target would make it come back.
    steps(e, 300);
    const double settled = e.sAngle();
    QVERIFY2(settled <= caughtUp, qPrintable(QString::number(settled)));
}

void tst_extmeter::alarm()
{
    SMeter meter(nullptr, false, nullptr);
    ExtMeter e(&meter);
    QPropertyAnimation* animation = e.findChild<QPropertyAnimation*>();
    QVERIFY(animation);
    QSignalSpy states(animation, &QAbstractAnimation::stateChanged);
    e.onAlarm(QStringLiteral("PA protection"));
    e.onAlarm(QStringLiteral("PA protection"));
    // Only the change from stopped to running counts. A second alarm that stopped and restarted
    // the animation would make it 3.
    QCOMPARE(states.count(), 1);
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    // The phase stays within 0 .. 1 whatever the animation writes.
    e.setProtectionOpacity(3.0);
    QCOMPARE(e.getProtectionOpacity(), 1.0);
    e.setProtectionOpacity(-1.0);
    QCOMPARE(e.getProtectionOpacity(), 0.0);
}

void tst_extmeter::screenshots()
{
    const QString dir = qEnvironmentVariable("TARVOS_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("TARVOS_SHOTS_DIR is not set");
    SMeter meter(nullptr, false, nullptr);
    ExtMeter e(&meter);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    e.setSmeter(-73.0);
    steps(e, 200);
    // The directory must already exist, as save() does not create it and returns false.
    QVERIFY(e.grabFramebuffer().save(dir + "/extmeter-receive.png"));
    PowerMeterProc::instance()->setRms(40.0f);
    for (int i = 0; i < 300; ++i)
        PowerMeterProc::instance()->step();
    meter.SetMicMeterVal(-3.0);
    for (int i = 0; i < 300; ++i)
        meter.updatePower();
    // Has to precede setMic, because the switch clears the microphone image. The image then
    // follows the settled -3 dB, index 6, and not the 0.0 passed.
    e.setTrx(true);
    e.setSwr(2.3);
    e.setMic(0.0);
    steps(e, 5);
    QVERIFY(e.grabFramebuffer().save(dir + "/extmeter-transmit.png"));
    // Leaves the shared instance with no power set.
    PowerMeterProc::instance()->setRms(0.0f);
}

// The moc file is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_extmeter)
#include "tst_extmeter.moc"
