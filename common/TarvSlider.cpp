/*
 * A slider that reports the pointer entering and leaving, and can reset on a right click. It
 * filters its own events, so eventFilter() sees them before event() does.
 */
#include "TarvSlider.h"

#include <QMouseEvent>
#include <QTimer>

namespace {
constexpr int leaveRepeatMs = 1000;
} // namespace

TarvSlider::TarvSlider(QWidget* parent)
    : QSlider(parent)
    , m_timer(new QTimer(this))
{
    // Once started, the timer keeps repeating: leaved() is emitted again each second, except while
    // the pointer is inside. A further value change outside restarts the count.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_entered)
            emit leaved();
    });
    connect(this, &QSlider::valueChanged, this, &TarvSlider::changedCurrentValue);
    installEventFilter(this);
}

void TarvSlider::setResetOnRightClick(bool state)
{
    m_resetOnRightClick = state;
}

bool TarvSlider::IsEnter() const
{
    return m_entered;
}

void TarvSlider::onLeave()
{
}

void TarvSlider::enterEvent(QEvent* event)
{
    m_entered = true;
    emit entered();
    QSlider::enterEvent(event);
}

void TarvSlider::leaveEvent(QEvent* event)
{
    m_entered = false;
    emit leaved();
    QSlider::leaveEvent(event);
}

void TarvSlider::changedCurrentValue(int)
{
    if (!m_entered)
        m_timer->start(leaveRepeatMs);
}

bool TarvSlider::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_resetOnRightClick || watched != this)
        return QSlider::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        setValue(0);
    // The event is handled here; a true result stops Qt from delivering it a second time.
    return QSlider::event(event);
}
