/*
 * Shows a colour as a filled field and lets the user change it through Qt's colour dialog. Setting
 * it in code and choosing it in the dialog both store the RGB value and repaint, but only a choice
 * in the dialog also emits the ColorChanged() without arguments.
 */
#include "ColorPicker.h"

#include <QColorDialog>
#include <QPainter>

ColorPicker::ColorPicker(QWidget* parent)
    : QWidget(parent)
{
}

void ColorPicker::setColor(QColor color)
{
    if (getColor() == color)
        return;
    m_rgb = color.rgb();
    emit ColorChanged(getColor());
    update();
}

QColor ColorPicker::getColor() const
{
    return QColor(m_rgb.load());
}

void ColorPicker::mouseReleaseEvent(QMouseEvent*)
{
    const QColor chosen = QColorDialog::getColor(getColor(), nullptr, QString());
    // A cancelled dialog returns an invalid colour; the stored one then stays and nothing is
    // emitted.
    if (!chosen.isValid())
        return;
    m_rgb = chosen.rgb();
    emit ColorChanged(getColor());
    emit ColorChanged();
    update();
}

void ColorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame(0, 0, width() - 1, height() - 1);
    painter.setPen(Qt::black);
    painter.setBrush(getColor());
    painter.drawRect(frame);
    painter.setPen(QColor(200, 200, 200));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
}

void ColorPicker::resizeEvent(QResizeEvent*)
{
    update();
}
