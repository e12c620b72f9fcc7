#include "QRightClickButton.h"

#include <QMouseEvent>

QRightClickButton::QRightClickButton(QWidget* parent) : QPushButton(parent) {}

void QRightClickButton::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    // A release away from the button is no click: the user moved off it to
    // take the press back, as with any push button.
    const bool inside = hitButton(event->pos());
    if (isCheckable()) {
        const bool before = isChecked();
        if (button == Qt::RightButton) {
            if (inside)
                setChecked(!before);
            if (isChecked() != before)
                emit rightToggled(isChecked());
        } else if (button == Qt::LeftButton) {
            QPushButton::mouseReleaseEvent(event);
            if (isChecked() != before)
                emit leftToggled(isChecked());
        }
    } else if (button == Qt::RightButton) {
        if (inside)
            emit rightClicked();
    } else if (button == Qt::LeftButton) {
        if (inside)
            emit leftClicked();
    }
    update();
}
