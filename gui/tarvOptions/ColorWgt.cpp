#include "ColorWgt.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

ColorWgt::ColorWgt(QWidget* parent) : QWidget(parent) {}

ColorWgt::~ColorWgt() = default;

void ColorWgt::setColor(QColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit ColorChanged(m_color);
    update();
}

QColor ColorWgt::getColor() const
{
    return m_color;
}

void ColorWgt::setAlpha(bool alpha)
{
    m_alpha = alpha;
}

void ColorWgt::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QColor previous = m_color;
    const QColor picked = m_alpha
        ? QColorDialog::getColor(previous, nullptr, tr("Choose color"), QColorDialog::ShowAlphaChannel)
        : QColorDialog::getColor(previous, nullptr);
    if (!picked.isValid())
        return;
    m_color = picked;
    emit ColorChanged(m_color);
    emit ColorChanged();
    update();
}

void ColorWgt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(200, 200, 200));
    painter.setBrush(m_color);
    // drawRect with a one-pixel pen covers (0, 0)..(W - 2, H - 2) inclusive.
    painter.drawRect(0, 0, width() - 2, height() - 2);
}

void ColorWgt::resizeEvent(QResizeEvent*)
{
    update();
}
