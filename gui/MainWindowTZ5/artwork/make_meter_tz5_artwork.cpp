// Draws the TZ5 needle meter's pictures into a folder (by default
// resources/meterTZ5 of the source tree): the dial and its red warning form,
// nine SWR and nine microphone bars, the receive, peak and RMS needles, the
// squelch marker and the record and playback icons. The dial's marks are
// placed with the meter's own curves (SmeterTZ5Curves.h) around the pivot
// the meter turns its needles about, in the rectangles the meter composes
// each picture into, so every mark sits where the needle points.
//     cmake --build build --target make_meter_tz5_artwork
//     build/gui/make_meter_tz5_artwork resources/meterTZ5
#include "SmeterTZ5Curves.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

using namespace SmeterTZ5Curves;

constexpr double pi = 3.141592653589793;

// The pivot in the 492 x 210 canvas, and so in a picture placed at (x, y).
QPointF pivotIn(int x, int y) { return QPointF(pivotX(canvasWidth) - x, pivotY(canvasHeight) - y); }

QPointF polar(const QPointF& pivot, double radius, double degrees)
{
    const double a = degrees * pi / 180.0;
    return QPointF(pivot.x() + radius * std::sin(a), pivot.y() - radius * std::cos(a));
}

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void arc(QPainter& p, const QPointF& pivot, double radius, double from, double to, const QColor& color, double width)
{
    QPen pen(color);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF box(pivot.x() - radius, pivot.y() - radius, 2 * radius, 2 * radius);
    // Qt counts arcs from 3 o'clock, counter-clockwise, in 1/16 degree.
    p.drawArc(box, int(std::lround((90.0 - from) * 16)), int(std::lround(-(to - from) * 16)));
}

void tick(QPainter& p, const QPointF& pivot, double angle, double r1, double r2, const QColor& color, double width)
{
    QPen pen(color);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(polar(pivot, r1, angle), polar(pivot, r2, angle));
}

void label(QPainter& p, const QPointF& pivot, double radius, double angle, const QString& text, const QColor& color,
           int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    const QPointF at = polar(pivot, radius, angle);
    p.drawText(QRectF(at.x() - 24, at.y() - 9, 48, 18), Qt::AlignCenter, text);
}

// The SWR and microphone bars: overlay k lights the arc up to barAngle(k).
constexpr double barFrom = -30.0;
double barAngle(int k) { return -26.0 + 6.5 * k; }

constexpr double sRadius = 262.0;
constexpr double powerRadius = 222.0;
constexpr double swrRadius = 184.0;
constexpr double micRadius = 156.0;

const QColor white(235, 235, 235);
const QColor red(235, 40, 30);
const QColor grey(120, 120, 120);

// The scale marks of the S-meter: S1 .. S9 every 6 dB from -121 dBm, then
// +20, +40 and +60 dB over S9.
struct Mark
{
    double value;
    const char* text;
};
const Mark sMarks[] = {{-121, "1"}, {-109, "3"}, {-97, "5"}, {-85, "7"}, {-73, "9"},
                       {-53, "+20"}, {-33, "+40"}, {-13, "+60"}};
const Mark powerMarks[] = {{0, "0"}, {5, "5"}, {10, "10"}, {20, "20"}, {50, "50"}, {100, "100"}, {200, "200"}};
const char* const swrTexts[9] = {"1", "1.5", "2", "2.5", "3", "", "4", "5", "10"};
const char* const micTexts[9] = {"-30", "", "-20", "", "-10", "", "0", "", "+10"};

double sAngle(double dBm) { return limitAngle(angleFromSmeter(dBm)); }

void drawDial(QPainter& p, const QPointF& pv, const QColor& main, const QColor& over)
{
    // S-meter: white up to S9, red above it.
    arc(p, pv, sRadius, sAngle(-127), sAngle(-73), main, 3);
    arc(p, pv, sRadius, sAngle(-73), sAngle(-13), over, 5);
    for (double d = -121; d <= -73; d += 6)
        tick(p, pv, sAngle(d), sRadius, sRadius + 10, d <= -73 ? main : over, 2);
    for (double d = -63; d <= -13; d += 10)
        tick(p, pv, sAngle(d), sRadius, sRadius + 8, over, 2);
    for (const Mark& m : sMarks) {
        const bool high = m.value > -73;
        tick(p, pv, sAngle(m.value), sRadius, sRadius + 16, high ? over : main, 3);
        label(p, pv, sRadius + 28, sAngle(m.value), QString::fromLatin1(m.text), high ? over : main, 16);
    }
    label(p, pv, sRadius + 20, -48.0, QStringLiteral("S"), main, 18);

    // Output power in W.
    arc(p, pv, powerRadius, angleFromPower(0.0f), angleFromPower(200.0f), main, 2);
    for (const Mark& m : powerMarks) {
        const double a = angleFromPower(float(m.value));
        tick(p, pv, a, powerRadius, powerRadius + 10, main, 2);
        label(p, pv, powerRadius + 20, a, QString::fromLatin1(m.text), main, 13);
    }
    for (double w : {1.0, 2.0, 3.0, 4.0, 15.0, 30.0, 40.0, 75.0, 150.0})
        tick(p, pv, angleFromPower(float(w)), powerRadius, powerRadius + 5, main, 1.5);
    label(p, pv, powerRadius + 8, -48.5, QStringLiteral("W"), main, 14);

    // SWR and microphone bars: an outline track with the values of the bars.
    for (const double radius : {swrRadius, micRadius}) {
        arc(p, pv, radius - 5, barFrom, barAngle(8), grey, 1);
        arc(p, pv, radius + 5, barFrom, barAngle(8), grey, 1);
    }
    for (int k = 0; k < 9; ++k) {
        tick(p, pv, barAngle(k), swrRadius - 5, swrRadius + 5, grey, 1);
        tick(p, pv, barAngle(k), micRadius - 5, micRadius + 5, grey, 1);
        label(p, pv, swrRadius + 14, barAngle(k), QString::fromLatin1(swrTexts[k]), k >= 4 ? over : main, 11);
        label(p, pv, micRadius - 14, barAngle(k), QString::fromLatin1(micTexts[k]), main, 11);
    }
    label(p, pv, swrRadius, barAngle(8) + 8, QStringLiteral("SWR"), main, 11);
    label(p, pv, micRadius, barAngle(8) + 10, QStringLiteral("MIC"), main, 11);
}

QImage dial()
{
    QImage image = blank(scaleW, scaleH);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawDial(p, pivotIn(scaleX, scaleY), white, red);
    return image;
}

QImage warningDial()
{
    QImage image = blank(canvasWidth, canvasHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(canvasWidth / 2.0, canvasHeight * 0.8), canvasWidth * 0.6);
    glow.setColorAt(0.0, QColor(150, 0, 0, 200));
    glow.setColorAt(1.0, QColor(60, 0, 0, 0));
    p.fillRect(image.rect(), glow);
    // The dial in red at the place it takes in the canvas.
    p.translate(scaleX, scaleY);
    drawDial(p, pivotIn(scaleX, scaleY), QColor(255, 70, 50), QColor(255, 70, 50));
    return image;
}

QImage bar(int w, int h, const QPointF& pv, double radius, int k, const QColor& low, const QColor& high, int turn)
{
    QImage image = blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // One segment per step, coloured by the range it stands for.
    double from = barFrom;
    for (int s = 0; s <= k; ++s) {
        arc(p, pv, radius, from + 0.4, barAngle(s) - 0.4, s >= turn ? high : low, 8);
        from = barAngle(s);
    }
    return image;
}

// A needle picture: the meter stretches it into 6 x 240 pixels with its top
// next to the pivot and its bottom at the tip.
QImage needle(const QColor& color)
{
    QImage image = blank(12, 480);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(2, 0);
    path.lineTo(10, 0);
    path.lineTo(8, 450);
    path.lineTo(6, 480);
    path.lineTo(4, 450);
    path.closeSubpath();
    p.fillPath(path, color);
    return image;
}

// The squelch marker: a wedge at the outer end, where the S-meter scale is.
QImage marker()
{
    QImage image = blank(12, 480);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(6, 410);
    path.lineTo(12, 480);
    path.lineTo(0, 480);
    path.closeSubpath();
    p.fillPath(path, QColor(90, 200, 255));
    return image;
}

QImage recordIcon(bool on)
{
    QImage image = blank(50, 50);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 68, 53));
    } else {
        QPen pen(QColor(70, 70, 70));
        pen.setWidthF(4);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    }
    p.drawEllipse(QRectF(7, 7, 36, 36));
    return image;
}

QImage playIcon(bool on)
{
    QImage image = blank(50, 50);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(12, 8);
    path.lineTo(42, 25);
    path.lineTo(12, 42);
    path.closeSubpath();
    if (on) {
        p.fillPath(path, QColor(51, 181, 229));
    } else {
        QPen pen(QColor(70, 70, 70));
        pen.setWidthF(4);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(path, pen);
    }
    return image;
}

bool save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/meterTZ5"));
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return 1;

    bool ok = save(dial(), dir.filePath("SMeterBackground.png"));
    ok = save(warningDial(), dir.filePath("SMeterBackground_red.png")) && ok;
    const char* const swrNames[9] = {"SMeterSwr_1_0", "SMeterSwr_1_5", "SMeterSwr_2", "SMeterSwr_2_5", "SMeterSwr_3",
                                     "SMeterSwr_3_5", "SMeterSwr_4",   "SMeterSwr_5", "SMeterSwr_10"};
    const char* const micNames[9] = {"SMeterMic_m30", "SMeterMic_m25", "SMeterMic_m20", "SMeterMic_m15", "SMeterMic_m10",
                                     "SMeterMic_m5",  "SMeterMic_0",   "SMeterMic_p5",  "SMeterMic_p10"};
    for (int k = 0; k < 9; ++k) {
        ok = save(bar(swrW, swrH, pivotIn(swrX, swrY), swrRadius, k, QColor(250, 200, 40), red, 5),
                  dir.filePath(QString::fromLatin1(swrNames[k]) + ".png")) && ok;
        ok = save(bar(micW, micH, pivotIn(micX, micY), micRadius, k, QColor(60, 170, 250), QColor(250, 120, 30), 7),
                  dir.filePath(QString::fromLatin1(micNames[k]) + ".png")) && ok;
    }
    ok = save(needle(QColor(40, 230, 40)), dir.filePath("arrow_green.png")) && ok;
    ok = save(needle(QColor(235, 30, 30)), dir.filePath("arrow_red.png")) && ok;
    ok = save(needle(QColor(255, 150, 20)), dir.filePath("arrow_orange.png")) && ok;
    ok = save(marker(), dir.filePath("arrow.png")) && ok;
    ok = save(recordIcon(false), dir.filePath("rec_disable.png")) && ok;
    ok = save(recordIcon(true), dir.filePath("rec_press.png")) && ok;
    ok = save(playIcon(false), dir.filePath("play_disable.png")) && ok;
    ok = save(playIcon(true), dir.filePath("play_enable.png")) && ok;
    return ok ? 0 : 1;
}
