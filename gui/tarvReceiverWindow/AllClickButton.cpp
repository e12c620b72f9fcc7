/*
 * Hands the base class a left-button copy of every mouse press and release, so that other buttons
 * work it too, then copies the accepted flag back to the real event. On release the real event's
 * button picks the signal.
 */
#include "AllClickButton.h"

#include <QMouseEvent>

AllClickButton::AllClickButton(QWidget* parent) : QPushButton(parent) {}

namespace {

// The same event as if the left button had been used.
QMouseEvent asLeft(const QMouseEvent* event)
{
    return QMouseEvent(event->type(), event->localPos(), event->windowPos(), event->screenPos(),
                       Qt::LeftButton, Qt::LeftButton, event->modifiers(), event->source());
}

} // namespace

void AllClickButton::mousePressEvent(QMouseEvent* event)
{
    QMouseEvent left = asLeft(event);
    QPushButton::mousePressEvent(&left);
    event->setAccepted(left.isAccepted());
}

void AllClickButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken first, because the base handler clears the down state.
    const bool inside = isDown() && hitButton(event->pos());
    QMouseEvent left = asLeft(event);
    left.setAccepted(true);
    QPushButton::mouseReleaseEvent(&left);
    event->setAccepted(left.isAccepted());
    if (!inside)
        return;
    if (event->button() == Qt::LeftButton)
        emit leftClicked();
    else if (event->button() == Qt::RightButton)
        emit rightClicked();
}
