/*
 * Places items row by row and breaks to a new row when the next one would pass the right edge.
 * doLayout() does this both for measuring and for placing: heightForWidth() runs it without moving
 * anything and setGeometry() runs it for real, so the height announced and the rows placed follow
 * the same rules. The layout owns the items in its list until takeAt() hands one back to the
 * caller. Changes to the list call invalidate(), so that cached sizes are dropped.
 */
#include "FlowLayout.h"

#include <QPair>
#include <QVector>
#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns null on an empty list, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

void FlowLayout::addLayout(QLayout* layout)
{
    insertLayout(-1, layout);
}

void FlowLayout::insertItem(int index, QLayoutItem* item)
{
    // With 3 items, index 3 is valid and appends; -1 and 4 both become 3.
    if (index < 0 || index > m_items.size())
        index = m_items.size();
    m_items.insert(index, item);
    invalidate();
}

void FlowLayout::insertWidget(int index, QWidget* widget)
{
    // Must come before the item is listed: Qt takes a widget that another layout manages out of
    // that layout here.
    addChildWidget(widget);
    insertItem(index, new QWidgetItem(widget));
}

void FlowLayout::insertLayout(int index, QLayout* layout)
{
    addChildLayout(layout);
    insertItem(index, layout);
}

int FlowLayout::horizontalSpacing() const
{
    // Zero is a real spacing and is kept; only a negative one asks the style or the outer layout.
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, as QLayout expects from itemAt().
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    // A nested layout became a child of this one when inserted; the caller now owns it, so the tie
    // is cut.
    if (QLayout* layout = item->layout())
        layout->setParent(nullptr);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // Only the width matters to the row breaks, so the rectangle starts at 0,0 with no height.
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

// All items in one row: what the layout would like, and at that width its
// height is one row's (the height a box layout above it bounds it to when it
// may not grow, while its height for a narrower width still wins).
QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int items = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint().expandedTo(item->minimumSize());
        width += hint.width();
        height = qMax(height, hint.height());
        ++items;
    }
    // Three items 50 wide with a spacing of 6 give 150 + 12 = 162 before margins. An unresolved
    // spacing of -1 counts as 0.
    if (items > 1)
        width += (items - 1) * qMax(0, horizontalSpacing());
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // Wide enough for the largest single item, since every item can have a row of its own. Size
    // hints count too, because doLayout() never makes an item smaller than its hint.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    const QMargins m = contentsMargins();
    size += QSize(m.left() + m.right(), m.top() + m.bottom());
    return size;
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const
{
    int left, top, right, bottom;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect area = rect.adjusted(+left, +top, -right, -bottom);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    // The items of the row being filled, placed once the row is complete
    // and so its height known.
    QVector<QPair<QLayoutItem*, QRect>> line;
    // Reads y and lineHeight by reference, so it must run before either moves on to the next row.
    // An item 20 high in a row 30 high is put 5 below y.
    auto placeLine = [&] {
        if (!testOnly)
            for (const auto& [item, place] : qAsConst(line))
                item->setGeometry(QRect(QPoint(place.x(), y + (lineHeight - place.height()) / 2), place.size()));
        line.clear();
    };

    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QWidget* wid = item->widget();
        int spaceX = horizontalSpacing();
        // Still -1 when neither the layout, its parent nor the style gave one number for all; the
        // widget's own style then decides, as between two push buttons.
        if (spaceX == -1 && wid)
            spaceX = wid->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1 && wid)
            spaceY = wid->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
        const QSize hint = item->sizeHint().expandedTo(item->minimumSize());
        int nextX = x + hint.width() + spaceX;
        // right() is the last pixel inside, hence the + 1. With a width of 100, items 40 wide and
        // spacing 6, the second ends at 86 and stays, while the third would end at 132 and wraps.
        // A lineHeight of 0 means nothing with height is in the row yet, so an item wider than the
        // area does not wrap from an empty row.
        if (nextX - spaceX > area.right() + 1 && lineHeight > 0) {
            placeLine();
            x = area.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), hint)});
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    placeLine();
    // y started below the top margin, so that margin is already in the result.
    return y + lineHeight - rect.y() + bottom;
}

int FlowLayout::smartSpacing(QStyle::PixelMetric pm) const
{
    QObject* parent = this->parent();
    if (!parent)
        return -1;
    if (parent->isWidgetType()) {
        auto* pw = static_cast<QWidget*>(parent);
        return pw->style()->pixelMetric(pm, nullptr, pw);
    }
    // A layout's parent is either a widget or another layout, so this one is a layout.
    return static_cast<QLayout*>(parent)->spacing();
}
