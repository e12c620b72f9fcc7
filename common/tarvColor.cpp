/*
 * Holds one colour, paints it as a framed rectangle and announces changes, whether set by code or
 * picked in the dialog.
 */
#include "tarvColor.h"

#include <QColorDialog>
#include <QPainter>

tarvColor::tarvColor(QWidget* parent)
    : QWidget(parent)
    , m_painter(new QPainter)
{
}

tarvColor::~tarvColor()
{
    delete m_painter;
}

void tarvColor::setColor(QColor color)
{
    // Setting the same colour again emits nothing, so two objects that mirror each other do not
    // loop.
    if (color == m_color)
        return;
    m_color = color;
    emit ColorChanged(m_color);
    update();
}

QColor tarvColor::getColor() const
{
    return m_color;
}

void tarvColor::mouseReleaseEvent(QMouseEvent*)
{
    const QColor chosen = QColorDialog::getColor(m_color, nullptr, QString());
    // A cancelled dialog returns an invalid colour; the old one stays.
    if (!chosen.isValid())
        return;
    m_color = chosen;
    emit ColorChanged(m_color);
    update();
}

void tarvColor::paintEvent(QPaintEvent*)
{
    m_painter->begin(this);
    m_painter->setPen(Qt::black);
    m_painter->setBrush(QBrush(m_color, Qt::SolidPattern));
    m_painter->drawRect(0, 0, width() - 1, height() - 1);
    m_painter->end();
}

void tarvColor::resizeEvent(QResizeEvent*)
{
    update();
}
