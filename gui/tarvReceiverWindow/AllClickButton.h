#pragma once

#include <QPushButton>

// A push button that takes a press of any mouse button as a left press and
// reports left and right clicks apart.
class AllClickButton : public QPushButton
{
    Q_OBJECT
public:
    explicit AllClickButton(QWidget* parent = nullptr);

signals:
    void leftClicked();
    void rightClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
