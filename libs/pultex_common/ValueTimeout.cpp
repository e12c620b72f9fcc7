#include "ValueTimeout.h"

#include <QTimerEvent>

ValueTimeout::ValueTimeout(QObject* parent) : QObject(parent)
{
    // The timer starts with the first value that marks the cell.
}

ValueTimeout::~ValueTimeout()
{
    if (m_timer.isActive())
        m_timer.stop();
}

void ValueTimeout::setValue(QVariant value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    m_changed = true;
    if (!m_timer.isActive())
        m_timer.start(m_timeout, this);
}

void ValueTimeout::setTimeout(int milliseconds)
{
    if (milliseconds == m_timeout)
        return;
    const unsigned asked = unsigned(milliseconds);
    m_timeout = asked >= unsigned(maxTimeout) ? maxTimeout : asked <= unsigned(minTimeout) ? minTimeout : int(asked);
    if (m_timer.isActive())
        m_timer.start(m_timeout, this);
}

bool ValueTimeout::timerActive() const
{
    return m_timer.isActive();
}

void ValueTimeout::timerEvent(QTimerEvent*)
{
    if (!m_changed) {
        // A whole period without a write: rest until the next one.
        m_timer.stop();
        return;
    }
    emit valueChanged(QVariant(m_value));
    m_value = QVariant(0);
    m_changed = false;
}
