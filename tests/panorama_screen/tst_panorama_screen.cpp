// The panorama on screen: synthetic spectrum frames drawn by the real
// OpenGL frame under xvfb (Mesa), read back with grabFramebuffer(); the
// picking scene at chosen points; mouse and wheel events against the
// recorded command bus; the cursor readout, the S-meter and the teardown of
// every OpenGL object.
#include "PanoramaHost.h"

#include "NoSelectionPass.h"
#include "Panorama.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "PanoramaOptions.h"
#include "SpotServer.h"
#include "tarvOptions.h"
#include "ui_PanoramaOptions.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Frame = std::tuple<float*, float*, unsigned long>;
// A thousand columns keep the arithmetic simple: over the 48 kHz span that the gesture rows count
// with, one column is 48 Hz. Several tests sample fixed points such as column 700 or row 400, so
// another size here means checking those points again.
constexpr int viewW = 1000;
constexpr int viewH = 500;

// Hands out the widgets of the options page, so that a test can tick a box such as chbShowSpots on
// the page itself. The tests tick it before show(), so the first painted frame already has the
// setting.
Ui_PanoramaOptions* ui(PanoramaHost& h)
{
    return h.options().panoramaOptions()->ui;
}

// The last grab paints one complete frame. Tests read what painting leaves behind, such as
// spotRects(), labelBlock() or rulePos(), straight after show() without a grab of their own, so it
// has to stay. QVERIFY expands to a plain return on failure, which is why this helper returns
// void.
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
    // Starting from a flat floor makes a negative width useful: toneFrame(n, 0, -1) runs the loop
    // from bin 1 to bin -1, so no bin is raised and the result is a frame without a tone. The
    // bounds are clamped, so a tone near either end is cut off instead of writing outside the
    // vector.
    std::vector<float> v(size_t(n), -130.0f);
    for (int i = std::max(0, k - width); i <= std::min(n - 1, k + width); ++i)
        v[size_t(i)] = level;
    return v;
}

// The tuple carries raw pointers into the caller's vector, with the same samples in both places.
// The non-const reference keeps a temporary from being passed, so the buffer outlives the call.
void feed(Panorama& p, std::vector<float>& v)
{
    p.setRxSpectrum(Frame(v.data(), v.data(), v.size()));
}

// Tells the spectrum line by strong green with little red. White text and white grid lines fail on
// the red limit, and a marker with strong red fails too, which is why passband() paints its marker
// magenta.
bool isLine(QRgb c)
{
    return qGreen(c) > 180 && qRed(c) < 120;
}

// Column of the highest point of the spectrum line (rows 11 .. bottom).
int peakColumn(const QImage& img, int left, int bottom, int* row = nullptr)
{
    // bestY shrinks with each hit, so a later column has to be strictly higher to win, and on a
    // tie the leftmost column stays. When no pixel passes isLine() the result is -1 and *row is
    // bottom. The callers pass a left edge just past the dB column so that its drawing is not
    // searched.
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

// Maps a position in tenths of a hertz from the centre to a column: the zoom stretches distances
// about the zoom position A, which itself stays in place. With w = 1000, S = 480000, A = 50000 and
// zoom 4, position 50000 stays at column 604.2, while the centre moves from 500 to 500 + (50000 -
// 200000) / 480 = 187.5.
double pixelOf(const Panorama& p, double pos, int w)
{
    const double S = double(p.span());
    const double A = double(p.zoomPos().value);
    return w / 2.0 + (w / S) * (A + double(p.zoomScale().value) * (pos - A));
}

// A move event has no button of its own, so the buttons held during a drag go in as the state
// argument; without them the widget would be told that nothing is pressed. sendEvent() delivers at
// once, so the handler has finished when the helper returns.
void move(Panorama& p, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, at, p.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &e);
}

// The pressed button appears twice: as the cause of the event and in the state, because Qt counts
// the button as held during its own press event.
void press(Panorama& p, QPoint at, Qt::MouseButton b)
{
    QMouseEvent e(QEvent::MouseButtonPress, at, p.mapToGlobal(at), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &e);
}

// The state is empty here, unlike in press(): Qt reports the buttons still held after the release,
// and the button that caused the event is no longer among them.
void release(Panorama& p, QPoint at, Qt::MouseButton b)
{
    QMouseEvent e(QEvent::MouseButtonRelease, at, p.mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &e);
}

// delta goes in as the angle, in Qt's eighths of a degree, so 120 is one step of an ordinary
// wheel. The pixel delta stays empty.
void wheel(Panorama& p, QPoint at, int delta)
{
    QWheelEvent e(QPointF(at), QPointF(p.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&p, &e);
}

// Hover: move there and paint once, so the frame picks the object.
int hover(Panorama& p, QPoint at)
{
    // The order matters. Enter tells the widget that the pointer is inside, the first move gives
    // the position, and the grab paints the frame that picks. The second move then runs with that
    // pick known, as a real pointer's next move would. The pressedEdge case in picking() depends
    // on the same steps: a move alone leaves pressObject() at the old object until a frame is
    // painted.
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
    // With the variable unset or empty the function does nothing. The result of save() is not
    // looked at, so a directory that does not exist leaves no picture but does not fail a test.
    const QString dir = qEnvironmentVariable("PANORAMA_SHOT_DIR");
    if (!dir.isEmpty())
        img.save(dir + QStringLiteral("/pan40-") + name + QStringLiteral(".png"));
}

// Takes hertz and multiplies by 10, because positions inside the panorama are tenths of a hertz.
// The width is read from the widget, so the column stays right after a resize. At 1000 px and 48
// kHz, 5000 Hz gives 604.17 and so column 604.
int columnOf(const Panorama& p, double hzFromCentre)
{
    return int(std::lround(pixelOf(p, hzFromCentre * 10.0, p.width())));
}

// The string of a label block that starts with `prefix`, or null.
const Panorama::LabelText* labelLine(const Panorama::LabelBlock& b, const QString& prefix)
{
    // The result points into the block's own lines, so it is good only until those lines change.
    // Tests that paint again therefore look up the block and its lines afresh. The first match
    // wins, so a prefix has to be specific: "A: " with its colon and space rather than a bare
    // letter.
    for (const Panorama::LabelText& t : b.lines)
        if (t.text.startsWith(prefix))
            return &t;
    return nullptr;
}

// Pixels of white label text inside the box (x0, y0) .. (x1, y1).
int whiteInk(const QImage& img, int x0, int y0, int x1, int y1)
{
    // Both corners belong to the box, and the box is clamped to the picture, so a label that runs
    // past the edge can be tested without reading outside the image. All three channels must
    // exceed 170, which leaves out coloured lines and the faint rims of smoothed letters.
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x) {
            const QRgb c = img.pixel(x, y);
            n += qRed(c) > 170 && qGreen(c) > 170 && qBlue(c) > 170;
        }
    return n;
}

// Whether a recorded label string shows on the picture where it was put
// (y is the bottom of its line, height the line's rows).
bool drawnAt(const QImage& img, const Panorama::LabelText& t, int height)
{
    // Three bright pixels are enough to show that text was painted there, and one or two stray
    // ones are not. The recorded string proves the layout, and this check proves that it reached
    // the picture.
    return whiteInk(img, t.x, t.y - height, t.x + t.width, t.y) >= 3;
}

// A new spot in the program's store (callsign padded as the store keeps it).
void addSpot(const QString& call, double hz, QColor colour)
{
    // The store is one shared instance that outlives a test's PanoramaHost, so tests that add
    // spots clear it first. The frequency is cut to whole hertz by the cast, and the panorama
    // takes the store over when the test calls onSpotServer().
    SpotServer::instance()->append(Spot(QString(call), QStringLiteral("cw"), (unsigned long long)(hz),
                                        std::move(colour), QString()));
}

// Compares each colour channel separately and leaves alpha out, so a deviation in one channel
// cannot be evened out by another.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The highlight colour of a spot under the pointer or pressed; spots() gives its spots red, blue
// or white, none of which passes here.
bool yellow(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80;
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name and _data.
// Each run builds its own PanoramaHost, while SpotServer and TciManager are shared. The picked
// objects are plain numbers: 0 nothing, 1 rule, 2 dB strip, 3 free spectrum, 4 to 7 filter A's
// marker, passband, low and high edge, 8 and 9 B's marker and passband, 12 waterfall, 13 zoom
// cursor, 15 and 16 tags, 20 on notch lines, 30 and 31 notch 0's edges, 100 on spots.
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
    void gradientFill();
    void notchAndBands();
    void labels_data();
    void labels();
    void dbmLabelsStep25();
    void dbmTicksInColumn_data();
    void dbmTicksInColumn();
    void channelLabels_data();
    void channelLabels();
    void labelsApart_data();
    void labelsApart();
    void spots_data();
    void spots();
    void smeter_data();
    void smeter();
    void picking_data();
    void picking();
    void mouse_data();
    void mouse();
    void tciIgnoredDuringDrag();
    void firstStartDivider_data();
    void firstStartDivider();
    void readout();
    void pointerShapes_data();
    void pointerShapes();
    void noSelectionPass();
    void teardown();
};

void TestPanoramaScreen::spectrumPeak_data()
{
    // offset is in tenths of a hertz, so 50000 is 5 kHz. At zoom 1 a bin lands on column 1000 * k
    // / bins: bin 700 of 4096 on 170.9, bin 5000 of 8192 on 610.4. With 8192 bins about eight
    // share a column, so these rows also show that a tone one bin wide is not lost when the line
    // is drawn.
    QTest::addColumn<int>("bins");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<qlonglong>("offset");
    QTest::addColumn<int>("k");
    QTest::newRow("4096 zoom 1 low") << 4096 << 1.0f << 0LL << 700;
    QTest::newRow("4096 zoom 1 high") << 4096 << 1.0f << 0LL << 3500;
    QTest::newRow("8192 zoom 1") << 8192 << 1.0f << 0LL << 5000;
    QTest::newRow("8192 zoom 1 edge") << 8192 << 1.0f << 0LL << 900;
    // Bin 2400 of 4096 lies at -240000 + 281250 = 41250 tenths. Zoomed four times about 50000 it
    // moves to 50000 - 4 * 8750 = 15000, which is column 531.25; without the zoom it would be at
    // 585.9. The row therefore fails if either the scale or the centre of the zoom is left out.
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
    // With both filters hidden, no marker or passband can colour a column that peakColumn() might
    // take for the line.
    p.setVisibleFilterA(false);
    p.setVisibleFilterB(false);
    show(p);
    p.setScaleZoomTarget(zoom);
    p.setOffsetZoomTarget(offset);
    // pixelOf() reads these two values to work out the expected column, so they must already be
    // the requested ones. If the panorama refused or was still approaching a target, expectation
    // and picture would move together and the row would test something other than its name.
    QCOMPARE(p.zoomScale().value, zoom);
    QCOMPARE(p.zoomPos().value, offset);
    std::vector<float> frame = toneFrame(bins, k);
    feed(p, frame);
    // The line must keep one point per bin; a frame shortened on the way would shift the tone or
    // merge it with its neighbours.
    QCOMPARE(p.lineLength(), bins);
    const QImage img = p.grabFramebuffer();
    keep(img, QStringLiteral("spectrum-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    const double S = double(p.span());
    // The first bin is at the left end of the span, -S / 2, and each bin is S / bins wide. The
    // picture's own width is used, as the column is looked up in that picture.
    const double expected = pixelOf(p, -S / 2 + double(k) * S / bins, img.width());
    // rulePos() is the lower edge of the rule, so the plotted spectrum ends one rule height above
    // it.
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
    // A width of -1 raises no bin: this is the frame with the tone switched off.
    std::vector<float> off = toneFrame(n, 0, -1);
    // Bin 3000 of 4096 is column 732. The tone covers 13 bins, about three columns, so x lies
    // inside it, and the comparison column 120 px to the left sees the floor of the same waterfall
    // row.
    const int x = int(std::lround(pixelOf(p, -double(p.span()) / 2 + double(k) * p.span() / n, viewW)));
    const int quiet = x - 120;
    const int D = int(p.rulePos().value);
    // Feed, paint, then tick: the returned picture shows the waterfall before this tick's
    // progress. The order matters further down, where the picture and the row counters are
    // compared.
    auto step = [&](std::vector<float>& frame) {
        feed(p, frame);
        QImage img = p.grabFramebuffer();
        p.tick();
        return img;
    };
    // Sums the differences of the three channels, so it works whatever colours the palette gives
    // to the two levels.
    auto differs = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 90;
    };
    // The tone reaches the newest row, on top of the strip.
    QImage img;
    // The loop ends on elapsed time and not on a count of frames, since the time a frame takes
    // with a software renderer varies widely between machines.
    QDeadlineTimer deadline(120000);
    bool seen = false;
    while (!seen && !deadline.hasExpired()) {
        img = step(on);
        // The second condition goes on feeding the tone until more than 40 rows are counted. The
        // band is then tall enough that its upper end can be followed once the tone is gone.
        seen = differs(img.pixel(x, D + 2), img.pixel(quiet, D + 2)) && p.wfRow() > 40;
    }
    QVERIFY2(seen, "the tone never reached the top row of the waterfall");
    // Switched off: the band's upper end leaves the top and moves down one
    // row height per row.
    auto bandTop = [&](const QImage& im) {
        // Goes down from the divider to the first row where the tone's column differs from the
        // quiet one. While the tone is on, that is the top row; afterwards it is the upper end of
        // the band that is moving away. No difference at all gives -1, which also fails the test
        // top > D + 8 and lets the loop go on.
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
        // Waiting until the band is more than 8 px below the divider makes sure that its end has
        // left the top before the measurement starts.
        if (top > D + 8)
            break;
    }
    QVERIFY2(top > D + 8, qPrintable(QString::number(top)));
    // top comes from a picture painted before the tick inside step(), while the two counters are
    // read after it. The second picture is painted after the last tick. The 3 px allowed below has
    // to take up that one tick besides rounding. For example, top 260 and 20 rows give 260 + 22 =
    // 282.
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
    // The number is passed to setBackgroundType() as it is and also selects the branch of the
    // switch that checks the result; the third row runs its default branch.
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
    // Alpha 0 makes the grid invisible, so the sampled pixels show the background and never a grid
    // line that happens to cross them.
    p.setColorGrid(QColor(255, 255, 255, 0));
    // All three backgrounds are configured in each row and only the type differs. A row therefore
    // also fails if the settings of another type show through.
    p.setBackgroundType(type);
    p.setBackgroundFillColor(QColor(0, 0, 200));
    p.setBackgroundGradientColor(QColor(255, 0, 0), QColor(0, 0, 255));
    // A square picture: blue outer quarters, red and green middle quarters.
    QImage pic(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        pic.fill(Qt::blue), (void)y;
    // Rows 25 to 49 are red and 50 to 74 green, so the colour found in the view tells which part
    // of the picture landed there and whether it is upside down.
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
    // The three samples share column 700, clear of the dB column and of the middle: row 14 is just
    // under the upper edge of the spectrum, S - 3 just above the rule, and row 400 in the
    // waterfall half. The gradient is judged by its two ends.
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
        // Counted back, view row 100 is picture row (100 + 250) / 10 = 35, in the red band, and
        // row 400 is picture row 65, in the green one. Row 260, tested below, is row 51, just past
        // the change of colour. The expected 102 is 255 * 0.4.
        const QRgb g = img.pixel(700, 400);
        QVERIFY2(std::abs(qRed(r) - 102) <= 8 && qGreen(r) < 10 && qBlue(r) < 10, qPrintable(QString::number(r, 16)));
        QVERIFY2(std::abs(qGreen(g) - 102) <= 8 && qRed(g) < 10 && qBlue(g) < 10, qPrintable(QString::number(g, 16)));
        QVERIFY(qBlue(img.pixel(700, 260)) < 10);
        // A frame of whole tiles: the waterfall (z -45) covers the picture
        // (z -50) below the divider; the spectrum area still shows it.
        std::vector<float> full(4096, -200.0f);
        // 4096 bins fill whole tiles, so the waterfall is drawn this time, in a colour without
        // green at this level. Finding no green at row 400 proves the drawing order, and the red
        // still at row 100 proves that the waterfall stays below the divider.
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
    // The drawn edges are these values plus the RIT and the shift of the mode: 300 + 1500 - 1200 =
    // 600 and 2700 + 1500 - 1200 = 3000. Leaving out either term moves the band by at least 25
    // columns, far more than the margins used below.
    p.setBandFilterAFreq(300, 2700);
    p.changedBandFilterAColor(QColor(0, 0, 255));
    p.changedFilterAColor(QColor(255, 0, 255)); // the marker, unlike the spectrum line
    // A fully opaque passband gives its plain blue in the picture, whatever lies beneath it, so
    // blue() can use fixed limits.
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
    // Both ends fall halfway between two columns, at 512.5 and 562.5. The loop therefore starts 2
    // px inside the edges, and the outside checks keep 3 px away.
    const int hi = columnOf(p, 3000);
    auto blue = [&](int x) {
        const QRgb c = img.pixel(x, 100);
        return qBlue(c) > 150 && qRed(c) < 100;
    };
    const int marker = columnOf(p, 1500);
    // The marker runs through the band at column 531 in its own colour, so the three columns on
    // either side of it are left out.
    for (int x = lo + 2; x <= hi - 2; ++x)
        if (std::abs(x - marker) > 3)
            QVERIFY2(blue(x), qPrintable(QString::number(x)));
    for (int x : {lo - 3, hi + 3, columnOf(p, 0) - 20})
        QVERIFY2(!blue(x), qPrintable(QString::number(x)));
    // The marker moved with the RIT: picking finds it at +1.5 kHz.
    QCOMPARE(hover(p, QPoint(columnOf(p, 1500), 100)), 4);
    // The spectrum line (z -13) covers the passband (z -14.3) it crosses.
    const int k = 2202;
    // Bin 2202 lies 1805 Hz above the centre, near column 538: inside the band and clear of the
    // marker, so the line has to be found on blue ground.
    std::vector<float> frame = toneFrame(4096, k);
    feed(p, frame);
    const QImage over = p.grabFramebuffer();
    const double S = double(p.span());
    const double expected = pixelOf(p, -S / 2 + k * S / 4096, viewW);
    const int got = peakColumn(over, p.scaleWidth() + 2, int(p.rulePos().value) - p.ruleHeight());
    QVERIFY2(std::fabs(got - expected) <= 1.0, qPrintable(QString::number(got)));
    QVERIFY(got > lo && got < hi);
}

void TestPanoramaScreen::gradientFill()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterA(false);
    p.setVisibleFilterB(false);
    p.setColorGrid(QColor(255, 255, 255, 0));
    p.setBackgroundFillColor(QColor(0, 0, 0));
    // Mode 1 is the one that fills the area below the spectrum line, running from the top colour
    // to the bottom colour.
    p.setSpectrMode(1);
    p.setOptSpectrColorTop(QColor(255, 0, 0));
    p.setOptSpectrColorBottom(QColor(0, 0, 255));
    show(p);
    // A wide tone at -70 dBm over -130: the fill reaches up to the tone.
    const int k = 3000;
    // The tone covers 121 bins, about 30 columns. Column x in its middle is filled from the tone
    // down, and x - 150 is well outside it.
    std::vector<float> frame = toneFrame(4096, k, 60);
    feed(p, frame);
    const QImage img = p.grabFramebuffer();
    keep(img, QStringLiteral("gradient"));
    const int S = int(p.rulePos().value) - p.ruleHeight();
    const int x = int(std::lround(pixelOf(p, -double(p.span()) / 2 + double(k) * p.span() / 4096, viewW)));
    // Level row of the tone: R (1 - y / S) - O = -70 with the default 80 dB over 140.
    const int toneRow = int(S * (1.0 - 70.0 / 80.0));
    const QRgb high = img.pixel(x, toneRow + 3);
    const QRgb low = img.pixel(x, S - 2);
    QVERIFY2(qRed(high) > 150 && qBlue(high) < 100, qPrintable(QString::number(high, 16)));
    QVERIFY2(qBlue(low) > 150 && qRed(low) < 100, qPrintable(QString::number(low, 16)));
    // Above the tone and beside it nothing is filled that high.
    const QRgb above = img.pixel(x, toneRow - 10);
    // Same height as the first sample but over the floor level. It must stay black, which shows
    // that each column is filled up to its own level and not up to a common one.
    const QRgb beside = img.pixel(x - 150, toneRow + 3);
    QVERIFY2(qRed(above) < 40 && qBlue(above) < 40, qPrintable(QString::number(above, 16)));
    QVERIFY2(qRed(beside) < 40 && qBlue(beside) < 40, qPrintable(QString::number(beside, 16)));
}

void TestPanoramaScreen::notchAndBands()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setVisibleFilterA(false);
    p.setVisibleFilterB(false);
    p.setColorGrid(QColor(255, 255, 255, 0));
    // The band bracket belongs to an option that is ticked on the options page, not set on the
    // panorama, so it is switched on there.
    ui(h)->chbRenderBands->setChecked(true);
    p.setCenterFreq(14074000);
    // The view reaches from 14.050 to 14.098 MHz, entirely inside this band. Both of its ends are
    // off screen, and a bracket drawn only when one end is visible would be missed.
    p.setBandList({{14000000, 14350000, QStringLiteral("20m")}});
    p.setEnableNotchFilters(true);
    p.setNotchFilterEnable(0, true);
    // Notch frequency and width are given in hertz here, while notches() holds tenths of a hertz.
    // 14079000 is 5 kHz above the centre, column 604.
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
    // Five rows are searched because the exact row of a thin line depends on rasterising. One cyan
    // pixel at column 700 is enough, as the bracket has to pass there.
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
    // Frequency and step are both in tenths of a hertz, so 140725000 is 14.0725 MHz and 25000 is
    // 2.5 kHz. The step decides the form: steps of 1 kHz and more print dotted megahertz and
    // kilohertz, and the 500 Hz step prints full hertz with commas.
    QTest::addColumn<qlonglong>("f");
    QTest::addColumn<uint>("step");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::newRow("2.5 kHz") << 140725000LL << 25000u << QStringLiteral("14.072.5") << QStringLiteral("C");
    QTest::newRow("5 kHz") << 140750000LL << 50000u << QStringLiteral("14.075") << QStringLiteral("C");
    QTest::newRow("1 kHz") << 140740000LL << 10000u << QStringLiteral("14.074") << QStringLiteral("C");
    QTest::newRow("500 Hz") << 140741000LL << 5000u << QStringLiteral("14,074,100") << QStringLiteral("C");
    // One form whatever the locale, in characters the label fonts have (not
    // de_DE's "." groups, fr_FR's narrow no-break space or ru_RU's space).
    for (const char* locale : {"de_DE", "fr_FR", "ru_RU", "tr_TR"}) {
        // addRow() builds the row's name from a format, so each locale gets its own name in the
        // output. Both forms are tried, the one with commas and the one with dots.
        QTest::addRow("500 Hz, %s", locale) << 140741000LL << 5000u << QStringLiteral("14,074,100")
                                            << QString::fromLatin1(locale);
        QTest::addRow("1 kHz, %s", locale) << 140740000LL << 10000u << QStringLiteral("14.074")
                                           << QString::fromLatin1(locale);
    }
}

void TestPanoramaScreen::labels()
{
    QFETCH(qlonglong, f);
    QFETCH(uint, step);
    QFETCH(QString, text);
    QFETCH(QString, locale);
    // A default-constructed QLocale is the current default, so this remembers it before the next
    // line replaces it.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    struct Restore
    {
        QLocale l;
        // A failing QCOMPARE leaves the function by a return. Restoring in a destructor covers
        // that way out too, so a failed row cannot leave its locale behind for the tests that
        // follow.
        ~Restore() { QLocale::setDefault(l); }
    } restore{before};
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
    // The first label is the grid line at or just below the centre, not the leftmost one. With a
    // step of 25000 the remainder of 140740000 is 15000, so the label would be that of 140725000,
    // "14.072.5".
    QCOMPARE(drawn.first(), Panorama::gridLabel(c - c % g, uint(g)));
}

void TestPanoramaScreen::dbmLabelsStep25()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    show(p);
    bool found = false;
    // Looks for the range by trying instead of naming one, so the test survives a change in how
    // the step follows from the range. The loop stops at the first hit, which leaves the panorama
    // on that range for the frame below.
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
        // The levels are counted in steps from -220: -220, -195, and on to -120, -95 and -70. A
        // level such as -100 leaves a remainder of 20 and fails, so labels placed on plain
        // multiples of 25 are caught.
        QVERIFY2((v + 220) % 25 == 0, qPrintable(l));
    }
    QVERIFY(labels.contains(QStringLiteral("-120")) || labels.contains(QStringLiteral("-95")));
}

// A level at or near the top of the level frame has its tick and grid line
// only where the dB column is (from 10 px down): none is drawn in the strip
// above it, where a tick stood as a grey stub under the tool rows.
void TestPanoramaScreen::dbmTicksInColumn_data()
{
    // The top of the scale is scale - offset: 80 - 140 = -60, 80 - 120 = -40 and 80 - 135 = -55.
    // The first two put a labelled level on the uppermost row, where a stray tick would show, and
    // the third is the ordinary case beside them.
    QTest::addColumn<float>("offset");
    QTest::addColumn<float>("scale");
    QTest::newRow("-60 at the very top (140, 80)") << 140.0f << 80.0f;
    QTest::newRow("-40 at the very top (120, 80)") << 120.0f << 80.0f;
    QTest::newRow("no level at the top (135, 80)") << 135.0f << 80.0f;
}

void TestPanoramaScreen::dbmTicksInColumn()
{
    QFETCH(float, offset);
    QFETCH(float, scale);
    PanoramaHost h;
    Panorama& p = h.pan();
    show(p);
    p.setDbmRangeNow(offset, scale);
    const QImage img = p.grabFramebuffer();
    const int sw = p.scaleWidth();
    for (int y = 0; y < 10; ++y) {
        // Column 1 of the same row serves as the reference, so the check needs no fixed colour.
        // The columns searched are those at the right end of the dB column, where the ticks are
        // drawn.
        const QRgb background = img.pixel(1, y);
        for (int x = sw - 10; x <= sw - 3; ++x)
            QVERIFY2(img.pixel(x, y) == background,
                     qPrintable(QStringLiteral("a tick at %1,%2 above the dB column").arg(x).arg(y)));
    }
}

// The band labels, channel A's label column, the grid labels, the zoom
// cursor and the dB column keep apart: a band's lower edge and a VFO at it
// lie right of the dB column, A's lines do not cover a band label, and no
// grid label lies under the cursor's triangle.
void TestPanoramaScreen::labelsApart_data()
{
    // Zero means not used: a row sets either a VFO or a centre, and the value that is not zero
    // decides which checks run. A new row should leave exactly one of them at zero.
    QTest::addColumn<double>("vfo");
    QTest::addColumn<double>("centre");
    QTest::newRow("VFO A at the 2M band's lower edge") << 144000000.0 << 0.0;
    QTest::newRow("VFO A below the lower limit") << 143990000.0 << 0.0;
    QTest::newRow("VFO A 1 kHz above the lower edge") << 144001000.0 << 0.0;
    QTest::newRow("centre on a grid line") << 0.0 << 145500000.0;
}

void TestPanoramaScreen::labelsApart()
{
    QFETCH(double, vfo);
    QFETCH(double, centre);
    PanoramaHost h;
    Panorama& p = h.pan();
    ui(h)->chbRenderBands->setChecked(true);
    // The limits coincide with the band, so the band's lower edge is also the lowest frequency
    // allowed. The row at 143.99 MHz asks for one below it.
    p.setLimits(144000000, 146000000);
    p.setBandList({{144000000, 146000000, QStringLiteral("2M")}});
    p.setCenterFreq(145000000);
    show(p);
    // The VFO is set after show(), as the view has to follow it from 145 MHz down to 144 MHz while
    // it is already on screen.
    if (vfo != 0.0)
        p.setVfoA(vfo, false);
    else
        p.setCenterFreq(centre);
    const QImage img = p.grabFramebuffer();
    keep(img, QStringLiteral("labels-apart-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    const int sw = p.scaleWidth();
    const QVector<QRect> bands = p.bandLabelRects();
    const QVector<QRect> grid = p.gridLabelRects();
    QVERIFY(!grid.isEmpty());
    auto where = [](const QRect& r) {
        return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    // Checked for both kinds of row. The dB column is painted over the left edge, so a label that
    // starts before sw would be partly hidden.
    for (const QRect& b : bands)
        QVERIFY2(b.left() >= sw, qPrintable(QStringLiteral("band label %1 under the dB column (%2 px)").arg(where(b)).arg(sw)));
    if (vfo == 0.0) {
        // The cursor's triangle sits at the zoom position, here the middle.
        QCOMPARE(p.zoomPos().value, std::int64_t(0));
        // Equal counts make sure that the loop below sees the place of each label, and not a
        // shorter list with one left out.
        QVERIFY2(grid.size() == p.gridLabels().size(), "one rectangle a grid label");
        for (const QRect& g : grid)
            QVERIFY2(!(g.left() <= viewW / 2 && viewW / 2 <= g.right()),
                     qPrintable(QStringLiteral("grid label %1 under the zoom cursor at %2").arg(where(g)).arg(viewW / 2)));
        return;
    }
    QVERIFY(bands.size() == 1);
    // Counted from the old centre of 145 MHz, the edge would be 1 MHz to the left, some 20800
    // columns outside the view. An edge right of the dB column therefore also proves that the view
    // moved with the VFO.
    const double edge = pixelOf(p, 144000000.0 * 10 - p.centerFreq() * 10, viewW);
    QVERIFY2(edge >= sw, qPrintable(QStringLiteral("band edge at %1 under the dB column (%2 px)").arg(edge).arg(sw)));
    const double xa = pixelOf(p, double(p.filterA().freq.value), viewW);
    QVERIFY2(xa >= sw, qPrintable(QStringLiteral("VFO A at %1 under the dB column (%2 px)").arg(xa).arg(sw)));
    const Panorama::LabelBlock& a = p.labelBlock(0);
    QVERIFY(labelLine(a, QStringLiteral("A: ")));
    for (const Panorama::LabelText& t : a.lines) {
        // t.y is the bottom of the text, so the rectangle is built upwards from it. Twelve rows is
        // a little less than the 18 that channelLabels() allows a line, which leaves the spacing
        // between lines out of the overlap test.
        const QRect r(t.x, t.y - 12, t.width, 12);
        QVERIFY2(r.left() >= sw, qPrintable(QStringLiteral("\"%1\" %2 under the dB column").arg(t.text, where(r))));
        for (const QRect& b : bands)
            QVERIFY2(!r.intersects(b), qPrintable(QStringLiteral("\"%1\" %2 over the band label %3").arg(t.text, where(r), where(b))));
        for (const QRect& g : grid)
            QVERIFY2(!r.intersects(g), qPrintable(QStringLiteral("\"%1\" %2 over the grid label %3").arg(t.text, where(r), where(g))));
    }
}

void TestPanoramaScreen::channelLabels_data()
{
    // The scene names the branch to run. The chain in channelLabels() has no final else, so a new
    // row needs its own branch there, or it passes without checking anything of its own.
    QTest::addColumn<QString>("scene");
    QTest::newRow("tenths of A, none of B, same frequency") << "tenths";
    QTest::newRow("RIT -1.5 Hz truncates") << "rit";
    QTest::newRow("B hidden: A right, no tag") << "bHidden";
    QTest::newRow("A 20 px from the right edge") << "rightEdge";
    QTest::newRow("no S-meter, full block") << "noSmeterFull";
    QTest::newRow("no S-meter, compact block") << "noSmeterCompact";
    QTest::newRow("mouse on A's marker") << "hover";
    QTest::newRow("drag of A's marker") << "drag";
    QTest::newRow("B edges in six digits") << "bEdges";
}

void TestPanoramaScreen::channelLabels()
{
    QFETCH(QString, scene);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setColorGrid(QColor(255, 255, 255, 0));
    p.setCenterFreq(14074000);
    // A is set as an offset from the centre and B as a frequency, but both end up at 14074000.5
    // Hz. They share one column, and the half hertz shows whether tenths are printed.
    p.setFilterAFreq(0.5);
    p.setVfoB(14074000.5);
    p.setBandFilterAFreq(300, 2700);
    p.setRaport(0, -73.0);
    p.setRaport(1, -93.0);
    if (scene == "bHidden")
        p.setVisibleFilterB(false);
    if (scene == "rit") {
        p.setRitEnable(0, true);
        // -1.5 separates the ways of rounding: cutting towards zero gives the expected -1, while
        // rounding down or away from zero would give -2.
        p.setRit(0, -1.5);
    }
    if (scene == "rightEdge")
        p.setFilterAFreq(double(p.span()) * 0.1 * (480.0 / 1000.0));
    if (scene.startsWith("noSmeter"))
        p.setSmeterAvalible(false);
    if (scene == "noSmeterCompact")
        p.setEnableFilterText(false);
    if (scene == "bEdges")
        p.setBandFilterAFreq(-2700, 150.5);
    show(p);
    QImage img = p.grabFramebuffer();
    const Panorama::LabelBlock& a = p.labelBlock(0);
    const Panorama::LabelBlock& b = p.labelBlock(1);
    const int xa = int(pixelOf(p, double(p.filterA().freq.value), viewW));
    // A's stored frequency is relative to the centre, as pixelOf() needs it. B's is not, and
    // adding ddsPos() brings it to the same base.
    const int xb = int(pixelOf(p, double(p.filterB().freq.value + p.ddsPos().value), viewW));
    const int lh = 18; // the rows of a small label line
    auto text = [](const Panorama::LabelBlock& blk) {
        QStringList l;
        for (const auto& t : blk.lines)
            l << t.text;
        return l.join(QLatin1Char('|'));
    };
    auto markerLines = [&]() {
        // Rest the pointer on A's marker (over the spectrum) and draw again.
        hover(p, QPoint(xa, 60));
        QCOMPARE(p.hoverObject(), 4);
        img = p.grabFramebuffer();
    };

    if (scene == "tenths") {
        keep(img, QStringLiteral("labels-both"));
        const auto* fa = labelLine(a, QStringLiteral("A: "));
        const auto* fb = labelLine(b, QStringLiteral("B: "));
        QVERIFY(fa && fb);
        QCOMPARE(fa->text, QStringLiteral("A: 14,074,000.5 Hz"));
        QCOMPARE(fb->text, QStringLiteral("B: 14,074,000.0 Hz"));
        // One frequency, room on both sides: A to the right, B to the left.
        QCOMPARE(xa, xb);
        // When the markers coincide, the two columns of text have to part. The blocks record their
        // side in left, and each keeps 5 px from its marker.
        QVERIFY(!a.left);
        QVERIFY(b.left);
        QCOMPARE(fa->x, xa + 5);
        QCOMPARE(fb->x + fb->width, xb - 5);
        QVERIFY2(drawnAt(img, *fa, lh), qPrintable(text(a)));
        QVERIFY2(drawnAt(img, *fb, lh), qPrintable(text(b)));
        // The tags sit on the same sides: A transmits, B receives.
        QVERIFY2(labelLine(a, QStringLiteral("TX")) && labelLine(b, QStringLiteral("RX")), qPrintable(text(a) + "/" + text(b)));
        QVERIFY(a.tag.left() == xa + 5 && b.tag.right() < xb);
        // Each channel's S-meter reading and its bar below it.
        QVERIFY(labelLine(a, p.smeterText(0)));
        QCOMPARE(a.smeterBar.x(), xa + 5);
        // A bar on the left starts 120 px before the marker: 115 px for a full bar plus the 5 px
        // gap. Its origin is its left end on both sides, so the bar grows to the right in either
        // case.
        QCOMPARE(b.smeterBar.x(), xb - 120);
        // The row of smeterBar is the green scale. The red reading runs 5 rows above it, where
        // smeter() measures it.
        const QRgb bar = img.pixel(a.smeterBar.x() + 30, a.smeterBar.y());
        QVERIFY2(qGreen(bar) > 180 && qRed(bar) < 80, qPrintable(QString::number(bar, 16)));
        // No edges while the mouse is elsewhere.
        QVERIFY(!labelLine(a, QStringLiteral("L: ")));
    } else if (scene == "rit") {
        const auto* r = labelLine(a, QStringLiteral("RIT: "));
        QVERIFY2(r, qPrintable(text(a)));
        QCOMPARE(r->text, QStringLiteral("RIT: -1 Hz"));
        QVERIFY(drawnAt(img, *r, lh));
        QVERIFY(!labelLine(a, QStringLiteral("XIT: ")));
        p.setRitEnable(0, false);
        // The label block is filled when a frame is painted, so the line can disappear only after
        // another grab.
        p.grabFramebuffer();
        QVERIFY2(!labelLine(p.labelBlock(0), QStringLiteral("RIT: ")), qPrintable(text(p.labelBlock(0))));
    } else if (scene == "bHidden") {
        QVERIFY(!a.left);
        QVERIFY(a.tag.isEmpty());
        QVERIFY2(!labelLine(a, QStringLiteral("RX")) && !labelLine(a, QStringLiteral("TX")), qPrintable(text(a)));
        QVERIFY(b.lines.isEmpty());
        const auto* fa = labelLine(a, QStringLiteral("A: "));
        QVERIFY(fa && fa->x == xa + 5 && drawnAt(img, *fa, lh));
    } else if (scene == "rightEdge") {
        keep(img, QStringLiteral("labels-right-edge"));
        QVERIFY(xa > viewW - 25 && xa < viewW - 15);
        QVERIFY(a.left);
        // Text on the left is aligned by its right end: each line ends 5 px before the marker,
        // however long it is. The RX tag is left out of this check.
        for (const auto& t : a.lines)
            if (t.text != QStringLiteral("RX"))
                QVERIFY2(t.x + t.width == xa - 5, qPrintable(t.text));
        QCOMPARE(a.smeterBar.x(), xa - 120);
        const auto* fa = labelLine(a, QStringLiteral("A: "));
        QVERIFY(drawnAt(img, *fa, lh));
        // Nothing of the column right of the marker.
        QCOMPARE(whiteInk(img, xa + 3, fa->y - lh, viewW - 1, fa->y), 0);
    } else if (scene == "noSmeterFull") {
        const auto* sm = labelLine(a, p.smeterText(0));
        QVERIFY2(sm && drawnAt(img, *sm, lh), qPrintable(text(a)));
        // (-1, -1) is the value for no bar.
        QCOMPARE(a.smeterBar, QPoint(-1, -1));
        markerLines();
        const auto& a2 = p.labelBlock(0);
        const auto* sm2 = labelLine(a2, p.smeterText(0));
        const auto* low = labelLine(a2, QStringLiteral("L: "));
        QVERIFY2(sm2 && low, qPrintable(text(a2)));
        // One and a half lines below the reading, no 30 px gap for a bar.
        const auto* fa = labelLine(a2, QStringLiteral("A: "));
        // The distance between the frequency line and the reading is one line advance, measured
        // here so that the test does not depend on the font. With an advance of 16 rows the edges
        // start 24 rows under the reading.
        const int adv = sm2->y - fa->y;
        QVERIFY(adv > 5);
        QCOMPARE(low->y, sm2->y + int(adv * 1.5));
    } else if (scene == "noSmeterCompact") {
        QVERIFY2(a.lines.isEmpty(), qPrintable(text(a)));
        QCOMPARE(a.smeterBar, QPoint(-1, -1));
        markerLines();
        const auto& a2 = p.labelBlock(0);
        // The whole block is compared and not single lines, so anything extra in the compact form,
        // such as a frequency or a reading, fails the check.
        QCOMPARE(text(a2), QStringLiteral("L: 300 Hz|H: 2,700 Hz"));
        QVERIFY(!labelLine(a2, QStringLiteral("A: ")));
    } else if (scene == "hover") {
        markerLines();
        keep(img, QStringLiteral("labels-hover"));
        const auto& a2 = p.labelBlock(0);
        const auto* low = labelLine(a2, QStringLiteral("L: "));
        const auto* high = labelLine(a2, QStringLiteral("H: "));
        const auto* off = labelLine(a2, QStringLiteral("O: "));
        QVERIFY2(low && high && off, qPrintable(text(a2)));
        QCOMPARE(low->text, QStringLiteral("L: 300 Hz"));
        QCOMPARE(high->text, QStringLiteral("H: 2,700 Hz"));
        QVERIFY(drawnAt(img, *low, lh) && drawnAt(img, *high, lh) && drawnAt(img, *off, lh));
        // Under the reading and its bar: 30 px and one and a half lines.
        const auto* sm = labelLine(a2, p.smeterText(0));
        const int adv = sm->y - labelLine(a2, QStringLiteral("A: "))->y;
        // With a bar, its 30 px come on top of the line and a half: an advance of 16 gives 30 + 24
        // = 54 rows under the reading, against 24 in the noSmeterFull scene.
        QCOMPARE(low->y, sm->y + 30 + int(adv * 1.5));
        QCOMPARE(high->y, low->y + adv);
        QCOMPARE(off->y, high->y + adv);
        QVERIFY(high->y > low->y && off->y > high->y);
        // The compact block shows the edges too, but no offset.
        p.setEnableFilterText(false);
        img = p.grabFramebuffer();
        const auto& a3 = p.labelBlock(0);
        QVERIFY2(labelLine(a3, QStringLiteral("L: ")) && labelLine(a3, QStringLiteral("H: ")), qPrintable(text(a3)));
        QVERIFY(!labelLine(a3, QStringLiteral("O: ")));
        QVERIFY(drawnAt(img, *labelLine(a3, QStringLiteral("H: ")), lh));
    } else if (scene == "drag") {
        markerLines();
        // The button goes down on the marker; the mouse moves 150 px away.
        press(p, QPoint(xa, 60), Qt::LeftButton);
        // The pointer is now far from the marker, so the edges can stay visible only because the
        // drag still belongs to it.
        move(p, QPoint(xa + 150, 60), Qt::LeftButton);
        img = p.grabFramebuffer();
        QVERIFY(p.dragging());
        QVERIFY2(labelLine(p.labelBlock(0), QStringLiteral("L: ")), qPrintable(text(p.labelBlock(0))));
        QVERIFY(labelLine(p.labelBlock(0), QStringLiteral("O: ")));
        release(p, QPoint(xa + 150, 60), Qt::LeftButton);
        // Released and moved on to the free spectrum: the edges go.
        hover(p, QPoint(150, 60));
        // hover() already painted once to find the free spectrum; this frame is drawn after that
        // pick, when the edges must be gone.
        p.grabFramebuffer();
        QVERIFY2(!labelLine(p.labelBlock(0), QStringLiteral("L: ")), qPrintable(text(p.labelBlock(0))));
    } else if (scene == "bEdges") {
        hover(p, QPoint(xb, 60));
        // A and B share the column; B's marker is found after A's here.
        p.setVisibleFilterA(false);
        hover(p, QPoint(xb, 60));
        QCOMPARE(p.hoverObject(), 8);
        img = p.grabFramebuffer();
        keep(img, QStringLiteral("labels-b-edges"));
        const auto& b2 = p.labelBlock(1);
        const auto* low = labelLine(b2, QStringLiteral("L: "));
        const auto* high = labelLine(b2, QStringLiteral("H: "));
        QVERIFY2(low && high, qPrintable(text(b2)));
        QCOMPARE(low->text, QStringLiteral("L: -2,700 Hz"));
        // The tenth is printed when there is one, and a whole number of hertz such as -2,700 has
        // none.
        QCOMPARE(high->text, QStringLiteral("H: 150.5 Hz"));
        QVERIFY(drawnAt(img, *high, lh));
        QVERIFY(labelLine(b2, QStringLiteral("O: ")));
    }
}

void TestPanoramaScreen::spots_data()
{
    // As in channelLabels_data(), the string chooses both the spots that are set up and the checks
    // that follow, so a new scene needs a branch in each place.
    QTest::addColumn<QString>("scene");
    QTest::newRow("two spots 50 Hz apart stack") << "stack";
    QTest::newRow("no room above the bottom edge") << "bottom";
    QTest::newRow("band edges are inclusive") << "edges";
    QTest::newRow("pointer near a spot over the spectrum") << "hover";
    QTest::newRow("pointer over a filter") << "filter";
    QTest::newRow("end of life is alpha 0.15") << "aged";
    QTest::newRow("pressed label") << "pressed";
    QTest::newRow("label wider than the view") << "narrow";
}

void TestPanoramaScreen::spots()
{
    QFETCH(QString, scene);
    // Clears what an earlier test may have left in the shared store, also one that stopped at a
    // failed check before its own clear().
    SpotServer::instance()->clear();
    PanoramaHost h;
    Panorama& p = h.pan();
    ui(h)->chbShowSpots->setChecked(true);
    p.setColorGrid(QColor(255, 255, 255, 0));
    p.setBackgroundFillColor(QColor(0, 0, 0));
    p.setCenterFreq(14074000);
    if (scene != "filter")
        p.setVisibleFilterA(false);
    p.setVisibleFilterB(false);
    const double c = 14074000.0;
    // Half the span in hertz: 480000 tenths times 0.05 is 24000.
    const double halfSpan = double(p.span()) * 0.05;
    int height = viewH;
    int width = viewW;
    if (scene == "stack") {
        addSpot(QStringLiteral("K1ABC"), c + 10000, QColor(255, 0, 0));
        addSpot(QStringLiteral("DL1XYZ"), c + 10050, QColor(0, 0, 255));
    } else if (scene == "bottom") {
        height = 120;
        // Twelve spots 30 Hz apart have labels wider than their distance, so each is pushed down
        // under the one before it. In a view 120 px high the room runs out before the thirteenth
        // spot, LAST, gets its turn.
        for (int i = 0; i < 12; ++i)
            addSpot(QStringLiteral("W%1AA").arg(i), c + 5000 + 30 * i, QColor(255, 0, 0));
        addSpot(QStringLiteral("LAST"), c + 5000 + 900, QColor(0, 0, 255));
    } else if (scene == "edges") {
        addSpot(QStringLiteral("LOW"), c - halfSpan, QColor(255, 0, 0));
        addSpot(QStringLiteral("HIGH"), c + halfSpan, QColor(255, 0, 0));
        // One hertz past the edge is the nearest whole frequency outside, so the scene tests the
        // comparison itself: the two edges count as inside and this one does not.
        addSpot(QStringLiteral("OUT"), c + halfSpan + 1, QColor(255, 0, 0));
    } else if (scene == "hover" || scene == "filter") {
        addSpot(QStringLiteral("K1ABC"), c + 1500, QColor(255, 0, 0));
        addSpot(QStringLiteral("DL1XYZ"), c - 9000, QColor(255, 0, 0));
    } else if (scene == "aged" || scene == "pressed") {
        addSpot(QStringLiteral("OLD1"), c - 10000, QColor(255, 255, 255));
        addSpot(QStringLiteral("NEW1"), c + 10000, QColor(255, 255, 255));
    } else if (scene == "narrow") {
        width = 90;
        addSpot(QStringLiteral("VP2E/DL1ABC/QRP/MM1"), c, QColor(255, 0, 0));
    }
    // The spots have to be in the store before this call, and the call comes before show(), so the
    // first frame already has their labels.
    p.onSpotServer();
    show(p, width, height);
    QImage img = p.grabFramebuffer();
    const auto& rects = p.spotRects();
    auto names = [&]() {
        QStringList l;
        for (const auto& r : p.spotRects())
            l << QString::fromStdString(r.callsign).trimmed();
        // The stored callsigns are padded with blanks, so they are trimmed before they are
        // compared with plain names.
        return l;
    };
    // Takes an absolute frequency, unlike columnOf(), and gives the spot's dot on row 31.
    auto dot = [&](double hz) { return QPoint(columnOf(p, hz - c), 31); };
    // Counts the pixels of one colour inside a label's rectangle. img is captured by reference, so
    // after a new grab the same lambda examines the new picture.
    auto inkOf = [&](const Panorama::SpotRect& r, const std::function<bool(QRgb)>& is) {
        int n = 0;
        for (int y = r.y1; y <= r.y2; ++y)
            for (int x = std::max(0, r.x1); x <= std::min(img.width() - 1, r.x2); ++x)
                n += is(img.pixel(x, y));
        return n;
    };
    auto red = [](QRgb v) { return qRed(v) > 150 && qGreen(v) < 80 && qBlue(v) < 80; };
    auto blue = [](QRgb v) { return qBlue(v) > 150 && qGreen(v) < 80 && qRed(v) < 80; };

    if (scene == "stack") {
        keep(img, QStringLiteral("spots-stacked"));
        QCOMPARE(names(), QStringList({QStringLiteral("K1ABC"), QStringLiteral("DL1XYZ")}));
        const int hgt = rects[0].y2 - rects[0].y1 + 1;
        QVERIFY(hgt > 5);
        QCOMPARE(rects[0].y1, hgt + 25);
        // y2 is the last row of a label, so this leaves two free rows between the labels. With a
        // height of 14 the first covers rows 39 to 52 and the second 55 to 68.
        QCOMPARE(rects[1].y1, rects[0].y1 + hgt + 2);
        QCOMPARE(rects[1].y2 - rects[1].y1 + 1, hgt);
        QCOMPARE(rects[0].frequency, 14084000ull);
        QCOMPARE(rects[1].frequency, 14084050ull);
        // Each label in its spot's colour, the first dot on row 31 with its
        // leader line down to its label (the second dot and leader lie under
        // the first, 0.1 px to the right).
        QVERIFY(inkOf(rects[0], red) > 5);
        QVERIFY(inkOf(rects[1], blue) > 5);
        QVERIFY(red(img.pixel(dot(c + 10000))));
        const int lx = columnOf(p, 10000);
        for (int y = 35; y < rects[0].y1 - 1; ++y)
            QVERIFY2(red(img.pixel(lx, y)) || red(img.pixel(lx - 1, y)), qPrintable(QString::number(y)));
        QVERIFY(!red(img.pixel(lx + 6, rects[0].y1 - 3)));
        // Picking finds the second label as name 101.
        QCOMPARE(hover(p, QPoint((rects[1].x1 + rects[1].x2) / 2, (rects[1].y1 + rects[1].y2) / 2)), 101);
    } else if (scene == "bottom") {
        keep(img, QStringLiteral("spots-bottom"));
        const QStringList n = names();
        // At least three labels fit and at least one of the thirteen does not. The exact number
        // depends on the height of the font, so it is not fixed here.
        QVERIFY2(n.size() >= 3 && n.size() < 13, qPrintable(n.join(' ')));
        QVERIFY(!n.contains(QStringLiteral("LAST")));
        for (const auto& r : rects)
            QVERIFY(r.y1 <= height);
        // Its dot is still drawn, but it cannot be picked.
        QVERIFY2(blue(img.pixel(dot(c + 5900))), qPrintable(QString::number(img.pixel(dot(c + 5900)), 16)));
        // All thirteen are still known to the panorama; it is the label, and with it the place to
        // pick, that LAST does without.
        QCOMPARE(int(p.currentSpots().size()), 13);
    } else if (scene == "edges") {
        keep(img, QStringLiteral("spots-edges"));
        QCOMPARE(names(), QStringList({QStringLiteral("LOW"), QStringLiteral("HIGH")}));
        QCOMPARE(rects[0].frequency, (unsigned long long)(c - halfSpan));
    } else if (scene == "hover" || scene == "filter") {
        const int x = columnOf(p, 1500);
        // Two columns beside the spot count as near, and four, tried below, do not. Row 60 lies
        // below the dot on row 31, so the highlight depends on the column and not on touching the
        // dot.
        const QPoint at(x + 2, 60);
        const int object = hover(p, at);
        img = p.grabFramebuffer();
        if (scene == "hover") {
            keep(img, QStringLiteral("spots-hover"));
            // The object is the free spectrum and not the spot: being near highlights a spot
            // without making it the picked object.
            QCOMPARE(object, 3);
            QCOMPARE(p.hoveredSpot().name, QStringLiteral("    K1ABC    "));
            QCOMPARE(p.hoveredSpot().frequency, c + 1500);
            QVERIFY2(yellow(img.pixel(x, 31)), qPrintable(QString::number(img.pixel(x, 31), 16)));
            QVERIFY(inkOf(p.spotRects()[0], yellow) > 5);
            QVERIFY(red(img.pixel(dot(c - 9000))));
            // 4 px away: no longer near.
            hover(p, QPoint(x + 4, 60));
            p.grabFramebuffer();
            QVERIFY(p.hoveredSpot().name.isEmpty());
            QCOMPARE(p.hoveredSpot().frequency, 0.0);
        } else {
            // The pointer is over filter A's passband: no highlighting.
            QCOMPARE(object, 5);
            QVERIFY(p.hoveredSpot().name.isEmpty());
            QVERIFY(!yellow(img.pixel(x, 31)));
            QVERIFY(red(img.pixel(x, 31)));
        }
    } else if (scene == "aged") {
        // Two columns right of the leader line, which blends over the dot.
        const QPoint at = dot(c - 10000) + QPoint(2, 0);
        const QRgb fresh = img.pixel(at);
        QVERIFY(near(fresh, qRgb(255, 255, 255), 10));
        // 600 calls bring the spot to the end of its life, which the next check confirms as a
        // progress of exactly 1.
        for (int i = 0; i < 600; ++i)
            p.ageSpots();
        QCOMPARE(p.currentSpots().front().lifeProgress(), 1.0f);
        img = p.grabFramebuffer();
        keep(img, QStringLiteral("spots-aged"));
        // White at alpha 0.15 over what lies beside the dot.
        const QRgb old = img.pixel(at);
        const QRgb beside = img.pixel(at - QPoint(12, 0));
        // Ordinary blending: 0.15 of white plus 0.85 of the background. Over black this is 38.25,
        // so 38. The background is sampled 12 px to the left in the same picture, clear of the
        // dot.
        const int expected = int(std::lround(0.15 * 255 + 0.85 * qRed(beside)));
        QVERIFY2(near(old, qRgb(expected, expected, expected), 8),
                 qPrintable(QString::number(old, 16) + " over " + QString::number(beside, 16)));
        // Reaching the end of life dims the spots but does not remove them; both still have a
        // label that can be picked.
        QCOMPARE(int(p.spotRects().size()), 2);
    } else if (scene == "narrow") {
        keep(img, QStringLiteral("spots-narrow"));
        // The longest callsign a spot takes, in a view narrower than its
        // label: the label is cut to the view's width.
        QCOMPARE(int(rects.size()), 1);
        QVERIFY2(rects[0].x2 - rects[0].x1 + 1 <= width,
                 qPrintable(QStringLiteral("%1 .. %2").arg(rects[0].x1).arg(rects[0].x2)));
        QVERIFY(inkOf(rects[0], red) > 5);
    } else if (scene == "pressed") {
        // Press on NEW1's label off its column: only the pressed callsign is yellow.
        const auto r = rects[1];
        QCOMPARE(QString::fromStdString(r.callsign).trimmed(), QStringLiteral("NEW1"));
        const QPoint on(r.x1 + 1, (r.y1 + r.y2) / 2);
        QCOMPARE(hover(p, on), 101);
        // The spy has to be connected before the press, as the signal is expected from the press
        // and is counted before the button is released.
        QSignalSpy clicked(&TciManager::instance().trxState(), &Kestrova::TciTrxState::clickedOnSpot);
        press(p, on, Qt::LeftButton);
        img = p.grabFramebuffer();
        keep(img, QStringLiteral("spots-pressed"));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("  NEW1  "));
        QCOMPARE(clicked.at(0).at(1).toULongLong(), 14084000ull);
        // 100000 tenths are 10 kHz, the distance from the centre to NEW1. The press tunes filter A
        // to the spot although the filter is hidden in this scene.
        QCOMPARE(p.filterA().freq.value, 100000LL);
        QVERIFY(yellow(img.pixel(dot(c + 10000))));
        QVERIFY(inkOf(p.spotRects()[1], yellow) > 5);
        // OLD1 keeps its white, so the highlight follows the pressed callsign and does not spread
        // to other spots.
        QVERIFY(near(img.pixel(dot(c - 10000)), qRgb(255, 255, 255), 10));
        release(p, on, Qt::LeftButton);
    }
    SpotServer::instance()->clear();
}

void TestPanoramaScreen::smeter_data()
{
    QTest::addColumn<double>("vfo");
    QTest::addColumn<double>("dBm");
    QTest::addColumn<int>("px");
    // S9 is -73 dBm on HF and -93 dBm at VHF, and both must give the same 59 px, so the band has
    // to enter the calculation. S0 is nine steps of 6 dB lower, -73 - 54 = -127; anything weaker
    // stays at 0, and very strong signals stop at 115 px.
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
    // Checks the calculation alone before the drawing, so a failure tells which of the two is
    // wrong.
    QCOMPARE(p.smeterBarLength(dBm), px);
    // The drawn bar: a red line 4 px thick, 5 rows over the scale, from the
    // bar's origin over px columns.
    p.setVisibleFilterB(false);
    p.setColorGrid(QColor(255, 255, 255, 0));
    p.setRaport(0, dBm);
    show(p);
    const QImage img = p.grabFramebuffer();
    const QPoint o = p.labelBlock(0).smeterBar;
    QVERIFY(o.x() > 0);
    auto red = [&](int x) {
        const QRgb c = img.pixel(x, o.y() - 5);
        return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80;
    };
    int length = 0;
    // Counts red columns from the bar's origin. The limit of 200 is beyond the longest bar of 115
    // px, so an overlong bar is measured as too long while the loop still ends. With 0 px
    // expected, at most one red column is allowed.
    while (length < 200 && red(o.x() + length))
        ++length;
    QVERIFY2(std::abs(length - px) <= 1, qPrintable(QString::number(length)));
}

void TestPanoramaScreen::picking_data()
{
    // Each row names a place and the object number expected there. Where several objects overlap,
    // the row fixes which one wins: a notch or a spot over the passband, the marker over an edge
    // at the same spot, and among two passbands that of the channel the mouse tunes.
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
    QTest::newRow("spot label inside the passband") << "spot" << 100;
    QTest::newRow("marker on the low edge") << "edgeAtMarker" << 4;
    QTest::newRow("passband pressed: its edge before the marker") << "pressedEdge" << 6;
    QTest::newRow("A's tag") << "tagA" << 15;
    QTest::newRow("B's tag") << "tagB" << 16;
    QTest::newRow("B tunes: overlapping passbands") << "bFirst" << 9;
    QTest::newRow("A tunes: overlapping passbands") << "aFirst" << 5;
    QTest::newRow("B transmits: nothing of A") << "bTransmits" << 3;
    QTest::newRow("left after the passband: nothing under the pointer") << "left" << 0;
}

void TestPanoramaScreen::picking()
{
    QFETCH(QString, where);
    QFETCH(int, name);
    PanoramaHost h;
    Panorama& p = h.pan();
    // Filter B is shown only for the rows about it, so in the others neither its marker nor its
    // passband can be picked.
    const bool withB = where.startsWith("tag") || where.endsWith("First") || where == "bTransmits";
    p.setVisibleFilterB(withB);
    p.setCenterFreq(14074000);
    // For the rows ending in First, B gets A's frequency so that the passbands overlap. Otherwise
    // it stands 16 kHz up, near column 833, away from A but still inside the view.
    p.setVfoB(where.endsWith("First") ? 14074000 : 14090000);
    // With a low edge of 0 Hz, edge and marker fall on the same column, which the two edge rows
    // need.
    p.setBandFilterAFreq(where == "edgeAtMarker" || where == "pressedEdge" ? 0 : 300, 2700);
    if (where == "spot") {
        SpotServer::instance()->clear();
        ui(h)->chbShowSpots->setChecked(true);
        addSpot(QStringLiteral("K1ABC"), 14075500, QColor(Qt::red));
        p.onSpotServer();
    }
    if (where == "bTransmits") {
        // With B transmitting, the point at +1500 Hz, which is inside A's passband in other rows,
        // must give the free spectrum.
        p.setTxFilter(1);
        p.setTxEnable(true);
    }
    p.setEnableNotchFilters(true);
    // Notch 2 is on and lies at +1000 Hz; notch 1 is off at +1800 Hz. Both are inside A's
    // passband, so the only reason for the second to be passed over is that it is disabled.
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
    else if (where == "spot") {
        QCOMPARE(int(p.spotRects().size()), 1);
        const auto& r = p.spotRects()[0];
        at = QPoint((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
        QVERIFY(at.y() > 20 && at.y() < S);
        // The position is known and the store is emptied for later tests already here. The row
        // still expects name 100 afterwards, from the spots the panorama took over in
        // onSpotServer().
        SpotServer::instance()->clear();
    } else if (where == "edgeAtMarker")
        at = QPoint(columnOf(p, 0), S / 2);
    else if (where == "pressedEdge") {
        // The pointer rests on the passband, then moves onto the marker
        // (which is the low edge) before the next frame.
        QCOMPARE(hover(p, QPoint(columnOf(p, 1500), S / 2)), 5);
        at = QPoint(columnOf(p, 0), S / 2);
        move(p, at);
        QCOMPARE(p.pressObject(), 5);
        p.grabFramebuffer();
        QCOMPARE(p.hoverObject(), name);
        return;
    } else if (where == "tagA" || where == "tagB") {
        const QRect r = p.labelBlock(where == "tagA" ? 0 : 1).tag;
        QVERIFY(!r.isEmpty());
        at = r.center();
    } else if (where == "bFirst" || where == "aFirst") {
        if (where == "bFirst") {
            // A middle click on the free spectrum hands the mouse tuning to B.
            const QPoint free(150, S / 2);
            QCOMPARE(hover(p, free), 3);
            press(p, free, Qt::MiddleButton);
            release(p, free, Qt::MiddleButton);
            QVERIFY(!p.clickTunesA());
        }
        at = QPoint(columnOf(p, 1500), S / 2);
    } else if (where == "bTransmits")
        at = QPoint(columnOf(p, 1500), S / 2);
    else if (where == "left") {
        // The last position inside the view is still on the passband; the
        // frames after the pointer left find nothing there.
        QCOMPARE(hover(p, QPoint(columnOf(p, 1500), S / 2)), 5);
        // A leave event carries no position, so the last one known is still on the passband. The
        // frames after it must not pick with that old position.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&p, &leave);
        p.grabFramebuffer();
        p.grabFramebuffer();
        QCOMPARE(p.hoverObject(), name);
        return;
    }
    QCOMPARE(hover(p, at), name);
}

void TestPanoramaScreen::mouse_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("click tunes to the step") << "click";
    QTest::newRow("click outside the RIT range flashes") << "ritFlash";
    QTest::newRow("right drag moves the centre") << "centreDrag";
    QTest::newRow("right drag pressed as the pointer arrives") << "pressOnArrival";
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
    // The passband lies below the carrier here, which leaves the spectrum just above the centre
    // free for the clicks.
    p.setBandFilterAFreq(-2700, -300);
    show(p);
    // Sends the pending frequencies and then empties the records, so what the checks find on the
    // bus comes from the gesture and not from the setup.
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
        // The column is 504, which stands for (504 - 480) * 50 = 1200 Hz. Less half a step this is
        // 700, and the nearest multiple of 1 kHz is the expected 1000.
        const QPoint at(int(std::floor(pixelOf(p, 12345, 960))), y);
        QCOMPARE(hover(p, at), 3);
        press(p, at, Qt::LeftButton);
        release(p, at, Qt::LeftButton);
        QCOMPARE(p.filterAFreqCurrent(), 1000.0);
        // Moves the filter away first. The second click expects the same 1000 Hz as the first, so
        // without this a click that did nothing would pass.
        p.setFilterAFreq(-3000);
        const QPoint two(int(std::lround(pixelOf(p, 20000, 960))), y);
        QCOMPARE(hover(p, two), 3);
        press(p, two, Qt::LeftButton);
        release(p, two, Qt::LeftButton);
        // Exactly +2000 Hz: 2000 - 500 rounds down to +1000 Hz.
        QCOMPARE(p.filterAFreqCurrent(), 1000.0);
    } else if (gesture == "ritFlash") {
        // The wider rate brings 60 kHz into the view. With the RIT on, a click sets the RIT; this
        // one is out of its range, so neither the RIT nor the frequency may change and the flash
        // is the only effect.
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
        // The pause before the release makes it a slow one, so no fling carries the centre on past
        // the position that the drag gave it. The noFling gesture checks the velocity itself.
        QTest::qWait(350);
        release(p, from + QPoint(100, 0), Qt::RightButton);
        // 100 px of 1000 over 48 kHz: 4.8 kHz, rounded to the 1 kHz step; the
        // spectrum follows the pointer.
        QCOMPARE(p.centerFreq(), 14074000.0 - 5000.0);
        // The drag changes the centre in the panorama; updateFreq() is called to pass it on, so
        // the recorded command is looked for after it.
        p.updateFreq();
        QVERIFY2(h.bus.contains(QStringLiteral("20 0 14069000")), qPrintable(h.bus.join('|')));
    } else if (gesture == "pressOnArrival") {
        // The last frame picked nothing under the pointer (the top strip);
        // the pointer comes onto the waterfall and presses before a frame.
        QCOMPARE(hover(p, QPoint(800, 3)), 0);
        const QPoint from(800, D + 100);
        move(p, from);
        press(p, from, Qt::RightButton);
        QVERIFY(p.dragging());
        move(p, from + QPoint(100, 0), Qt::RightButton);
        QTest::qWait(350);
        release(p, from + QPoint(100, 0), Qt::RightButton);
        QCOMPARE(p.centerFreq(), 14074000.0 - 5000.0);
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
        // The drag covered 200 px, so the velocity of 0 comes from the 320 ms of rest before the
        // release and not from a short movement.
        QCOMPARE(p.ddsVelocity(), 0);
    } else if (gesture == "notchNarrow" || gesture == "notchWide") {
        p.setEnableNotchFilters(true);
        p.setNotchFilterEnable(0, true);
        p.setNotchFilterFrequency(0, 14079000);
        p.setNotchFilterWidth(0, 1000);
        p.grabFramebuffer();
        // The notch is 1 kHz wide about +5000 Hz, so +5500 Hz is its upper edge, name 31.
        const QPoint edge(columnOf(p, 5500), y);
        QCOMPARE(hover(p, edge), 31);
        press(p, edge, Qt::LeftButton);
        // 1 kHz wide: 10 px in narrows it by 960 Hz (both edges follow), 300 px out widens it past 5 kHz.
        move(p, edge + QPoint(gesture == "notchNarrow" ? -10 : 300, 0), Qt::LeftButton);
        release(p, edge, Qt::LeftButton);
        // The widths are in tenths of a hertz. Narrowing gives 1000 - 960 = 40 Hz, raised to the
        // minimum of 50 Hz; widening gives 1000 + 2 * 300 * 48 = 29800 Hz, held at 5 kHz.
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
        // Both requests start from 14079000: one step up gives ...001, and the step down gives
        // ...8999, not ...9000. The wheel only asks for a change and leaves the panorama's own
        // notch as it was, which the next check confirms.
        QCOMPARE(h.own, (QStringList{QStringLiteral("notch 0 1 14079001 1000"),
                                     QStringLiteral("notch 0 1 14078999 1000")}));
        QCOMPARE(p.notches()[0].freq, 140790000);
    } else if (gesture == "ruleZoom") {
        const QPoint at(800, S + p.ruleHeight() / 2);
        QCOMPARE(hover(p, at), 1);
        // The expected zoom is relative to the starting value: 30 px to the right add 1.0.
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
        // Five pixels down widen the range by 1 dB, so the right button on the scale works at a
        // fixed rate, while the left one below depends on the height of the plot.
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
    // The press alone starts the drag; the pointer does not have to move first. As it never moves,
    // the release must not tune anything either.
    press(p, at, Qt::LeftButton);
    QVERIFY(p.dragging());
    // Four changes from two sides while the button is down: the centre and A's offset from the
    // shared state, then the centre and B from the window's own setters.
    s.setDdsFreq(0, 10100000);
    s.setIfFreq(0, 0, 900);
    p.setCenterFreq(3500000);
    p.setVfoB(3600000);
    QCOMPARE(p.centerFreq(), 7000000.0);
    const double a = p.filterAFreqCurrent();
    // B holds 15000000 tenths, 1.5 MHz, the value it had before; the 3.6 MHz asked for would read
    // 36000000.
    QCOMPARE(p.filterB().freq.value, std::int64_t(15000000));
    release(p, at, Qt::LeftButton);
    QVERIFY(!p.dragging());
    // Changes that were ignored are not made up for at the release: A's offset stays as it was
    // during the drag. The next one from the shared state is followed again.
    QCOMPARE(p.filterAFreqCurrent(), a);
    s.setDdsFreq(0, 10200000);
    QCOMPARE(p.centerFreq(), 10200000.0);
}

// Where the divider between spectrum and waterfall sits once the view is laid
// out at a given height: a stored one as stored, a first start's (nothing
// stored, or a value out of range) on the real height, never below the view.
void TestPanoramaScreen::firstStartDivider_data()
{
    // expected is where the divider is shown and written is what goes back into the settings. They
    // differ in one row: a stored 600 in a view 335 px high is shown at 335 but saved as 600, so a
    // small window does not destroy the stored place.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("dragRule");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("written");
    QTest::newRow("first start, 335 px: the middle") << QVariant() << 335 << false << 167 << 167;
    QTest::newRow("first start, 500 px: the middle") << QVariant() << 500 << false << 250 << 250;
    QTest::newRow("first start, 700 px: 400 rows of spectrum") << QVariant() << 700 << false << 400 << 400;
    QTest::newRow("first start, 1000 px: the middle") << QVariant() << 1000 << false << 500 << 500;
    QTest::newRow("out of range as a first start") << QVariant(2049) << 335 << false << 167 << 167;
    QTest::newRow("stored 300 stays") << QVariant(300) << 335 << false << 300 << 300;
    QTest::newRow("stored 600, shown at the bottom") << QVariant(600) << 335 << false << 335 << 600;
    QTest::newRow("first start, the rule dragged 20 px down, then 600 px")
        << QVariant() << 335 << true << 187 << 187;
}

void TestPanoramaScreen::firstStartDivider()
{
    QFETCH(QVariant, stored);
    QFETCH(int, height);
    QFETCH(bool, dragRule);
    QFETCH(int, expected);
    QFETCH(int, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("divider.ini"));
    if (stored.isValid()) {
        // The object's scope ends with the branch, and its destructor writes the file, so the
        // separate QSettings below reads a finished one.
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("Receiver0/Panorama/m_rulePos"), stored);
    }
    PanoramaHost h;
    Panorama& p = h.pan();
    {
        QSettings s(path, QSettings::IniFormat);
        // The panorama's keys are relative to the current group: read inside Receiver0 they match
        // the full key stored above. The writing at the end uses no group, so the key looked up
        // there lacks that part.
        s.beginGroup(QStringLiteral("Receiver0"));
        p.readSettings(&s);
        s.endGroup();
    }
    // The settings were read before the widget had its real height. The first layout at this
    // height has to place a divider that was not stored.
    show(p, viewW, height);
    QCOMPARE(p.height(), height);
    if (dragRule) {
        const int D = int(p.rulePos().value);
        // The rule occupies the rows directly above the divider, so half its height up is its
        // middle.
        const QPoint at(600, D - p.ruleHeight() / 2);
        QCOMPARE(hover(p, at), 1);
        press(p, at, Qt::LeftButton);
        move(p, at + QPoint(0, 20), Qt::LeftButton);
        release(p, at + QPoint(0, 20), Qt::LeftButton);
        // A divider the user placed stays where it was put.
        p.resize(viewW, 600);
        p.grabFramebuffer();
        QCOMPARE(p.height(), 600);
    }
    QCOMPARE(int(p.rulePos().value), expected);
    // The divider the next start reads back.
    QSettings out(dir.filePath(QStringLiteral("written.ini")), QSettings::IniFormat);
    p.writeSettings(&out);
    QCOMPARE(out.value(QStringLiteral("Panorama/m_rulePos")).toLongLong(), qint64(written));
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
    // Bin 2048 of 4096 is exactly the centre, column 500, which is where the pointer goes.
    std::vector<float> frame = toneFrame(4096, 2048);
    feed(p, frame);
    const int S = int(p.rulePos().value) - p.ruleHeight();
    // Row S / 6 reads R (1 - y / S) - 140 dBm: a range that puts -73.4 dBm there.
    const int y = S / 6;
    // S / 6 is cut to a whole row, so the range is worked out from the row actually used: the
    // level there is 66.6 - 140 = -73.4 whatever the remainder. With S divisible by 6 the range is
    // 79.92 dB.
    p.setScaleDbmTarget(float(66.6 / (1.0 - double(y) / S)));
    QCOMPARE(hover(p, QPoint(viewW / 2, y)), 3);
    keep(p.grabFramebuffer(), QStringLiteral("readout"));
    QCOMPARE(p.cursorFrequencyText(), QStringLiteral("VFO: 14 074 000 Hz"));
    QCOMPARE(p.cursorLevelText(), QStringLiteral("-73.4 dBm"));
    // Over the waterfall the readout has no level line.
    hover(p, QPoint(viewW / 2, int(p.rulePos().value) + 50));
    p.grabFramebuffer();
    // The empty string also shows that the level from the spectrum is not left standing when the
    // pointer moves down.
    QVERIFY(p.cursorLevelText().isEmpty());
    QCOMPARE(p.cursorFrequencyText(), QStringLiteral("VFO: 14 074 000 Hz"));
}

void TestPanoramaScreen::pointerShapes_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("shape");
    // The expected values are Qt's own cursor shapes. BitmapCursor is what Qt reports for a cursor
    // made from a picture, so that row checks the kind and not the image.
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
    // hover() painted the frame that finds the object; one more is painted before the shape is
    // read, so it belongs to that object.
    p.grabFramebuffer();
    QCOMPARE(p.appliedCursorShape(), shape);
}

void TestPanoramaScreen::noSelectionPass()
{
    // Mesa's software rasteriser keeps memory for every selection pass
    // (glRenderMode(GL_SELECT)); with one in each frame under a resting
    // pointer a shown program grew by tens of megabytes a minute. Entering,
    // hovering for many frames and pressing find their objects without one:
    // the context never gets a selection buffer.
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setCenterFreq(14074000);
    p.setBandFilterAFreq(300, 2700);
    show(p);
    const int S = int(p.rulePos().value) - p.ruleHeight();
    const QPoint passband(columnOf(p, 1500), S / 2);
    QCOMPARE(hover(p, passband), 5);
    // The pointer rests without further events, so these frames show that repainting alone does
    // not need a selection pass.
    for (int i = 0; i < 20; ++i)
        p.grabFramebuffer();
    press(p, passband, Qt::LeftButton);
    release(p, passband, Qt::LeftButton);
    QCOMPARE(p.hoverObject(), 5);
    // Comes last on purpose: it examines the context after hovering, resting and pressing have all
    // taken place.
    verifyNoSelectionPass(p);
}

void TestPanoramaScreen::teardown()
{
    // The count belongs to the class and covers all panoramas, so it is taken before the first one
    // exists and compared with that and not with zero.
    const int before = Panorama::liveTextures();
    int during = 0;
    for (int i = 0; i < 50; ++i) {
        // The host lives inside the loop body, so each round destroys the panorama completely.
        // Over fifty rounds even a single texture left behind per round adds up to a clear
        // difference.
        PanoramaHost h;
        Panorama& p = h.pan();
        p.resize(300, 200);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QImage pic(64, 64, QImage::Format_RGB32);
        pic.fill(Qt::red);
        p.setBackgroundImage(pic); // replaces the texture made at start-up
        p.grabFramebuffer();
        // A second picture while the first is in use: the replaced texture has to be released as
        // well, or the final count would be too high.
        p.setBackgroundImage(pic);
        p.grabFramebuffer();
        during = std::max(during, Panorama::liveTextures());
    }
    // 32 waterfall tiles, two pictures and the glyphs were alive while shown.
    QVERIFY(during > before + 34);
    QCOMPARE(Panorama::liveTextures(), before);
}

// Creates the application object and runs the test slots. The class is declared in a .cpp file, so
// the generated meta-object code has to be included after it by the line that follows.
QTEST_MAIN(TestPanoramaScreen)
#include "tst_panorama_screen.moc"
