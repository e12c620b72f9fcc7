#pragma once

#include <QColor>
#include <QWidget>

#include <atomic>

// A small colour field; a click opens the colour dialog. The colour is an
// opaque RGB value (black until one is set), readable from any thread.
class ColorPicker : public QWidget
{
    Q_OBJECT
public:
    explicit ColorPicker(QWidget* parent = nullptr);

    // Stores and repaints; emits ColorChanged(QColor) only on a change.
    void setColor(QColor color);
    QColor getColor() const;

signals:
    void ColorChanged(QColor color);
    void ColorChanged();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::atomic<QRgb> m_rgb{qRgb(0, 0, 0)};
};
