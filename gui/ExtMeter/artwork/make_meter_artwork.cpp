// Draws the meters' pictures into a folder (by default resources/ of the
// source tree): the needle meter's dial and its receive-only form, its nine
// SWR and nine microphone bars, the red alarm overlay, the squelch cursor
// and the equalizer's remove icon. The dial's marks are placed with the
// needle meter's own angle mappings, so they sit where the needle points.
//     cmake --build build --target make_meter_artwork
//     build/gui/ExtMeter/artwork/make_meter_artwork resources
#include "ExtMeterScale.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {
constexpr double pi = 3.141592653589793;
// The same point about which ExtMeter::paintGL() turns its needle, 350 / 2 - 6 and 250. Moving one
// without the other shifts the marks away from the needle.
const QPointF pivot(169.0, 250.0);
constexpr int W = 350;
constexpr int H = 160;

// Angles count clockwise from the vertical, as the needle's do. Since y grows downwards the cosine
// is subtracted: radius 218 at 0 degrees is (169, 32).
QPointF polar(double radius, double degrees)
{
    const double a = degrees * pi / 180.0;
    return QPointF(pivot.x() + radius * std::sin(a), pivot.y() - radius * std::cos(a));
}

QImage canvas()
{
    QImage image(W, H, QImage::Format_ARGB32);
    // A QImage made from a size holds undefined pixels. The transparent ground is also what lets
    // the bars show through the dial.
    image.fill(Qt::transparent);
    return image;
}

void tick(QPainter& p, double angle, double r1, double r2, const QColor& color, double width)
{
    QPen pen(color);
    pen.setWidthF(width);
    // Qt's default square cap would lengthen the mark by half its width at both ends; the flat one
    // stops exactly at r1 and r2.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(polar(r1, angle), polar(r2, angle));
}

void arc(QPainter& p, double radius, double from, double to, const QColor& color, double width)
{
    QPen pen(color);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF box(pivot.x() - radius, pivot.y() - radius, 2 * radius, 2 * radius);
    // Qt counts arcs from 3 o'clock, counter-clockwise, in 1/16 degree.
    p.drawArc(box, int((90.0 - from) * 16), int(-(to - from) * 16));
}

void label(QPainter& p, double radius, double angle, const QString& text, const QColor& color, int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size keeps the text independent of the screen's resolution, so it fits the fixed
    // picture.
    font.setPixelSize(pixels);
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    const QPointF at = polar(radius, angle);
    const QRectF box(at.x() - 20, at.y() - 8, 40, 16);
    p.drawText(box, Qt::AlignCenter, text);
}

// The scale positions of the SWR and microphone arcs: the start, then nine
// values 7 degrees apart.
double barStart() { return -34.0; }
// Rows 0 to 8 run from -29 to 27 degrees; the first lies 5 degrees after the start.
double barValue(int k) { return -29.0 + 7.0 * k; }

// The arcs nest from the outside in. The bars reach from 6 below to 4 above their radius, so SWR
// fills 150 to 160 and the microphone 124 to 134 without touching.
constexpr double sRadius = 218.0;
constexpr double powerRadius = 192.0;
constexpr double swrRadius = 156.0;
constexpr double micRadius = 130.0;

void drawSScale(QPainter& p)
{
    const QColor white(240, 240, 240);
    const QColor red(235, 40, 40);
    const double s9 = ExtMeterScale::angleFromSmeter(-73.0);
    arc(p, sRadius, -43.7, s9, white, 2.0);
    arc(p, sRadius, s9, 44.0, red, 3.0);
    for (int s = 1; s <= 9; ++s) {
        // S units are 6 dB apart, so S1 is -121 dBm. Its angle is about -43.84, just past the end
        // of the scale, and the qMax below pulls the mark back to -43.7.
        const double a = ExtMeterScale::angleFromSmeter(-73.0 - 6.0 * (9 - s));
        const bool odd = s % 2 == 1;
        tick(p, qMax(a, -43.7), sRadius, sRadius + (odd ? 12 : 7), white, odd ? 2.0 : 1.5);
    }
    for (int over : {10, 20, 30, 40, 50, 60}) {
        // The highest mark, 60 dB over S9, is -13 dBm and falls at about 43.9 degrees, inside the
        // arc's end at 44, so no upper limit is needed.
        const double a = ExtMeterScale::angleFromSmeter(-73.0 + over);
        const bool labelled = over == 10 || over == 30 || over == 60;
        tick(p, a, sRadius, sRadius + (labelled ? 12 : 7), red, labelled ? 2.0 : 1.5);
    }
    label(p, sRadius + 22, qMax(ExtMeterScale::angleFromSmeter(-121.0), -43.7) + 1.0, QStringLiteral("S"), white, 13);
    for (int s : {3, 5, 7, 9})
        label(p, sRadius + 22, ExtMeterScale::angleFromSmeter(-73.0 - 6.0 * (9 - s)), QString::number(s), white, 13);
    for (int over : {10, 30, 60})
        label(p, sRadius + 22, ExtMeterScale::angleFromSmeter(-73.0 + over), QStringLiteral("+%1").arg(over), red, 12);
}

void drawPowerScale(QPainter& p)
{
    const QColor white(240, 240, 240);
    arc(p, powerRadius, -43.7, 44.0, white, 1.5);
    // 0 W maps to -43.7 and 200 W to 44, the two ends of the arc. The steps between are uneven: 10
    // W stands at -7 degrees and 50 W at 23.25.
    for (int w : {0, 5, 10, 20, 50, 100, 200}) {
        const double a = ExtMeterScale::angleFromPower(w);
        tick(p, a, powerRadius, powerRadius - 10, white, 2.0);
        label(p, powerRadius - 17, a, QString::number(w), white, 9);
    }
    for (int w : {2, 15, 30, 40, 75, 150})
        tick(p, ExtMeterScale::angleFromPower(w), powerRadius, powerRadius - 5, white, 1.0);
    label(p, powerRadius - 8, -50.0, QStringLiteral("PWR"), white, 10);
}

// names holds one entry more than there are bars: entry 0 labels the start of the arc and entry k
// the value of bar k - 1. An empty entry leaves its tick without a number.
void drawBarScale(QPainter& p, double radius, const QStringList& names, const QString& title)
{
    const QColor grey(200, 200, 200);
    arc(p, radius - 7, barStart(), barValue(8) + 1.5, grey, 1.0);
    tick(p, barStart(), radius - 7, radius - 10, grey, 1.5);
    for (int k = 0; k < 9; ++k)
        tick(p, barValue(k), radius - 7, radius - 10, grey, 1.5);
    for (int k = 0; k < names.size(); ++k) {
        if (!names[k].isEmpty())
            label(p, radius - 15, k == 0 ? barStart() : barValue(k - 1), names[k], grey, 8);
    }
    label(p, radius + 3, barStart() - 8.0, title, grey, 10);
}

// Bar k: from the start of its arc to the value of row k, cold to red.
QImage bar(double radius, int k)
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The bar runs 1.5 degrees past its value, as the scale's arc does after the last one. Bar 0
    // covers -34 to -27.5 in 13 strokes, and a higher bar contains the lower ones, so the meter
    // draws a single picture per arc.
    const double end = barValue(k) + 1.5;
    for (double a = barStart(); a < end; a += 0.5) {
        // The colour follows the angle and not k, so a spot looks the same in each bar. t stays
        // below 1 and the hue falls from blue at 0.62 towards red at 0. At radius 160 a step is
        // 1.4 pixels, less than the stroke's 2.6, so no gaps appear.
        const double t = (a - barStart()) / (barValue(8) + 1.5 - barStart());
        const QColor color = QColor::fromHsvF(0.62 * (1.0 - t), 0.9, 1.0);
        tick(p, a, radius - 6, radius + 4, color, 2.6);
    }
    return image;
}

void save(const QImage& image, const QString& path)
{
    // A failed write is reported and the run goes on with the next picture; the exit code does not
    // reflect it.
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}
} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when it is
    // constructed; with this one no display is needed. The object itself is required for drawing
    // text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString top = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    // Saving an image does not create folders, so they have to exist first; mkpath() also accepts
    // ones that are already there.
    QDir().mkpath(top + QStringLiteral("/ExtMeter"));
    QDir().mkpath(top + QStringLiteral("/Panorama"));
    QDir().mkpath(top + QStringLiteral("/MemoryPanel"));
    const QString ext = top + QStringLiteral("/ExtMeter/");

    // Ten entries for nine bars, the first being the start of the arc: "3" is entry 4 and so lands
    // at bar 3, at -8 degrees.
    const QStringList swrNames = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2"), QString(),
                                  QStringLiteral("3"), QString(), QStringLiteral("4"), QStringLiteral("5"),
                                  QStringLiteral("10"), QStringLiteral("\u221e")};
    const QStringList micNames = {QString(), QStringLiteral("-30"), QString(), QStringLiteral("-20"), QString(),
                                  QStringLiteral("-10"), QString(), QStringLiteral("0"), QString(),
                                  QStringLiteral("+10")};
    {
        QImage dial = canvas();
        QPainter p(&dial);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawSScale(p);
        drawPowerScale(p);
        drawBarScale(p, swrRadius, swrNames, QStringLiteral("SWR"));
        drawBarScale(p, micRadius, micNames, QStringLiteral("MIC"));
        // Ends the painting before the image is read for saving.
        p.end();
        save(dial, ext + QStringLiteral("SMeterBackground.png"));
    }
    {
        QImage dial = canvas();
        QPainter p(&dial);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawSScale(p);
        p.end();
        save(dial, ext + QStringLiteral("SMeterBackgroundRX.png"));
    }
    // Entry k names the picture of bar k. The resulting file names have to match those
    // ExtMeter.cpp loads, in the same order.
    const char* swrFiles[] = {"1_5", "2", "2_5", "3", "3_5", "4", "5", "10", "limit"};
    const char* micFiles[] = {"m30", "m25", "m20", "m15", "m10", "m5", "0", "p5", "p10"};
    for (int k = 0; k < 9; ++k) {
        save(bar(swrRadius, k), ext + QStringLiteral("SMeterSwr_%1.png").arg(QLatin1String(swrFiles[k])));
        save(bar(micRadius, k), ext + QStringLiteral("SMeterMic_%1.png").arg(QLatin1String(micFiles[k])));
    }
    {
        QImage red(W, H, QImage::Format_ARGB32);
        // The alpha of 150 is multiplied by the painter's opacity in the meter, at most about
        // 0.71, so the tint covers some 42 percent at its peak.
        red.fill(QColor(255, 0, 0, 150));
        save(red, ext + QStringLiteral("SMeterBackground_red.png"));
    }
    {
        // A two-headed horizontal arrow over a bar; hot spot (12, 10).
        QImage cursor(24, 17, QImage::Format_ARGB32);
        cursor.fill(Qt::transparent);
        QPainter p(&cursor);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath arrow;
        // The outline starts at the left tip and is symmetrical about (12, 10), which puts the hot
        // spot in its middle.
        arrow.moveTo(1, 10);
        arrow.lineTo(6, 5);
        arrow.lineTo(6, 8);
        arrow.lineTo(18, 8);
        arrow.lineTo(18, 5);
        arrow.lineTo(23, 10);
        arrow.lineTo(18, 15);
        arrow.lineTo(18, 12);
        arrow.lineTo(6, 12);
        arrow.lineTo(6, 15);
        arrow.closeSubpath();
        p.setPen(QPen(Qt::black, 1.0));
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        // Painted after the arrow so that the bar crosses it. The yellow line marks column 12,
        // that of the hot spot, with a black pixel on either side for contrast.
        p.fillRect(QRect(11, 0, 3, 17), Qt::black);
        p.fillRect(QRect(12, 1, 1, 15), Qt::yellow);
        p.end();
        save(cursor, top + QStringLiteral("/Panorama/FilterCursor.png"));
    }
    {
        // The remove icon: a white cross on a red disc.
        QImage icon(20, 20, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        // One pixel stays free all round for the smoothed edge; the cross below is centred on the
        // same point, (10, 10).
        p.drawEllipse(QRectF(1, 1, 18, 18));
        QPen pen(Qt::white);
        pen.setWidthF(2.4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(6.5, 6.5), QPointF(13.5, 13.5));
        p.drawLine(QPointF(13.5, 6.5), QPointF(6.5, 13.5));
        p.end();
        save(icon, top + QStringLiteral("/MemoryPanel/delete_press.png"));
    }
    return 0;
}
