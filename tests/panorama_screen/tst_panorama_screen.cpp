// The panorama on screen: synthetic spectrum frames drawn by the real
// OpenGL frame under xvfb (Mesa), read back with grabFramebuffer(); the
// picking scene at chosen points; mouse and wheel events against the
// recorded command bus; the cursor readout, the S-meter and the teardown of
// every OpenGL object.
#include "PanoramaHost.h"

#include "Panorama.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "PanoramaOptions.h"
#include "tarvOptions.h"
#include "ui_PanoramaOptions.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Frame = std::tuple<float*, float*, unsigned long>;
constexpr int viewW = 1000;
constexpr int viewH = 500;

Ui_PanoramaOptions* ui(PanoramaHost& h)
{
    return h.options().panoramaOptions()->ui;
}

void show(Panorama& p, int w = viewW, int hgt = viewH)
{
    p.resize(w, hgt);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    p.grabFramebuffer();
}

// A frame of n bins at -130 dBm with `level` over bins k - width .. k + width.
std::vector<float> toneFrame(int n, int k, int width = 0, float level = -70.0f)
{
    std::vector<float> v(size_t(n), -130.0f);
    for (int i = std::max(0, k - width); i <= std::min(n - 1, k + width); ++i)
        v[size_t(i)] = level;
    return v;
}

void feed(Panorama& p, std::vector<float>& v)
{
    p.setRxSpectrum(Frame(v.data(), v.data(), v.size()));
}

bool isLine(QRgb c)
{
    return qGreen(c) > 180 && qRed(c) < 120;
}

// Column of the highest point of the spectrum line (rows 11 .. bottom).
int peakColumn(const QImage& img, int left, int bottom, int* row = nullptr)
{
    int bestX = -1;
    int bestY = bottom;
    for (int x = left; x < img.width(); ++x) {
        for (int y = 11; y < bestY; ++y) {
            if (isLine(img.pixel(x, y))) {
                bestY = y;
                bestX = x;
                break;
            }
        }
    }
    if (row)
        *row = bestY;
    return bestX;
}

double pixelOf(const Panorama& p, double pos, int w)
{
    const double S = double(p.span());
    const double A = double(p.zoomPos().value);
    return w / 2.0 + (w / S) * (A + double(p.zoomScale().value) * (pos - A));
}

void move(Panorama& p, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, at, p.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &e);
}

void press(Panorama& p, QPoint at, Qt::MouseButton b)
{
    QMouseEvent e(QEvent::MouseButtonPress, at, p.mapToGlobal(at), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &e);
}

void release(Panorama& p, QPoint at, Qt::MouseButton b)
{
    QMouseEvent e(QEvent::MouseButtonRelease, at, p.mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &e);
}

void wheel(Panorama& p, QPoint at, int delta)
{
    QWheelEvent e(QPointF(at), QPointF(p.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&p, &e);
}

// Hover: move there and paint once, so the frame picks the object.
int hover(Panorama& p, QPoint at)
{
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&p, &enter);
    move(p, at);
    p.grabFramebuffer();
    move(p, at);
    return p.hoverObject();
}

// With PANORAMA_SHOT_DIR set, keeps a picture of the frame for a person to look at.
void keep(const QImage& img, const QString& name)
{
    const QString dir = qEnvironmentVariable("PANORAMA_SHOT_DIR");
    if (!dir.isEmpty())
        img.save(dir + QStringLiteral("/pan40-") + name + QStringLiteral(".png"));
}

int columnOf(const Panorama& p, double hzFromCentre)
{
    return int(std::lround(pixelOf(p, hzFromCentre * 10.0, p.width())));
}

} // namespace

class TestPanoramaScreen : public QObject
{
    Q_OBJECT
private slots:
    void spectrumPeak_data();
    void spectrumPeak();
    void waterfallRows();
    void background_data();
    void background();
    void passband();
    void notchAndBands();
    void labels_data();
    void labels();
    void dbmLabelsStep25();
    void smeter_data();
    void smeter();
    void picking_data();
    void picking();
    void mouse_data();
    void mouse();
    void tciIgnoredDuringDrag();
    void readout();
    void pointerShapes_data();
    void pointerShapes();
    void teardown();
};

void TestPanoramaScreen::spectrumPeak_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<qlonglong>("offset");
    QTest::addColumn<int>("k");
    QTest::newRow("4096 zoom 1 low") << 4096 << 1.0f << 0LL << 700;
    QTest::newRow("4096 zoom 1 high") << 4096 << 1.0f << 0LL << 3500;
    QTest::newRow("8192 zoom 1") << 8192 << 1.0f << 0LL << 5000;
    QTest::newRow("8192 zoom 1 edge") << 8192 << 1.0f << 0LL << 900;
    QTest::newRow("4096 zoom 4 about +5 kHz") << 4096 << 4.0f << 50000LL << 2400;
    QTest::newRow("8192 zoom 4 about -6 kHz") << 8192 << 4.0f << -60000LL << 3500;
    QTest::newRow("8192 zoom 4 centre") << 8192 << 4.0f << 0LL << 4200;
}

void TestPanoramaScreen::spectrumPeak()
{
    QFETCH(int, bins);
    QFETCH(float, zoom);
    QFETCH(qlonglong, offset);
    QFETCH(int, k);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterA(false);
    p.setVisibleFilterB(false);
    show(p);
    p.setScaleZoomTarget(zoom);
    p.setOffsetZoomTarget(offset);
    QCOMPARE(p.zoomScale().value, zoom);
    QCOMPARE(p.zoomPos().value, offset);
    std::vector<float> frame = toneFrame(bins, k);
    feed(p, frame);
    QCOMPARE(p.lineLength(), bins);
    const QImage img = p.grabFramebuffer();
    keep(img, QStringLiteral("spectrum-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    const double S = double(p.span());
    const double expected = pixelOf(p, -S / 2 + double(k) * S / bins, img.width());
    const int bottom = int(p.rulePos().value) - p.ruleHeight();
    int row = 0;
    const int got = peakColumn(img, p.scaleWidth() + 2, bottom, &row);
    QVERIFY2(std::fabs(got - expected) <= 1.0,
             qPrintable(QStringLiteral("peak at %1, expected %2").arg(got).arg(expected)));
    // -70 dBm on a scale from -140 (bottom) to -60 (top): an eighth from the top.
    QVERIFY2(std::abs(row - bottom / 8) <= 2, qPrintable(QString::number(row)));
}

void TestPanoramaScreen::waterfallRows()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterA(false);
    p.setVisibleFilterB(false);
    p.setWfLevelMode(0); // colours follow the dBm scale: -140 .. -60
    p.setWfRate(0);
    show(p);
    const int n = 4096;
    const int k = 3000;
    std::vector<float> on = toneFrame(n, k, 6);
    std::vector<float> off = toneFrame(n, 0, -1);
    const int x = int(std::lround(pixelOf(p, -double(p.span()) / 2 + double(k) * p.span() / n, viewW)));
    const int quiet = x - 120;
    const int D = int(p.rulePos().value);
    auto step = [&](std::vector<float>& frame) {
        feed(p, frame);
        QImage img = p.grabFramebuffer();
        p.tick();
        return img;
    };
    auto differs = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 90;
    };
    // The tone reaches the newest row, on top of the strip.
    QImage img;
    QDeadlineTimer deadline(120000);
    bool seen = false;
    while (!seen && !deadline.hasExpired()) {
        img = step(on);
        seen = differs(img.pixel(x, D + 2), img.pixel(quiet, D + 2)) && p.wfRow() > 40;
    }
    QVERIFY2(seen, "the tone never reached the top row of the waterfall");
    // Switched off: the band's upper end leaves the top and moves down one
    // row height per row.
    auto bandTop = [&](const QImage& im) {
        for (int y = D + 1; y < im.height(); ++y)
            if (differs(im.pixel(x, y), im.pixel(quiet, y)))
                return y;
        return -1;
    };
    int top = -1;
    deadline = QDeadlineTimer(120000);
    while (!deadline.hasExpired()) {
        img = step(off);
        top = bandTop(img);
        if (top > D + 8)
            break;
    }
    QVERIFY2(top > D + 8, qPrintable(QString::number(top)));
    const int rowAtTop = p.wfRow();
    const float accAtTop = p.wfAccumulator();
    while (p.wfRow() < rowAtTop + 20)
        img = step(off);
    // Image of the frame just painted: it showed the rows as of before the last tick.
    const QImage later = p.grabFramebuffer();
    keep(later, QStringLiteral("waterfall"));
    const int top2 = bandTop(later);
    const float rows = p.wfAccumulator() - accAtTop;
    const double expected = top + rows * 1.1; // row height at 500 px is clamped to 1.1
    QVERIFY2(std::fabs(top2 - expected) <= 3.0,
             qPrintable(QStringLiteral("top %1 then %2 after %3 rows").arg(top).arg(top2).arg(rows)));
}

void TestPanoramaScreen::background_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("solid") << 0;
    QTest::newRow("gradient") << 1;
    QTest::newRow("picture") << 2;
}

void TestPanoramaScreen::background()
{
    QFETCH(int, type);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterA(false);
    p.setVisibleFilterB(false);
    p.setColorGrid(QColor(255, 255, 255, 0));
    p.setBackgroundType(type);
    p.setBackgroundFillColor(QColor(0, 0, 200));
    p.setBackgroundGradientColor(QColor(255, 0, 0), QColor(0, 0, 255));
    // A square picture: blue outer quarters, red and green middle quarters.
    QImage pic(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        pic.fill(Qt::blue), (void)y;
    for (int y = 25; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            pic.setPixel(x, y, qRgb(255, 0, 0));
    for (int y = 50; y < 75; ++y)
        for (int x = 0; x < 100; ++x)
            pic.setPixel(x, y, qRgb(0, 255, 0));
    p.setBackgroundImage(pic);
    p.setBackgroundBrightnes(40);
    show(p);
    // Shorter than one tile: no waterfall covers the lower half.
    std::vector<float> frame(256, -200.0f);
    feed(p, frame);
    const QImage img = p.grabFramebuffer();
    keep(img, QStringLiteral("background-%1").arg(QTest::currentDataTag()));
    const int D = int(p.rulePos().value);
    const int S = D - p.ruleHeight();
    const QRgb top = img.pixel(700, 14);
    const QRgb low = img.pixel(700, S - 3);
    const QRgb under = img.pixel(700, 400);
    switch (type) {
    case 0:
        QVERIFY(qBlue(top) > 180 && qRed(top) < 30);
        QVERIFY(qBlue(low) > 180 && qRed(low) < 30);
        QVERIFY2(qBlue(under) < 30, "the solid fill reaches below the spectrum area");
        break;
    case 1:
        QVERIFY2(qRed(top) > 200 && qBlue(top) < 60, qPrintable(QString::number(top, 16)));
        QVERIFY2(qBlue(low) > 200 && qRed(low) < 60, qPrintable(QString::number(low, 16)));
        QVERIFY2(qRed(under) < 30 && qBlue(under) < 30, "the gradient reaches below the spectrum area");
        break;
    default: {
        // Scaled to 1000 x 1000 and shifted up by 250: red over the upper
        // half of the view, green over the lower half, no blue; dimmed to 40 %.
        const QRgb r = img.pixel(700, 100);
        const QRgb g = img.pixel(700, 400);
        QVERIFY2(std::abs(qRed(r) - 102) <= 8 && qGreen(r) < 10 && qBlue(r) < 10, qPrintable(QString::number(r, 16)));
        QVERIFY2(std::abs(qGreen(g) - 102) <= 8 && qRed(g) < 10 && qBlue(g) < 10, qPrintable(QString::number(g, 16)));
        QVERIFY(qBlue(img.pixel(700, 260)) < 10);
        // A frame of whole tiles: the waterfall (z -45) covers the picture
        // (z -50) below the divider; the spectrum area still shows it.
        std::vector<float> full(4096, -200.0f);
        feed(p, full);
        const QImage covered = p.grabFramebuffer();
        QVERIFY2(qGreen(covered.pixel(700, 400)) < 10, qPrintable(QString::number(covered.pixel(700, 400), 16)));
        QVERIFY(std::abs(qRed(covered.pixel(700, 100)) - 102) <= 8);
        break;
    }
    }
}

void TestPanoramaScreen::passband()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterB(false);
    p.setMode(DeviceFunctionsAbstract::DIGU);
    p.setBandFilterAFreq(300, 2700);
    p.changedBandFilterAColor(QColor(0, 0, 255));
    p.changedFilterAColor(QColor(255, 0, 255)); // the marker, unlike the spectrum line
    p.changedTransparencyFilterA(255);
    p.changedTransparencyFilterARit(0);
    p.setColorGrid(QColor(255, 255, 255, 0));
    p.setRitEnable(0, true);
    p.setRit(0, 1500);
    show(p);
    const QImage img = p.grabFramebuffer();
    keep(img, QStringLiteral("passband"));
    // Receive frequency 1.5 kHz up, DIGU 1.2 kHz down: 600 .. 3000 Hz.
    const int lo = columnOf(p, 600);
    const int hi = columnOf(p, 3000);
    auto blue = [&](int x) {
        const QRgb c = img.pixel(x, 100);
        return qBlue(c) > 150 && qRed(c) < 100;
    };
    const int marker = columnOf(p, 1500);
    for (int x = lo + 2; x <= hi - 2; ++x)
        if (std::abs(x - marker) > 3)
            QVERIFY2(blue(x), qPrintable(QString::number(x)));
    for (int x : {lo - 3, hi + 3, columnOf(p, 0) - 20})
        QVERIFY2(!blue(x), qPrintable(QString::number(x)));
    // The marker moved with the RIT: picking finds it at +1.5 kHz.
    QCOMPARE(hover(p, QPoint(columnOf(p, 1500), 100)), 4);
    // The spectrum line (z -13) covers the passband (z -14.3) it crosses.
    const int k = 2202;
    std::vector<float> frame = toneFrame(4096, k);
    feed(p, frame);
    const QImage over = p.grabFramebuffer();
    const double S = double(p.span());
    const double expected = pixelOf(p, -S / 2 + k * S / 4096, viewW);
    const int got = peakColumn(over, p.scaleWidth() + 2, int(p.rulePos().value) - p.ruleHeight());
    QVERIFY2(std::fabs(got - expected) <= 1.0, qPrintable(QString::number(got)));
    QVERIFY(got > lo && got < hi);
}

void TestPanoramaScreen::notchAndBands()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterA(false);
    p.setVisibleFilterB(false);
    p.setColorGrid(QColor(255, 255, 255, 0));
    ui(h)->chbRenderBands->setChecked(true);
    p.setCenterFreq(14074000);
    p.setBandList({{14000000, 14350000, QStringLiteral("20m")}});
    p.setEnableNotchFilters(true);
    p.setNotchFilterEnable(0, true);
    p.setNotchFilterFrequency(0, 14079000);
    p.setNotchFilterWidth(0, 200);
    show(p);
    const QImage img = p.grabFramebuffer();
    keep(img, QStringLiteral("notch-bands"));
    const int c = columnOf(p, 5000);
    const QRgb line = img.pixel(c, 100);
    QVERIFY2(qRed(line) > 150 && qGreen(line) > 150 && qBlue(line) < 100, qPrintable(QString::number(line, 16)));
    // Both bracket ends lie outside the view: the bracket's top line crosses it.
    bool cyan = false;
    for (int y = 9; y <= 13; ++y) {
        const QRgb px = img.pixel(700, y);
        cyan = cyan || (qBlue(px) > 120 && qGreen(px) > 100 && qRed(px) < 60);
    }
    QVERIFY(cyan);
    // The notch band is 200 Hz wide: its edges lie 100 Hz either side.
    QCOMPARE(hover(p, QPoint(c, 100)), 20);
    QCOMPARE(hover(p, QPoint(columnOf(p, 4900), 100)), 30);
    QCOMPARE(hover(p, QPoint(columnOf(p, 5100), 100)), 31);
    QCOMPARE(hover(p, QPoint(columnOf(p, 5300), 100)), 3);
}

void TestPanoramaScreen::labels_data()
{
    QTest::addColumn<qlonglong>("f");
    QTest::addColumn<uint>("step");
    QTest::addColumn<QString>("text");
    QTest::newRow("2.5 kHz") << 140725000LL << 25000u << QStringLiteral("14.072.5");
    QTest::newRow("5 kHz") << 140750000LL << 50000u << QStringLiteral("14.075");
    QTest::newRow("1 kHz") << 140740000LL << 10000u << QStringLiteral("14.074");
    QTest::newRow("500 Hz") << 140741000LL << 5000u << QStringLiteral("14,074,100");
}

void TestPanoramaScreen::labels()
{
    QFETCH(qlonglong, f);
    QFETCH(uint, step);
    QFETCH(QString, text);
    QCOMPARE(Panorama::gridLabel(f, step), text);
    // The drawn labels of a frame are the grid's own frequencies.
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setCenterFreq(14074000);
    show(p);
    p.grabFramebuffer();
    const QStringList drawn = p.gridLabels();
    QVERIFY(!drawn.isEmpty());
    const qlonglong g = p.gridStep();
    const qlonglong c = 140740000;
    QCOMPARE(drawn.first(), Panorama::gridLabel(c - c % g, uint(g)));
}

void TestPanoramaScreen::dbmLabelsStep25()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    show(p);
    bool found = false;
    for (int range = 60; range <= 200 && !found; range += 5) {
        p.setScaleDbmTarget(float(range));
        p.updateDbmStep();
        found = p.dbmStep() == 25;
    }
    QVERIFY2(found, "no range gives a 25 dB step");
    p.grabFramebuffer();
    const QStringList labels = p.dbmLabels();
    QVERIFY(labels.size() >= 2);
    for (const QString& l : labels) {
        const int v = l.toInt();
        QVERIFY2((v + 220) % 25 == 0, qPrintable(l));
    }
    QVERIFY(labels.contains(QStringLiteral("-120")) || labels.contains(QStringLiteral("-95")));
}

void TestPanoramaScreen::smeter_data()
{
    QTest::addColumn<double>("vfo");
    QTest::addColumn<double>("dBm");
    QTest::addColumn<int>("px");
    QTest::newRow("S9 on HF") << 14074000.0 << -73.0 << 59;
    QTest::newRow("S0") << 14074000.0 << -127.0 << 0;
    QTest::newRow("below S0") << 14074000.0 << -140.0 << 0;
    QTest::newRow("full") << 14074000.0 << 100.0 << 115;
    QTest::newRow("S9 on 144 MHz") << 144300000.0 << -93.0 << 59;
}

void TestPanoramaScreen::smeter()
{
    QFETCH(double, vfo);
    QFETCH(double, dBm);
    QFETCH(int, px);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setCenterFreq(vfo);
    p.setFilterAFreq(0);
    QCOMPARE(p.smeterBarLength(dBm), px);
}

void TestPanoramaScreen::picking_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("name");
    QTest::newRow("top rows") << "top" << 0;
    QTest::newRow("dBm strip") << "scale" << 2;
    QTest::newRow("free spectrum") << "spectrum" << 3;
    QTest::newRow("rule") << "rule" << 1;
    QTest::newRow("zoom cursor on the rule") << "zoom" << 13;
    QTest::newRow("waterfall") << "waterfall" << 12;
    QTest::newRow("filter A marker") << "marker" << 4;
    QTest::newRow("filter A passband") << "passband" << 5;
    QTest::newRow("filter A low edge") << "low" << 6;
    QTest::newRow("filter A high edge") << "high" << 7;
    QTest::newRow("notch 2 over the passband") << "notch" << 22;
    QTest::newRow("disabled notch 1") << "disabled" << 5;
}

void TestPanoramaScreen::picking()
{
    QFETCH(QString, where);
    QFETCH(int, name);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterB(false);
    p.setCenterFreq(14074000);
    p.setBandFilterAFreq(300, 2700);
    p.setEnableNotchFilters(true);
    p.setNotchFilterEnable(2, true);
    p.setNotchFilterFrequency(2, 14075000);
    p.setNotchFilterWidth(2, 100);
    p.setNotchFilterEnable(1, false);
    p.setNotchFilterFrequency(1, 14075800);
    p.setNotchFilterWidth(1, 100);
    show(p);
    const int D = int(p.rulePos().value);
    const int S = D - p.ruleHeight();
    QPoint at;
    if (where == "top")
        at = QPoint(700, 4);
    else if (where == "scale")
        at = QPoint(p.scaleWidth() / 2, S / 2);
    else if (where == "spectrum")
        at = QPoint(800, S / 2);
    else if (where == "rule")
        at = QPoint(800, S + p.ruleHeight() / 2);
    else if (where == "zoom")
        at = QPoint(viewW / 2 + 3, S + p.ruleHeight() / 2);
    else if (where == "waterfall")
        at = QPoint(800, D + 100);
    else if (where == "marker")
        at = QPoint(columnOf(p, 0), S / 2);
    else if (where == "passband")
        at = QPoint(columnOf(p, 1500), S / 2);
    else if (where == "low")
        at = QPoint(columnOf(p, 300), S / 2);
    else if (where == "high")
        at = QPoint(columnOf(p, 2700), S / 2);
    else if (where == "notch")
        at = QPoint(columnOf(p, 1000), S / 2);
    else if (where == "disabled")
        at = QPoint(columnOf(p, 1800), S / 2);
    QCOMPARE(hover(p, at), name);
}

void TestPanoramaScreen::mouse_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("click tunes to the step") << "click";
    QTest::newRow("click outside the RIT range flashes") << "ritFlash";
    QTest::newRow("right drag moves the centre") << "centreDrag";
    QTest::newRow("right drag warps at the edge") << "warp";
    QTest::newRow("slow release leaves no fling") << "noFling";
    QTest::newRow("notch width stops at 50 Hz") << "notchNarrow";
    QTest::newRow("notch width stops at 5 kHz") << "notchWide";
    QTest::newRow("wheel on a notch asks 1 Hz") << "notchWheel";
    QTest::newRow("30 px right drag on the rule") << "ruleZoom";
    QTest::newRow("5 px right drag on the scale") << "scaleRange";
    QTest::newRow("left drag on the scale") << "scaleOffset";
}

void TestPanoramaScreen::mouse()
{
    QFETCH(QString, gesture);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterB(false);
    p.setCenterFreq(14074000);
    p.setStepFreqIndex(9); // 1 kHz
    p.setBandFilterAFreq(-2700, -300);
    show(p);
    p.updateFreq();
    h.clear();
    const int D = int(p.rulePos().value);
    const int S = D - p.ruleHeight();
    const int y = S / 2;
    if (gesture == "click") {
        // 960 px over 48 kHz: 50 Hz per pixel, so +2000 Hz is a pixel of its own.
        p.resize(960, viewH);
        p.grabFramebuffer();
        QCOMPARE(p.width(), 960);
        const QPoint at(int(std::floor(pixelOf(p, 12345, 960))), y);
        QCOMPARE(hover(p, at), 3);
        press(p, at, Qt::LeftButton);
        release(p, at, Qt::LeftButton);
        QCOMPARE(p.filterAFreqCurrent(), 1000.0);
        p.setFilterAFreq(-3000);
        const QPoint two(int(std::lround(pixelOf(p, 20000, 960))), y);
        QCOMPARE(hover(p, two), 3);
        press(p, two, Qt::LeftButton);
        release(p, two, Qt::LeftButton);
        // Exactly +2000 Hz: 2000 - 500 rounds down to +1000 Hz.
        QCOMPARE(p.filterAFreqCurrent(), 1000.0);
    } else if (gesture == "ritFlash") {
        p.setSampleRate(192000 * 1.0);
        p.setRitEnable(0, true);
        p.grabFramebuffer();
        const QPoint at(int(std::lround(pixelOf(p, 600000, viewW))), y);
        QCOMPARE(hover(p, at), 3);
        press(p, at, Qt::LeftButton);
        release(p, at, Qt::LeftButton);
        QCOMPARE(p.filterA().flashAlpha, 1.0f);
        QCOMPARE(p.filterA().rit.value, 0);
        QCOMPARE(p.filterAFreqCurrent(), 0.0);
    } else if (gesture == "centreDrag") {
        const QPoint from(800, D + 100);
        QCOMPARE(hover(p, from), 12);
        press(p, from, Qt::RightButton);
        move(p, from + QPoint(100, 0), Qt::RightButton);
        QTest::qWait(350);
        release(p, from + QPoint(100, 0), Qt::RightButton);
        // 100 px of 1000 over 48 kHz: 4.8 kHz, rounded to the 1 kHz step; the
        // spectrum follows the pointer.
        QCOMPARE(p.centerFreq(), 14074000.0 - 5000.0);
        p.updateFreq();
        QVERIFY2(h.bus.contains(QStringLiteral("20 0 14069000")), qPrintable(h.bus.join('|')));
    } else if (gesture == "warp") {
        const QPoint from(800, D + 100);
        hover(p, from);
        press(p, from, Qt::RightButton);
        move(p, QPoint(950, D + 100), Qt::RightButton);
        const double before = p.centerFreq();
        move(p, QPoint(viewW - 1, D + 100), Qt::RightButton);
        // The drag continues from the left edge: the centre stays where the last move put it.
        QCOMPARE(p.centerFreq(), before);
        QCOMPARE(p.ddsPos().delta, 0);
        // 30 px more from the new press point at x = 2: 1440 Hz, one step.
        move(p, QPoint(32, D + 100), Qt::RightButton);
        QCOMPARE(p.centerFreq(), before - 1000.0);
        release(p, QPoint(32, D + 100), Qt::RightButton);
    } else if (gesture == "noFling") {
        const QPoint from(800, D + 100);
        hover(p, from);
        press(p, from, Qt::RightButton);
        move(p, from + QPoint(200, 0), Qt::RightButton);
        QTest::qWait(320);
        release(p, from + QPoint(200, 0), Qt::RightButton);
        QCOMPARE(p.ddsVelocity(), 0);
    } else if (gesture == "notchNarrow" || gesture == "notchWide") {
        p.setEnableNotchFilters(true);
        p.setNotchFilterEnable(0, true);
        p.setNotchFilterFrequency(0, 14079000);
        p.setNotchFilterWidth(0, 1000);
        p.grabFramebuffer();
        const QPoint edge(columnOf(p, 5500), y);
        QCOMPARE(hover(p, edge), 31);
        press(p, edge, Qt::LeftButton);
        // 1 kHz wide: 10 px in narrows it by 960 Hz (both edges follow), 300 px out widens it past 5 kHz.
        move(p, edge + QPoint(gesture == "notchNarrow" ? -10 : 300, 0), Qt::LeftButton);
        release(p, edge, Qt::LeftButton);
        QCOMPARE(p.notches()[0].width, gesture == "notchNarrow" ? 500 : 50000);
    } else if (gesture == "notchWheel") {
        p.setEnableNotchFilters(true);
        p.setNotchFilterEnable(0, true);
        p.setNotchFilterFrequency(0, 14079000);
        p.setNotchFilterWidth(0, 1000);
        const QPoint line(columnOf(p, 5000), y);
        QCOMPARE(hover(p, line), 20);
        wheel(p, line, 120);
        wheel(p, line, -120);
        QCOMPARE(h.own, (QStringList{QStringLiteral("notch 0 1 14079001 1000"),
                                     QStringLiteral("notch 0 1 14078999 1000")}));
        QCOMPARE(p.notches()[0].freq, 140790000);
    } else if (gesture == "ruleZoom") {
        const QPoint at(800, S + p.ruleHeight() / 2);
        QCOMPARE(hover(p, at), 1);
        const float before = p.zoomScale().value;
        press(p, at, Qt::RightButton);
        move(p, at + QPoint(30, 0), Qt::RightButton);
        release(p, at + QPoint(30, 0), Qt::RightButton);
        QCOMPARE(p.zoomScale().value, before + 1.0f);
    } else if (gesture == "scaleRange") {
        const QPoint at(p.scaleWidth() / 2, y);
        QCOMPARE(hover(p, at), 2);
        const float before = p.dbmScale().value;
        press(p, at, Qt::RightButton);
        move(p, at + QPoint(0, 5), Qt::RightButton);
        release(p, at + QPoint(0, 5), Qt::RightButton);
        QCOMPARE(p.dbmScale().value, before + 1.0f);
    } else if (gesture == "scaleOffset") {
        const QPoint at(p.scaleWidth() / 2, y);
        QCOMPARE(hover(p, at), 2);
        const float before = p.dbmOffset().value;
        press(p, at, Qt::LeftButton);
        move(p, at + QPoint(0, 20), Qt::LeftButton);
        release(p, at + QPoint(0, 20), Qt::LeftButton);
        // Down by 20 px of the S-pixel plot over an 80 dB range lowers the offset.
        const float expected = std::clamp(before + 20.0f * 80.0f / float(p.ruleHeight() - D), 0.0f, 220.0f);
        QCOMPARE(p.dbmOffset().value, expected);
    }
}

// While a press on the waterfall holds a drag, the shared state's and the
// window's tuning does not move the view; after the release it does again.
void TestPanoramaScreen::tciIgnoredDuringDrag()
{
    PanoramaHost h;
    Kestrova::TciTrxState& s = TciManager::instance().trxState();
    Panorama& p = h.pan();
    p.setCenterFreq(7000000);
    show(p);
    const QPoint at(200, int(p.rulePos().value) + 60);
    QCOMPARE(hover(p, at), 12);
    press(p, at, Qt::LeftButton);
    QVERIFY(p.dragging());
    s.setDdsFreq(0, 10100000);
    s.setIfFreq(0, 0, 900);
    p.setCenterFreq(3500000);
    p.setVfoB(3600000);
    QCOMPARE(p.centerFreq(), 7000000.0);
    const double a = p.filterAFreqCurrent();
    QCOMPARE(p.filterB().freq.value, std::int64_t(15000000));
    release(p, at, Qt::LeftButton);
    QVERIFY(!p.dragging());
    QCOMPARE(p.filterAFreqCurrent(), a);
    s.setDdsFreq(0, 10200000);
    QCOMPARE(p.centerFreq(), 10200000.0);
}

void TestPanoramaScreen::readout()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterA(false);
    p.setVisibleFilterB(false);
    ui(h)->chbShowCursorInfo->setChecked(true);
    p.setCenterFreq(14074000);
    show(p);
    std::vector<float> frame = toneFrame(4096, 2048);
    feed(p, frame);
    const int S = int(p.rulePos().value) - p.ruleHeight();
    // Row S / 6 reads R (1 - y / S) - 140 dBm: a range that puts -73.4 dBm there.
    const int y = S / 6;
    p.setScaleDbmTarget(float(66.6 / (1.0 - double(y) / S)));
    QCOMPARE(hover(p, QPoint(viewW / 2, y)), 3);
    keep(p.grabFramebuffer(), QStringLiteral("readout"));
    QCOMPARE(p.cursorFrequencyText(), QStringLiteral("VFO: 14 074 000 Hz"));
    QCOMPARE(p.cursorLevelText(), QStringLiteral("-73.4 dBm"));
    // Over the waterfall the readout has no level line.
    hover(p, QPoint(viewW / 2, int(p.rulePos().value) + 50));
    p.grabFramebuffer();
    QVERIFY(p.cursorLevelText().isEmpty());
    QCOMPARE(p.cursorFrequencyText(), QStringLiteral("VFO: 14 074 000 Hz"));
}

void TestPanoramaScreen::pointerShapes_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("shape");
    QTest::newRow("scale") << "scale" << int(Qt::OpenHandCursor);
    QTest::newRow("rule") << "rule" << int(Qt::OpenHandCursor);
    QTest::newRow("spectrum") << "spectrum" << int(Qt::BlankCursor);
    QTest::newRow("zoom cursor") << "zoom" << int(Qt::PointingHandCursor);
    QTest::newRow("filter edge") << "edge" << int(Qt::BitmapCursor);
    QTest::newRow("top rows") << "top" << int(Qt::ArrowCursor);
}

void TestPanoramaScreen::pointerShapes()
{
    QFETCH(QString, where);
    QFETCH(int, shape);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterB(false);
    p.setBandFilterAFreq(300, 2700);
    show(p);
    const int S = int(p.rulePos().value) - p.ruleHeight();
    QPoint at;
    if (where == "scale")
        at = QPoint(p.scaleWidth() / 2, S / 2);
    else if (where == "rule")
        at = QPoint(800, S + p.ruleHeight() / 2);
    else if (where == "spectrum")
        at = QPoint(800, S / 2);
    else if (where == "zoom")
        at = QPoint(viewW / 2 + 3, S + p.ruleHeight() / 2);
    else if (where == "edge")
        at = QPoint(columnOf(p, 2700), S / 2);
    else
        at = QPoint(700, 4);
    hover(p, at);
    p.grabFramebuffer();
    QCOMPARE(p.appliedCursorShape(), shape);
}

void TestPanoramaScreen::teardown()
{
    const int before = Panorama::liveTextures();
    int during = 0;
    for (int i = 0; i < 50; ++i) {
        PanoramaHost h;
        Panorama& p = h.pan();
        p.resize(300, 200);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QImage pic(64, 64, QImage::Format_RGB32);
        pic.fill(Qt::red);
        p.setBackgroundImage(pic); // replaces the texture made at start-up
        p.grabFramebuffer();
        p.setBackgroundImage(pic);
        p.grabFramebuffer();
        during = std::max(during, Panorama::liveTextures());
    }
    // 32 waterfall tiles, two pictures and the glyphs were alive while shown.
    QVERIFY(during > before + 34);
    QCOMPARE(Panorama::liveTextures(), before);
}

QTEST_MAIN(TestPanoramaScreen)
#include "tst_panorama_screen.moc"
