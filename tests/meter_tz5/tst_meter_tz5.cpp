// The TZ5 needle meter: the S-meter and power curves where their pieces
// meet, the needle found in a 492 x 210 frame at the angle of the curve, the
// inputs and their limits (the sensor hub's included), the "HIGH SWR"
// warning, the overlays chosen by SWR and microphone level, how many frames
// a change and transmitting draw, and the dial's marks at the angles the
// curves give. TZ5_METER_SHOTS names a folder for the captures.
#include "PowerMeterProc.h"
#include "SensorsControl.h"
#include "SmeterTZ5.h"
#include "SmeterTZ5Curves.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double pi = 3.141592653589793;
constexpr int W = 492;
constexpr int H = 210;

// A meter of the canvas size, shown (so it has its pixmap) without running
// the event loop: its own timers never tick during a test function.
struct Meter
{
    Meter()
    {
        meter.resize(W, H);
        meter.show();
    }
    // Meter time: the 10 ms measurement steps of the given span.
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 10)
            meter.updateData();
    }
    QImage frame()
    {
        meter.renderTick();
        return meter.framePixmap().toImage().convertToFormat(QImage::Format_RGB32);
    }
    SmeterTZ5 meter;
};

QPointF pivot() { return QPointF(SmeterTZ5Curves::pivotX(W), SmeterTZ5Curves::pivotY(H)); }

QPointF polar(double radius, double degrees)
{
    const double a = degrees * pi / 180.0;
    return QPointF(pivot().x() + radius * std::sin(a), pivot().y() - radius * std::cos(a));
}

// The needle's tip: the pixel of its colour farthest from the pivot; with a
// base frame (the needle elsewhere), only where the two frames differ.
template <typename Pred>
QPoint tip(const QImage& frame, Pred isNeedle, const QImage& base = QImage())
{
    QPoint best(-1, -1);
    double far = -1.0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (isNeedle(frame.pixel(x, y)) && (base.isNull() || base.pixel(x, y) != frame.pixel(x, y))) {
                const double d = std::hypot(x + 0.5 - pivot().x(), y + 0.5 - pivot().y());
                if (d > far) {
                    far = d;
                    best = QPoint(x, y);
                }
            }
    return best;
}

bool green(QRgb c) { return qGreen(c) > 150 && qRed(c) < 110 && qBlue(c) < 110; }
bool orangeOrRed(QRgb c) { return qRed(c) > 200 && qBlue(c) < 90 && qGreen(c) < 190; }


// The angle at which a needle with this tip stands: the needle is 6 pixels
// wide and lies left of the ray it turns on, so its tip is 3 pixels left of
// the ray at 290 pixels from the pivot.
double tipAngle(const QPoint& p)
{
    const double dx = p.x() + 0.5 - pivot().x();
    const double dy = pivot().y() - (p.y() + 0.5);
    return std::atan2(dx, dy) * 180.0 / pi + std::atan2(3.0, SmeterTZ5Curves::needleOuter) * 180.0 / pi;
}

int countColour(const QImage& frame, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            n += (frame.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The brightest pixel around a point of the frame (3 x 3).
int brightness(const QImage& frame, const QPointF& at)
{
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QRgb c = frame.pixel(int(std::floor(at.x())) + dx, int(std::floor(at.y())) + dy);
            best = std::max(best, (qRed(c) + qGreen(c) + qBlue(c)) / 3);
        }
    return best;
}

void capture(const QImage& frame, const char* name)
{
    const QString dir = qEnvironmentVariable("TZ5_METER_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(frame.save(QDir(dir).filePath(QString::fromLatin1(name))));
}

// Runs the power smoother until its outputs stand at the input.
void settlePower(float watts)
{
    PowerMeterProc* power = PowerMeterProc::instance();
    power->setMode(false);
    power->setRms(watts);
    power->setPeak(watts);
    for (int k = 0; k < 2000; ++k)
        power->step();
}

} // namespace

class TestMeterTz5 : public QObject
{
    Q_OBJECT

private slots:
    void smeterBranchesMeet();
    void powerPiecesMeet_data();
    void powerPiecesMeet();
    void clamps_data();
    void clamps();
    void needleAtS9();
    void startsHighAndFalls();
    void vhfAddsTwentyDb();
    void levelLimits();
    void receiveInputs();
    void notANumberIgnored();
    void sensorHubFeedsTheMeter();
    void squelchMarker();
    void transmitAt50W();
    void bothPowerNeedles();
    void warning();
    void overlays_data();
    void overlays();
    void framesAfterAChange();
    void framesWhileTransmitting();
    void workOffDrawsNothing();
    void recordAndPlayExclusive();
    void dialMarksAtTheCurves();
};

void TestMeterTz5::smeterBranchesMeet()
{
    const double below = SmeterTZ5Curves::angleFromSmeter(-73.0);
    const double above = SmeterTZ5Curves::angleFromSmeter(std::nextafter(-73.0, 0.0));
    QVERIFY2(std::fabs(below - above) < 0.05, qPrintable(QStringLiteral("%1 vs %2").arg(below).arg(above)));
}

void TestMeterTz5::powerPiecesMeet_data()
{
    QTest::addColumn<float>("watts");
    for (float w : {8.0f, 10.0f, 20.0f, 50.0f, 100.0f})
        QTest::newRow(qPrintable(QStringLiteral("%1 W").arg(w))) << w;
}

void TestMeterTz5::powerPiecesMeet()
{
    QFETCH(float, watts);
    const double at = SmeterTZ5::getAngleFromPower(watts);
    const double after = SmeterTZ5::getAngleFromPower(std::nextafter(watts, 1000.0f));
    QVERIFY2(std::fabs(at - after) < 0.5, qPrintable(QStringLiteral("%1 vs %2").arg(at).arg(after)));
}

void TestMeterTz5::clamps_data()
{
    QTest::addColumn<bool>("power");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("angle");
    QTest::newRow("-200 dBm") << false << -200.0 << -43.7;
    QTest::newRow("-140 dBm") << false << -140.0 << -43.7;
    QTest::newRow("+10 dBm") << false << 10.0 << 42.8;
    QTest::newRow("+50 dBm") << false << 50.0 << 42.8;
    QTest::newRow("0 W") << true << 0.0 << -43.7;
    QTest::newRow("-5 W") << true << -5.0 << -43.7;
    QTest::newRow("199 W") << true << 199.0 << 42.8;
    QTest::newRow("200 W") << true << 200.0 << 42.8;
    QTest::newRow("1000 W") << true << 1000.0 << 42.8;
}

void TestMeterTz5::clamps()
{
    QFETCH(bool, power);
    QFETCH(double, input);
    QFETCH(double, angle);
    const double got = power ? SmeterTZ5::getAngleFromPower(float(input)) : SmeterTZ5::getAngleFromSmeter(input);
    QCOMPARE(got, angle);
}

void TestMeterTz5::needleAtS9()
{
    Meter m;
    m.meter.setSmeter(-73.0);
    m.run(600);
    const QImage frame = m.frame();
    QCOMPARE(frame.size(), QSize(W, H));
    const QImage grabbed = m.meter.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(grabbed.size(), QSize(W, H));
    capture(grabbed, "meter-rx-minus73dBm.png");
    const QPoint at = tip(grabbed, green);
    QVERIFY(at.x() >= 0);
    const double expected = SmeterTZ5::getAngleFromSmeter(-73.0);
    QVERIFY2(std::fabs(tipAngle(at) - expected) <= 1.0,
             qPrintable(QStringLiteral("tip %1,%2 at %3 deg, curve %4 deg").arg(at.x()).arg(at.y()).arg(tipAngle(at)).arg(expected)));
    // The tip is the needle's outer end.
    QVERIFY2(std::fabs(std::hypot(at.x() + 0.5 - pivot().x(), at.y() + 0.5 - pivot().y()) - 290.0) < 8.0,
             qPrintable(QStringLiteral("tip %1,%2").arg(at.x()).arg(at.y())));
}

void TestMeterTz5::startsHighAndFalls()
{
    Meter m;
    m.meter.setSmeter(-130.0);
    m.meter.updateData();
    // The filter starts from zero: the needle begins near 0 dBm.
    QVERIFY(m.meter.smeterAngle() > 30.0);
    m.run(600);
    QVERIFY(std::fabs(m.meter.smeterFiltered() + 130.0) < 2.0);
    QCOMPARE(m.meter.smeterAngle(), -43.7);
}

void TestMeterTz5::vhfAddsTwentyDb()
{
    Meter m;
    QSignalSpy sql(&m.meter, &SmeterTZ5::sqlValueUpdate);
    m.meter.setVhf(true);
    m.meter.setVhf(true);
    QCOMPARE(sql.count(), 1);
    m.meter.setSmeter(-93.0);
    m.run(1500);
    QVERIFY(std::fabs(m.meter.smeterAngle() - SmeterTZ5::getAngleFromSmeter(-73.0)) < 0.1);
    const QPoint at = tip(m.frame(), green);
    QVERIFY(std::fabs(tipAngle(at) - SmeterTZ5::getAngleFromSmeter(-73.0)) <= 1.0);
    m.meter.setVhf(false);
    QCOMPARE(sql.count(), 2);
    m.meter.updateData();
    QVERIFY(std::fabs(m.meter.smeterAngle() - SmeterTZ5::getAngleFromSmeter(-93.0)) < 0.2);
}

void TestMeterTz5::levelLimits()
{
    Meter m;
    m.meter.setSmeter(20.0);
    QCOMPARE(m.meter.smeterInput(), 10.0);
    m.meter.setSmeter(-200.0);
    QCOMPARE(m.meter.smeterInput(), -140.0);
    m.meter.setSqlLevel(0.0);
    QCOMPARE(m.meter.sqlLevel(), -15.0);
    m.meter.setSqlLevel(-130.0);
    QCOMPARE(m.meter.sqlLevel(), -120.0);
    m.meter.setMic(30.0);
    QCOMPARE(m.meter.mic(), 10.0);
    m.meter.setMic(-90.0);
    QCOMPARE(m.meter.mic(), -40.0);
    m.meter.setSwr(0.2f);
    QCOMPARE(m.meter.swr(), 1.0);
    m.meter.setSwr(99.0f);
    QCOMPARE(m.meter.swr(), 20.0);
}

void TestMeterTz5::receiveInputs()
{
    Meter m;
    m.meter.setSmeter(-80.0);
    m.meter.setTrxMode(true);
    m.meter.setSmeter(-40.0);
    m.meter.onDbm(0, 0, -40.0f);
    QCOMPARE(m.meter.smeterInput(), -80.0);
    m.meter.setTrxMode(false);
    m.meter.onDbm(1, 0, -50.0f);
    m.meter.onDbm(0, 1, -50.0f);
    QCOMPARE(m.meter.smeterInput(), -80.0);
    m.meter.onDbm(0, 0, -50.0f);
    QCOMPARE(m.meter.smeterInput(), -50.0);
}

void TestMeterTz5::notANumberIgnored()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Meter m;
    m.meter.setSmeter(-60.0);
    m.meter.setSwr(2.0f);
    m.meter.setSmeter(nan);
    m.meter.onDbm(0, 0, std::numeric_limits<float>::quiet_NaN());
    m.meter.setSmeter(std::numeric_limits<double>::infinity());
    m.meter.setSwr(std::numeric_limits<float>::quiet_NaN());
    m.meter.setMic(nan);
    m.meter.setSqlLevel(nan);
    QCOMPARE(m.meter.smeterInput(), -60.0);
    QCOMPARE(m.meter.swr(), 2.0);
    m.run(600);
    QVERIFY(std::isfinite(m.meter.smeterFiltered()));
    // The filter still follows a real level afterwards.
    m.meter.setSmeter(-100.0);
    m.run(1500);
    QVERIFY(std::fabs(m.meter.smeterFiltered() + 100.0) < 0.5);
}

void TestMeterTz5::sensorHubFeedsTheMeter()
{
    Meter m;
    SensorsControl* hub = SensorsControl::instance();
    hub->setRxDbm(0, 0, -66.0f);
    hub->setPowerPeak(50.0f);
    hub->setSwr(3.5f);
    hub->publish();
    QCOMPARE(m.meter.smeterInput(), -66.0);
    QVERIFY(std::fabs(m.meter.swr() - 3.5) < 1e-6);
    hub->setRxDbm(1, 0, -20.0f);
    hub->publish();
    QCOMPARE(m.meter.smeterInput(), -66.0);
}

void TestMeterTz5::squelchMarker()
{
    Meter m;
    m.meter.setSql(true);
    m.meter.setSqlLevel(-100.0);
    QCOMPARE(m.meter.sqlMarkerAngle(), SmeterTZ5::getAngleFromSmeter(-102.5));
    m.meter.setVhf(true);
    QCOMPARE(m.meter.sqlMarkerAngle(), SmeterTZ5::getAngleFromSmeter(-82.5));
    m.meter.setSqlLevel(-15.0);
    QCOMPARE(m.meter.sqlMarkerAngle(), SmeterTZ5::getAngleFromSmeter(-10.0));
}

void TestMeterTz5::transmitAt50W()
{
    settlePower(0.0f);
    Meter m;
    m.meter.setTrxMode(true);
    m.meter.setSwr(2.0f);
    m.meter.setMic(-12.0);
    m.run(100);
    const QImage base = m.frame();
    settlePower(50.0f);
    m.run(100);
    const double expected = SmeterTZ5::getAngleFromPower(50.0f);
    QVERIFY(std::fabs(m.meter.rmsAngle() - expected) < 0.5);
    const QImage frame = m.frame();
    QCOMPARE(m.meter.swrOverlay(), 2);
    QCOMPARE(m.meter.micOverlay(), 4);
    const QPoint at = tip(frame, orangeOrRed, base);
    QVERIFY(at.x() >= 0);
    QVERIFY2(std::fabs(tipAngle(at) - expected) <= 1.0,
             qPrintable(QStringLiteral("tip at %1 deg, curve %2 deg").arg(tipAngle(at)).arg(expected)));
    QVERIFY(!m.meter.warningOn());
    capture(frame, "meter-tx-50W-swr2.png");
    settlePower(0.0f);
}

void TestMeterTz5::bothPowerNeedles()
{
    settlePower(0.0f);
    Meter m;
    m.meter.setTrxMode(true);
    m.meter.showBothPowerMeters(true);
    m.run(100);
    const QImage base = m.frame();
    PowerMeterProc* power = PowerMeterProc::instance();
    power->setRms(20.0f);
    power->setPeak(100.0f);
    for (int k = 0; k < 2000; ++k)
        power->step();
    m.run(100);
    QVERIFY(std::fabs(m.meter.peakAngle() - SmeterTZ5::getAngleFromPower(100.0f)) < 0.5);
    QVERIFY(std::fabs(m.meter.rmsAngle() - SmeterTZ5::getAngleFromPower(20.0f)) < 0.5);
    const QImage frame = m.frame();
    // The peak needle (red) and the RMS needle (orange) each at their angle.
    const QPoint red = tip(frame, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }, base);
    const QPoint orange =
        tip(frame, [](QRgb c) { return qRed(c) > 220 && qGreen(c) > 110 && qGreen(c) < 190 && qBlue(c) < 60; }, base);
    QVERIFY(std::fabs(tipAngle(red) - m.meter.peakAngle()) <= 1.0);
    QVERIFY(std::fabs(tipAngle(orange) - m.meter.rmsAngle()) <= 1.0);
    settlePower(0.0f);
}

void TestMeterTz5::warning()
{
    const QRgb warningRed = qRgb(255, 19, 0);
    Meter m;
    m.meter.setTrxMode(true);
    m.meter.setSwr(3.0f);
    QVERIFY(!m.meter.warningOn());
    QCOMPARE(countColour(m.frame(), warningRed), 0);
    m.meter.setSwr(3.01f);
    QVERIFY(m.meter.warningOn());
    QCOMPARE(m.meter.warningText(), QStringLiteral("HIGH SWR"));
    QCOMPARE(m.meter.warningPhase(), 0.0);
    QImage frame;
    for (int k = 0; k < 17; ++k) // the blink near its brightest (phase 1.53)
        frame = m.frame();
    QVERIFY(std::fabs(m.meter.warningPhase() - 17 * 0.09) < 1e-9);
    QVERIFY(countColour(frame, warningRed) > 50);
    capture(frame, "meter-warning-high-swr.png");
    // The ATU at work hides the layer.
    m.meter.setAtoWorking(true);
    QCOMPARE(countColour(m.frame(), warningRed), 0);
    m.meter.setAtoWorking(false);
    // Back to receive: cleared whatever the SWR.
    m.meter.setTrxMode(false);
    QVERIFY(!m.meter.warningOn());
    QCOMPARE(countColour(m.frame(), warningRed), 0);
    m.meter.setTrxMode(true);
    m.meter.setSwr(2.0f);
    QVERIFY(!m.meter.warningOn());
}

void TestMeterTz5::overlays_data()
{
    QTest::addColumn<double>("swr");
    QTest::addColumn<int>("swrIndex");
    QTest::addColumn<double>("mic");
    QTest::addColumn<int>("micIndex");
    QTest::newRow("SWR 0.5, mic -35") << 0.5 << 0 << -35.0 << 0;
    QTest::newRow("SWR 25, mic -35.1") << 25.0 << 8 << -35.1 << -1;
    QTest::newRow("SWR 1.5, mic -30") << 1.5 << 1 << -30.0 << 1;
    QTest::newRow("SWR 6.99, mic 4.9") << 6.99 << 7 << 4.9 << 7;
    QTest::newRow("SWR 7, mic 5") << 7.0 << 8 << 5.0 << 8;
    QTest::newRow("SWR 1, mic 10") << 1.0 << 0 << 10.0 << 8;
}

void TestMeterTz5::overlays()
{
    QFETCH(double, swr);
    QFETCH(int, swrIndex);
    QFETCH(double, mic);
    QFETCH(int, micIndex);
    Meter m;
    m.meter.setTrxMode(true);
    m.meter.setSwr(float(swr));
    m.meter.setMic(mic);
    QCOMPARE(m.meter.swrOverlay(), swrIndex);
    QCOMPARE(m.meter.micOverlay(), micIndex);
    m.meter.setWarning(false); // no blinking between the two frames
    // What the frame shows follows: the microphone bar is drawn or not.
    const QImage with = m.frame();
    m.meter.setMic(-40.0);
    const QImage without = m.frame();
    QCOMPARE(with == without, micIndex < 0);
}

void TestMeterTz5::framesAfterAChange()
{
    Meter m;
    for (int k = 0; k < 100; ++k)
        m.meter.renderTick();
    const quint64 settled = m.meter.frames();
    QCOMPARE(settled, quint64(60)); // the frames after construction's request
    m.meter.setPa(true);
    for (int k = 0; k < 100; ++k)
        m.meter.renderTick();
    QCOMPARE(m.meter.frames() - settled, quint64(60));
    // A setter that asks for no redraw draws nothing.
    m.meter.setMic(-10.0);
    m.meter.setSwr(2.0f);
    for (int k = 0; k < 10; ++k)
        m.meter.renderTick();
    QCOMPARE(m.meter.frames() - settled, quint64(60));
}

void TestMeterTz5::framesWhileTransmitting()
{
    Meter m;
    for (int k = 0; k < 100; ++k)
        m.meter.renderTick();
    m.meter.setTrxMode(true);
    const quint64 before = m.meter.frames();
    for (int k = 0; k < 250; ++k)
        m.meter.renderTick();
    QCOMPARE(m.meter.frames() - before, quint64(250));
}

void TestMeterTz5::workOffDrawsNothing()
{
    Meter m;
    m.meter.setWork(false);
    QVERIFY(!m.meter.work());
    m.meter.setTrxMode(true);
    m.meter.setSwr(5.0f);
    for (int k = 0; k < 100; ++k)
        m.meter.renderTick();
    QCOMPARE(m.meter.frames(), quint64(0));
    m.meter.setWork(true);
    m.meter.renderTick();
    QCOMPARE(m.meter.frames(), quint64(1));
}

void TestMeterTz5::recordAndPlayExclusive()
{
    Meter m;
    m.meter.setRec(true);
    m.meter.setPlay(true);
    QVERIFY(m.meter.rec() && !m.meter.play());
    m.meter.setRec(false);
    m.meter.setPlay(true);
    QVERIFY(!m.meter.rec() && m.meter.play());
    m.meter.setRec(true);
    QVERIFY(!m.meter.rec() && m.meter.play());
    m.meter.setPlay(false);
    QVERIFY(!m.meter.play());
}

void TestMeterTz5::dialMarksAtTheCurves()
{
    Meter m;
    // The receive needle parked at the left end, out of the way.
    m.meter.setSmeter(-140.0);
    m.run(1500);
    const QImage rx = m.frame();
    // The S9 mark runs from 262 to 278 pixels out, at the angle of -73 dBm;
    // 2.5 degrees beside it there is no mark.
    const double s9 = SmeterTZ5::getAngleFromSmeter(-73.0);
    QVERIFY(brightness(rx, polar(271, s9)) > 120);
    QVERIFY(brightness(rx, polar(271, s9 + 2.5)) < 60);
    QVERIFY(brightness(rx, polar(271, s9 - 2.5)) < 60);
    // The 50 W mark from 222 to 232 pixels out.
    const double w50 = SmeterTZ5::getAngleFromPower(50.0f);
    QVERIFY(brightness(rx, polar(228, w50)) > 120);
    QVERIFY(brightness(rx, polar(228, w50 + 2.0)) < 60);
}

QTEST_MAIN(TestMeterTz5)
#include "tst_meter_tz5.moc"
