#pragma once

#include <QDial>
#include <QPoint>

// A dial turned by vertical mouse movement: one pixel up adds 1, one down
// subtracts 1. While a button is held the pointer is hidden and put back at
// the press point after every move, so a drag never runs out of screen; the
// value stops at the range ends. Keyboard and wheel work as in QDial.
class KestrovaDial : public QDial
{
    Q_OBJECT
public:
    explicit KestrovaDial(QWidget* parent = nullptr);
    ~KestrovaDial() override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QPoint m_pressPos;
    QPoint m_movePos;
    QPoint m_pressScreenPos;
};
