#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// A layout that places its items in rows and wraps to the next row when the
// width runs out. A negative spacing lets the style decide. Items that are
// empty (hidden widgets, spacers) take no place; the items of a row are
// centred on it vertically. Its height for a width is what its rows need
// there, so a box layout above it gives it that height.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    explicit FlowLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    void addLayout(QLayout* layout);
    // As QBoxLayout's: an index out of 0..count() appends.
    void insertItem(int index, QLayoutItem* item);
    void insertWidget(int index, QWidget* widget);
    void insertLayout(int index, QLayout* layout);
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QLayoutItem* takeAt(int index) override;

private:
    int doLayout(const QRect& rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric pm) const;

    QList<QLayoutItem*> m_items;
    int m_hSpace;
    int m_vSpace;
};
