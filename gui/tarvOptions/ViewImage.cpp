/*
 * Shows one pixmap scaled to the widget with its aspect ratio kept. SetImage and Clear only change
 * the stored pixmap and request a repaint; paintEvent works out the fit from the current sizes
 * each time. No scaled copy is kept, so a resize needs nothing beyond another update.
 */
#include "ViewImage.h"

#include <QPainter>

ViewImage::ViewImage(QWidget* parent) : QWidget(parent) {}

ViewImage::~ViewImage() = default;

void ViewImage::SetImage(QPixmap image)
{
    if (image.width() == 0 || image.height() == 0) {
        Clear();
        return;
    }
    m_image = image;
    update();
}

void ViewImage::Clear()
{
    m_image = QPixmap();
    update();
}

int ViewImage::GetWidth() const
{
    if (m_image.width() == 0 || m_image.height() == 0)
        return 0;
    // With a 100 x 50 pixmap in a widget 100 high, the ratio is 0.5 and the result 200, which may
    // exceed the widget's own width.
    const double ratio = double(m_image.height()) / double(m_image.width());
    return int(double(height()) / ratio);
}

void ViewImage::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    const int w = width();
    const int h = height();
    const int pw = m_image.width();
    const int ph = m_image.height();

    QPainter painter(this);
    QRect frame;
    // The side that limits the scale is found by comparing height-to-width ratios. A 200 x 100
    // widget with a square 100 x 100 pixmap gives 0.5 against 1, so the height is filled: s is 1,
    // m is 50 and drawn is 100.
    if (float(h) / float(w) >= float(ph) / float(pw)) {
        // Fills the width, centred vertically.
        const float s = float(w) / float(pw);
        const float m = (float(h) - float(ph) * s) * 0.5f;
        const int drawn = int(float(h) - 2.0f * m);
        painter.translate(0.0, m);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawPixmap(QRect(1, 1, w, drawn), m_image);
        frame = QRect(QPoint(0, 0), QPoint(w - 2, drawn - 1));
    } else {
        // Fills the height, centred horizontally.
        const float s = float(h) / float(ph);
        const float m = (float(w) - float(pw) * s) * 0.5f;
        const int drawn = int(float(w) - 2.0f * m);
        painter.translate(m, 0.0);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawPixmap(QRect(1, 1, drawn, h), m_image);
        frame = QRect(QPoint(0, 0), QPoint(drawn - 1, h - 2));
    }
    // Smoothing serves the scaled picture only; the frame is stroked without it to stay a crisp
    // line.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(200, 200, 200));
    // A one-pixel pen strokes the corner points given, inclusive.
    painter.drawRect(frame.x(), frame.y(), frame.width() - 1, frame.height() - 1);
}

void ViewImage::resizeEvent(QResizeEvent*)
{
    update();
}

void ViewImage::showEvent(QShowEvent*)
{
    update();
}
