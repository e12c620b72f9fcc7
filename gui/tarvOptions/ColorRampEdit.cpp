/*
 * Shows an editable colour gradient with a handle for each marker and turns it into a table of
 * `tableSize` opaque colours. renderImage() blends the markers into rampImage, and copyTable()
 * takes its first row into the table that colorTable points to; the callers of both hold rampLock.
 * `markers` is the ramp on show, userMarkers the user's own, which is the one stored. An edit by
 * mouse makes the shown ramp the user's and announces mode 3. Edits and mode changes only ask for
 * a repaint, so the table follows in paintEvent(), while the constructor and readSettings() fill
 * it at once.
 */
#include "ColorRampEdit.h"

#include <QColorDialog>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Position from 0 to 1 and channels from 0 to 255, as plain numbers so that the built-in ramps can
// be constant arrays.
struct Stop
{
    double position;
    int r, g, b;
};

const Stop ramp1[] = {{0.0, 0, 0, 0},         {0.142, 0, 0, 127},     {0.45, 216, 0, 162},
                      {0.65, 255, 184, 61},   {0.867, 255, 255, 0},   {1.0, 255, 255, 255}};
const Stop ramp2[] = {{0.083, 0, 4, 56},      {0.3, 30, 70, 182},     {0.508, 77, 255, 68},
                      {0.742, 255, 102, 0},   {1.0, 255, 212, 39}};
// A ramp need not reach 0 or 1. Here the first colour is held below 0.117 and the last one above
// 0.758.
const Stop ramp3[] = {{0.117, 0, 4, 56},      {0.3, 0, 122, 179},     {0.492, 75, 255, 228},
                      {0.758, 255, 240, 29}};

// N is deduced from the array, so a stop can be added to a ramp without touching a count. The y of
// each point starts at 0, as it holds the offset of a running drag.
template <std::size_t N>
QList<Marker> toMarkers(const Stop (&stops)[N])
{
    QList<Marker> list;
    for (const Stop& s : stops)
        list.append(Marker{QColor(s.r, s.g, s.b), QPointF(s.position, 0.0)});
    return list;
}

float clamped(float p)
{
    // Written as a negation so that NaN gives 0 as well. mouseDoubleClickEvent() can produce one:
    // at a length of 20, a click on pixel 10 divides 0 by 0.
    if (!(p >= 0.0f))
        return 0.0f;
    return p > 1.0f ? 1.0f : p;
}

// A stored colour is used as it is; a text is read as a colour name or
// "#rrggbb". Nothing else is converted: a damaged file can hold a variant of
// any type, even one unknown to this process, and no converter is trusted
// with it.
QColor storedColor(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::QColor:
        return value.value<QColor>();
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QColor(value.toString());
    default:
        return QColor();
    }
}

// A stored number or a text holding one; *ok is false for anything else.
int storedCount(const QVariant& value, bool* ok)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value.toInt(ok);
    default:
        *ok = false;
        return 0;
    }
}

// A stored point (or whole-pixel point); anything else reads as (0, 0).
QPointF storedPoint(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::QPointF:
        return value.toPointF();
    case QMetaType::QPoint:
        return QPointF(value.toPoint());
    default:
        return QPointF(0.0, 0.0);
    }
}

// The remainder of 255 gives 0 to 254 for each channel.
QColor randomColor()
{
    auto* random = QRandomGenerator::global();
    const int r = int(random->generate() % 255u);
    const int g = int(random->generate() % 255u);
    const int b = int(random->generate() % 255u);
    return QColor(r, g, b);
}

} // namespace

// The first preset also becomes the user's ramp, so mode 3 has markers to show before any are
// stored or edited. Image and table are filled here, without waiting for a first paint.
ColorRampEdit::ColorRampEdit(QWidget* parent)
    : QWidget(parent), rampImage(tableSize, 10, QImage::Format_RGB32), table(tableSize, 0xFF000000u)
{
    // A raw pointer into `table`, which therefore must not be resized later.
    colorTable = table.data();
    setMouseTracking(true);
    setColorMode(0);
    userMarkers = markers;
    std::lock_guard<recursive_spinlock> guard(rampLock);
    renderImage();
    copyTable();
}

ColorRampEdit::~ColorRampEdit() = default;

QColor ColorRampEdit::getColor(float position)
{
    std::lock_guard<recursive_spinlock> guard(rampLock);
    const float p = clamped(position);
    // At position 1 the product is tableSize, one column past the end, hence the limit. The colour
    // is that of the last rendering, which may be older than the markers.
    const int column = int(std::min(float(tableSize) * p, float(tableSize - 1)));
    return QColor(rampImage.pixel(column, 0));
}

// Any number other than 0, 1 and 2 selects the user's ramp. Choosing a preset leaves userMarkers
// alone, so going back to mode 3 restores it. modeChanged() is not emitted here, only by edits
// with the mouse.
void ColorRampEdit::setColorMode(int mode)
{
    markers.clear();
    switch (mode) {
    case 0:
        markers = toMarkers(ramp1);
        colorMode = 0;
        break;
    case 1:
        markers = toMarkers(ramp2);
        colorMode = 1;
        break;
    case 2:
        markers = toMarkers(ramp3);
        colorMode = 2;
        break;
    default:
        colorMode = 3;
        markers = userMarkers;
        break;
    }
    sort();
    update();
}

// Changes the indexes of the markers, so it must not run while selectedIndex refers to one; a drag
// leaves the list unsorted. Rendering does not need the order, except that between equal positions
// the later marker wins.
void ColorRampEdit::sort()
{
    std::sort(markers.begin(), markers.end());
}

void ColorRampEdit::setOrientation(Qt::Orientation o)
{
    orientation = o;
    update();
}

void ColorRampEdit::writeSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("ColorRampEdit"));
    // Reading goes by this number, so higher numbered keys left from a longer ramp are ignored.
    // The mode itself is not stored here.
    settings->setValue(QStringLiteral("Markers"), int(userMarkers.size()));
    for (int i = 0; i < userMarkers.size(); ++i) {
        settings->setValue(QStringLiteral("MarkerPos%1").arg(i), userMarkers.at(i).point);
        settings->setValue(QStringLiteral("MarkerColor%1").arg(i), userMarkers.at(i).color);
    }
    settings->endGroup();
}

// Replaces the user's ramp if the stored count is acceptable, and otherwise keeps the present one.
// A preset on show stays on show. The table is rebuilt before returning, so its users need not
// wait for a paint.
void ColorRampEdit::readSettings(QSettings* settings)
{
    std::lock_guard<recursive_spinlock> guard(rampLock);
    settings->beginGroup(QStringLiteral("ColorRampEdit"));
    bool ok = false;
    const int count = storedCount(settings->value(QStringLiteral("Markers"), 0), &ok);
    if (ok && count >= minMarkers && count <= maxStoredMarkers) {
        userMarkers.clear();
        for (int i = 0; i < count; ++i) {
            const QPointF point = storedPoint(settings->value(QStringLiteral("MarkerPos%1").arg(i)));
            // NaN is caught first, since std::clamp() compares and would let it through; an
            // infinite value ends at 0 or 1.
            const double x = std::isnan(point.x()) ? 0.0 : std::clamp(point.x(), 0.0, 1.0);
            QColor color = storedColor(settings->value(QStringLiteral("MarkerColor%1").arg(i)));
            // A marker with an unreadable colour is kept with a random one, so the number of
            // markers still agrees with the stored count.
            if (!color.isValid())
                color = randomColor();
            userMarkers.append(Marker{color, QPointF(x, 0.0)});
        }
    }
    if (colorMode == 3)
        markers = userMarkers;
    sort();
    settings->endGroup();
    renderImage();
    copyTable();
}

// --- geometry ---------------------------------------------------------------

int ColorRampEdit::along(const QPoint& p) const
{
    return orientation == Qt::Horizontal ? p.x() : p.y();
}

int ColorRampEdit::across(const QPoint& p) const
{
    return orientation == Qt::Horizontal ? p.y() : p.x();
}

int ColorRampEdit::length() const
{
    return orientation == Qt::Horizontal ? width() : height();
}

int ColorRampEdit::thickness() const
{
    return orientation == Qt::Horizontal ? height() : width();
}

// Tells whether `p` is within 4 pixels of the handle along the ramp. At a length of 220 the span
// is 200, and a marker at 0.5 is drawn at pixel 110: for pixel 106 `hi` is 0.5 and for 114 `lo` is
// 0.5, so 106 to 114 hit. The numbers 14 and 6 are the margin of 10 plus and minus 4, and must
// follow the margin used in paintEvent().
bool ColorRampEdit::hits(const Marker& marker, const QPoint& p, bool acrossToo) const
{
    const int c = along(p);
    const float span = float(length() - 20);
    const float lo = float(c - 14) / span;
    const float hi = float(c - 6) / span;
    const double x = marker.position();
    if (!(lo <= x && x <= hi))
        return false;
    if (!acrossToo)
        return true;
    // The handles lie in a strip near the far edge: with a thickness of 40 they are hit from 26 to
    // 34.
    const int a = across(p);
    return a >= thickness() - 14 && a <= thickness() - 6;
}

// Where handles overlap, the first one in the list is taken. -1 means that none was hit.
int ColorRampEdit::hitIndex(const QPoint& p, bool acrossToo) const
{
    for (int i = 0; i < markers.size(); ++i) {
        if (hits(markers.at(i), p, acrossToo))
            return i;
    }
    return -1;
}

// --- rendering --------------------------------------------------------------

QLinearGradient ColorRampEdit::gradient(QPointF from, QPointF to) const
{
    // Used for the painted bar only; the table's colours come from renderImage().
    QLinearGradient g(from, to);
    // setColorAt replaces the colour of a stop already at that position, so a
    // later marker wins over an earlier one at the same place.
    for (const Marker& m : markers)
        g.setColorAt(std::clamp(m.position(), 0.0, 1.0), m.color);
    return g;
}

// Computes the first row and copies it to the others. It takes no lock itself, so the caller must
// hold rampLock.
void ColorRampEdit::renderImage()
{
    // The stops as a gradient takes them: a later marker at a position equal
    // to an earlier one's replaces that stop's colour.
    struct Stop
    {
        double position;
        QColor color;
    };
    std::vector<Stop> stops;
    for (const Marker& m : markers) {
        const double p = std::clamp(m.position(), 0.0, 1.0);
        // Finds the first stop not below p, which keeps the list ascending whatever the order of
        // the markers: with stops at 0.2 and 0.8, a 0.5 goes in before the 0.8.
        auto at = std::find_if(stops.begin(), stops.end(), [p](const Stop& s) { return s.position >= p; });
        if (at != stops.end() && at->position == p)
            at->color = m.color;
        else
            stops.insert(at, Stop{p, m.color});
    }
    // Without any marker the ramp is black; front() and back() below need at least one stop.
    if (stops.empty())
        stops.push_back(Stop{0.0, QColor(Qt::black)});

    // Linear RGB interpolation between neighbouring stops, the end colours
    // held beyond them; column i samples position i / (width - 1), so the
    // first and last columns are exactly the colours at 0 and 1.
    const int w = rampImage.width();
    auto* row = reinterpret_cast<quint32*>(rampImage.scanLine(0));
    std::size_t k = 0;
    for (int i = 0; i < w; ++i) {
        const double t = double(i) / double(w - 1);
        QRgb rgb;
        if (t <= stops.front().position) {
            rgb = stops.front().color.rgb();
        } else if (t >= stops.back().position) {
            rgb = stops.back().color.rgb();
        } else {
            // t only grows, so k never has to go back. As t lies before the last stop here, k + 1
            // stays inside the list, and as equal positions were merged above, the division below
            // is never by zero.
            while (k + 1 < stops.size() && stops[k + 1].position < t)
                ++k;
            const Stop& a = stops[k];
            const Stop& b = stops[k + 1];
            // Between (216, 0, 162) at 0.45 and (255, 184, 61) at 0.65, t = 0.5 gives f = 0.25 and
            // the colour (226, 46, 137).
            const double f = (t - a.position) / (b.position - a.position);
            auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
            rgb = qRgb(mix(a.color.red(), b.color.red()), mix(a.color.green(), b.color.green()),
                       mix(a.color.blue(), b.color.blue()));
        }
        row[i] = rgb | 0xFF000000u;
    }
    for (int y = 1; y < rampImage.height(); ++y)
        std::memcpy(rampImage.scanLine(y), row, std::size_t(w) * sizeof(quint32));
}

// Needs rampLock held by the caller, like renderImage(). Image width and table length are both
// tableSize, so the indexes match.
void ColorRampEdit::copyTable()
{
    const auto* row = reinterpret_cast<const quint32*>(rampImage.constScanLine(0));
    for (int i = 0; i < tableSize; ++i)
        table[std::size_t(i)] = row[i] | 0xFF000000u;
}

void ColorRampEdit::paintEvent(QPaintEvent*)
{
    std::lock_guard<recursive_spinlock> guard(rampLock);
    renderImage();

    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (orientation == Qt::Horizontal) {
        painter.setPen(QColor(Qt::lightGray));
        painter.setBrush(gradient(QPointF(10, 2), QPointF(w - 10, 2)));
        painter.drawRect(10, 2, w - 21, h - 26);
        for (const Marker& m : markers) {
            // Position 0 falls on pixel 10 and position 1 on w - 10. hits() and
            // mouseDoubleClickEvent() calculate back from pixels with the same margin, so the
            // three belong together.
            const int px = int(m.position() * (w - 20) + 10);
            painter.setPen(QColor(Qt::lightGray));
            painter.drawLine(px, h - 10, px, h - 22);
            painter.setBrush(m.color);
            painter.drawEllipse(px - 4, h - 14, 7, 7);
        }
    } else {
        painter.setPen(QColor(Qt::black));
        painter.setBrush(gradient(QPointF(0, 10), QPointF(0, h - 10)));
        painter.drawRect(2, 10, w - 26, h - 21);
        for (const Marker& m : markers) {
            const int py = int(m.position() * (h - 20) + 10);
            painter.setPen(QColor(Qt::black));
            painter.drawLine(w - 10, py, w - 22, py);
            painter.setBrush(m.color);
            painter.drawEllipse(w - 14, py - 4, 7, 7);
        }
    }
    painter.end();

    if (hitIndex(hoverPos, true) >= 0) {
        // The pointer rests on a handle: the table keeps its contents.
        setCursor(Qt::PointingHandCursor);
        return;
    }
    // Mouse tracking is on and each move asks for a repaint, so the table catches up with the
    // markers as soon as the pointer has left the handles.
    setCursor(Qt::ArrowCursor);
    copyTable();
}

void ColorRampEdit::resizeEvent(QResizeEvent*)
{
    update();
}

// --- mouse ------------------------------------------------------------------

void ColorRampEdit::editedByMouse()
{
    // Editing a preset thus turns it into the user's ramp and replaces the one held before.
    // Telling others is left to the callers, which emit modeChanged(3).
    colorMode = 3;
    userMarkers = markers;
}

void ColorRampEdit::mousePressEvent(QMouseEvent* event)
{
    // Kept for the whole drag: mouseMoveEvent() measures from this point and not from the previous
    // move.
    pressPos = event->pos();
    if (event->buttons() & Qt::LeftButton) {
        const int hit = hitIndex(event->pos(), true);
        if (hit >= 0)
            selectedIndex = int(markers.indexOf(markers.at(hit)));
    }
}

void ColorRampEdit::mouseMoveEvent(QMouseEvent* event)
{
    hoverPos = event->pos();
    if ((event->buttons() & Qt::LeftButton) && selectedIndex >= 0 && selectedIndex < markers.size()) {
        const int d = along(event->pos()) - along(pressPos);
        // The marker's x stays put during the drag and y takes the offset, so repeated moves do
        // not add up. At a length of 220, going from pixel 110 to 150 gives 40 / 200 = 0.2.
        float offset = float(d) / float(length() - 20);
        Marker& m = markers[selectedIndex];
        const double x = m.point.x();
        // The offset is cut so that x plus offset stays within 0 and 1: from x = 0.5 a pull of 0.8
        // is held at 0.5.
        if (x + offset < 0.0)
            offset = float(-x);
        if (x + offset > 1.0)
            offset = float(1.0 - x);
        m.point.setY(offset);
        editedByMouse();
        emit modeChanged(3);
    }
    update();
}

void ColorRampEdit::mouseReleaseEvent(QMouseEvent*)
{
    if (selectedIndex >= 0 && selectedIndex < markers.size()) {
        Marker& m = markers[selectedIndex];
        // Ends the drag by adding the offset to x and clearing it: 0.5 with an offset of 0.2
        // becomes 0.7 with 0.
        m.point = QPointF(m.point.x() + m.point.y(), 0.0);
    }
    // The copy made during the drag still has the offset in y, which readSettings() ignores, so
    // the finished positions are copied once more.
    if (colorMode == 3)
        userMarkers = markers;
    selectedIndex = -1;
    update();
}

// The left button recolours the marker under the pointer or, away from any, adds one; the right
// button removes one. Handles are matched along the ramp only, so a double click on the bar above
// a handle counts as well.
void ColorRampEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    if (event->buttons() & Qt::LeftButton) {
        const int hit = hitIndex(pos, false);
        if (hit >= 0) {
            // A copy is kept and looked up again afterwards, because exec() runs an event loop in
            // which the list may change and the index go stale.
            const Marker picked = markers.at(hit);
            auto* dialog = new QColorDialog(picked.color);
            const bool accepted = dialog->exec() == QDialog::Accepted;
            const QColor color = dialog->selectedColor();
            dialog->deleteLater();
            const int index = int(markers.indexOf(picked));
            if (accepted && color.isValid() && index >= 0) {
                markers[index].color = color;
                editedByMouse();
                emit modeChanged(3);
                update();
            }
        } else if (markers.size() <= maxMarkers - 1) {
            // The reverse of the painting: at a length of 220, pixel 110 gives 100 / 200 = 0.5.
            // Clicks in the margins are brought to 0 or 1.
            const float p = clamped(float(along(pos) - 10) / float(length() - 20));
            // The new marker starts with the colour already shown at its place.
            markers.append(Marker{getColor(p), QPointF(p, 0.0)});
            editedByMouse();
            sort();
            emit modeChanged(3);
            update();
        }
    } else if (event->buttons() & Qt::RightButton) {
        const int hit = hitIndex(pos, false);
        // A ramp that is down to minMarkers keeps them; readSettings() would refuse a smaller
        // count.
        if (hit >= 0 && markers.size() > minMarkers) {
            markers.removeAt(int(markers.indexOf(markers.at(hit))));
            editedByMouse();
            emit modeChanged(3);
            update();
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}
