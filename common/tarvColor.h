/*
 * Declares a widget whose colour can be set from code or by the user, with one signal for both.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A colour swatch; a click opens the colour dialog.
class tarvColor : public QWidget
{
    Q_OBJECT
public:
    explicit tarvColor(QWidget* parent = nullptr);
    ~tarvColor() override;

    void setColor(QColor color);
    QColor getColor() const;

signals:
    void ColorChanged(QColor color);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor m_color;
    // Owned; created once and active only between begin() and end() within paintEvent.
    QPainter* m_painter;
};
