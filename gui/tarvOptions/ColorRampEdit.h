#pragma once

#include "recursive_spinlock.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <vector>

class QSettings;

// One stop of a colour ramp. point.x() is the resting position (0 = start,
// 1 = end), point.y() the pending drag offset (0 except while dragged); the
// effective position is x + y.
struct Marker
{
    QColor color;
    QPointF point;

    double position() const { return point.x() + point.y(); }
    // Equal colours and equal points under Qt's fuzzy point comparison.
    bool operator==(const Marker& other) const
    {
        return color == other.color && point == other.point;
    }
    // Ascending resting position; the offset is ignored.
    bool operator<(const Marker& other) const { return point.x() < other.point.x(); }
};

// The waterfall colour ramp: the user picks one of three built-in ramps ("1",
// "2", "3") or edits the user ramp ("User") by mouse on a gradient bar with a
// handle under each marker. Dragging a handle moves it, a left double click
// on a handle recolours it and elsewhere adds a marker (at most 6), a right
// double click on a handle removes it (at least 2 stay). Every edit switches
// to the user ramp and emits modeChanged(3).
//
// The shown ramp is rendered into a 1000-pixel row and copied into a fixed
// table of 1000 opaque colours, which the waterfall converter's pool workers
// read through getRgb() while they hold rampLock. The table is rewritten only
// on the GUI thread under rampLock: in every paint pass (unless the pointer
// rests on a handle) and in readSettings(). Lock order: a converter's own lock
// first, then rampLock; nothing here takes a converter's lock.
//
// Only the user ramp is persisted, in the group "ColorRampEdit".
class ColorRampEdit : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tableSize = 1000;
    static constexpr int maxMarkers = 6;   // reachable by double clicks
    static constexpr int minMarkers = 2;
    // More stored markers than this are refused like too few: a damaged count
    // must not make the read loop over billions of keys.
    static constexpr int maxStoredMarkers = 1000;

    explicit ColorRampEdit(QWidget* parent = nullptr);
    ~ColorRampEdit() override;

    // The colour at position 0..1 (NaN and below 0 count as 0, above 1 as 1)
    // from the table, as 0xAARRGGBB with alpha 0xFF. Takes no lock: the
    // caller holds rampLock. O(1), no allocation; any thread.
    quint32 getRgb(float position) const
    {
        // Branch-free clamp: max(0, NaN) is 0 (the comparison fails), so NaN
        // reads as 0; the compiler keeps this to min/max instructions.
        const float p = std::min(std::max(0.0f, position), 1.0f);
        const int index = std::min(int(float(tableSize) * p), tableSize - 1);
        return colorTable[index];
    }

    // The colour at position 0..1 of the rendered row, under rampLock.
    QColor getColor(float position);

    void writeSettings(QSettings* settings);
    // Loads the user ramp when at least 2 (and at most maxStoredMarkers)
    // markers are stored, shows it when the user ramp is shown, and renders
    // the table at once, under rampLock. Does not repaint.
    void readSettings(QSettings* settings);

    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation getOrientation() const { return orientation; }
    void sort();

    int mode() const { return colorMode; }
    const QList<Marker>& shownMarkers() const { return markers; }
    const QList<Marker>& userRamp() const { return userMarkers; }
    int selected() const { return selectedIndex; }

    // "1", "2", "3", "User": the names of the modes, index = mode.
    const QStringList modeNames{"1", "2", "3", "User"};
    // Guards rampImage and the colour table.
    recursive_spinlock rampLock;

public slots:
    // 0, 1, 2: a built-in ramp; any other value: the user ramp (mode 3).
    // Repaints; the table follows at the next paint pass. Emits nothing.
    void setColorMode(int mode);

signals:
    void modeChanged(int mode);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The bar geometry of the current orientation.
    int along(const QPoint& p) const;
    int across(const QPoint& p) const;
    int length() const;
    int thickness() const;
    // Whether the pointer is inside the marker's handle window along the bar
    // (and, with `acrossToo`, across it as well).
    bool hits(const Marker& marker, const QPoint& p, bool acrossToo) const;
    // First marker of `markers` hit at p, or -1.
    int hitIndex(const QPoint& p, bool acrossToo) const;
    QLinearGradient gradient(QPointF from, QPointF to) const;
    // Steps 1 to 3: the gradient of `markers` into rampImage. Caller holds rampLock.
    void renderImage();
    // Step 4: row 0 of rampImage into the table. Caller holds rampLock.
    void copyTable();
    // The shown ramp became the user ramp by an edit.
    void editedByMouse();

    Qt::Orientation orientation = Qt::Horizontal;
    QImage rampImage;
    int colorMode = 0;
    QList<Marker> markers;
    QList<Marker> userMarkers;
    QPoint hoverPos;
    QPoint pressPos;
    int selectedIndex = -1;
    std::vector<quint32> table;
    const quint32* colorTable = nullptr; // table.data(); never moves
};
