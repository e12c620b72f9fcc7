// The waterfall row clock of the 18 ms tick on a shown panorama: a row
// advances by the rate factor per tick only while frames arrive and are
// painted, stops on the third tick after the last frame, restarts at 0 past
// row 1024, and stands still while transmitting with "Stop in TX mode".
#include "PanoramaHost.h"

#include "Panorama.h"
#include "PanoramaOptions.h"
#include "tarvOptions.h"
#include "ui_PanoramaOptions.h"

#include <QtTest>

#include <vector>

namespace {

using Frame = std::tuple<float*, float*, unsigned long>;

// One painted frame, synchronously: grabbing the frame buffer runs paintGL.
void paint(Panorama& p)
{
    p.grabFramebuffer();
}

} // namespace

class TestPanoramaView : public QObject
{
    Q_OBJECT
private slots:
    void rowClockHalts();
    void rowClockWraps();
    void rowClockWaitsForPaint();
    void stopInTx_data();
    void stopInTx();
};

void TestPanoramaView::rowClockHalts()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    p.resize(400, 300);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    p.setWfRate(0); // 0.9 rows per tick
    std::vector<float> line(1024, -100.0f);
    p.setRxSpectrum(Frame(line.data(), line.data(), line.size()));
    const float start = p.wfAccumulator();
    QList<float> steps;
    for (int i = 0; i < 6; ++i) {
        paint(p);
        const float before = p.wfAccumulator();
        p.tick();
        steps << p.wfAccumulator() - before;
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::fabs(steps[i] - 0.9f) < 1e-4f, qPrintable(QString::number(steps[i])));
    for (int i = 3; i < 6; ++i)
        QCOMPARE(steps[i], 0.0f);
    QVERIFY(std::fabs(p.wfAccumulator() - start - 2.7f) < 1e-3f);
    // A new frame starts the clock again.
    p.setRxSpectrum(Frame(line.data(), line.data(), line.size()));
    paint(p);
    const float before = p.wfAccumulator();
    p.tick();
    QVERIFY(p.wfAccumulator() > before);
    QCOMPARE(p.wfRow(), int(std::floor(p.wfAccumulator())));
}

void TestPanoramaView::rowClockWraps()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    p.resize(200, 150);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    p.setWfRate(0);
    std::vector<float> line(256, -100.0f);
    float highest = 0.0f;
    bool wrapped = false;
    for (int i = 0; i < 1300 && !wrapped; ++i) {
        p.setRxSpectrum(Frame(line.data(), line.data(), line.size()));
        paint(p);
        const float before = p.wfAccumulator();
        p.tick();
        highest = std::max(highest, before);
        wrapped = p.wfAccumulator() < before;
    }
    QVERIFY(wrapped);
    QCOMPARE(p.wfAccumulator(), 0.0f);
    QVERIFY(highest <= 1024.0f);
    QVERIFY(highest > 1023.0f);
}

void TestPanoramaView::rowClockWaitsForPaint()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    p.resize(200, 150);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    paint(p);
    p.tick();
    std::vector<float> line(256, -100.0f);
    p.setRxSpectrum(Frame(line.data(), line.data(), line.size()));
    paint(p);
    p.tick();
    const float moved = p.wfAccumulator();
    QVERIFY(moved > 0.0f);
    // No frame painted since the last move: the clock waits.
    p.setRxSpectrum(Frame(line.data(), line.data(), line.size()));
    p.tick();
    QCOMPARE(p.wfAccumulator(), moved);
}

void TestPanoramaView::stopInTx_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("runs while transmitting") << false;
    QTest::newRow("Stop in TX mode") << true;
}

void TestPanoramaView::stopInTx()
{
    QFETCH(bool, stop);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.resize(200, 150);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    p.setWfRate(0);
    h.options().panoramaOptions()->ui->chbStopInTxMode->setChecked(stop);
    p.setTxEnable(true);
    std::vector<float> line(512, -90.0f);
    p.setTxSpectrum(std::tuple<float*, float*, size_t>(line.data(), line.data(), line.size()));
    paint(p);
    const float before = p.wfAccumulator();
    p.tick();
    QCOMPARE(p.wfAccumulator() > before, !stop);
}

QTEST_MAIN(TestPanoramaView)
#include "tst_panorama_view.moc"
