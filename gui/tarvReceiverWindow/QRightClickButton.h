#pragma once

#include <QPushButton>

// A push button that reports the left and the right mouse button apart. A
// checkable one toggles on either button: the left one through the normal
// push-button handling, the right one by itself. A release outside the
// button clicks and toggles nothing, and leftToggled or rightToggled comes
// only when the checked state did change.
class QRightClickButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QRightClickButton(QWidget* parent = nullptr);

signals:
    void leftClicked();
    void rightClicked();
    void leftToggled(bool state);
    void rightToggled(bool state);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
