/*
 * Thins out a stream of values: setValue keeps just the latest one, and the repeating timer's tick
 * calls flush, which empties the cell and emits the value through three signals. A tick with
 * nothing new emits nothing.
 */
#include "ValueTimeout.h"

#include <QTimerEvent>

namespace Kestrova {

ValueTimeout::ValueTimeout(QObject* parent)
    : QObject(parent)
{
    m_timer.start(m_period, this);
}

// The copy shares the parent and takes over a pending value, so both objects announce it; signal
// connections are not copied.
ValueTimeout::ValueTimeout(const ValueTimeout& other)
    : QObject(other.parent())
    , id(other.id)
    , id2(other.id2)
    , m_changed(other.m_changed)
    , m_period(other.m_period)
    , m_value(other.m_value)
{
    m_timer.start(m_period, this);
}

ValueTimeout& ValueTimeout::operator=(const ValueTimeout& other)
{
    if (this == &other)
        return *this;
    m_changed = other.m_changed;
    m_period = other.m_period;
    m_value = other.m_value;
    id = other.id;
    id2 = other.id2;
    m_timer.start(m_period, this);
    return *this;
}

ValueTimeout::~ValueTimeout()
{
    m_timer.stop();
}

int ValueTimeout::period() const
{
    return m_period;
}

bool ValueTimeout::isPending() const
{
    return m_changed;
}

// Storing 5, 7, 7 within one period announces 7 once; another 7 after the flush is announced
// again, because the cell is empty by then.
void ValueTimeout::setValue(const QVariant& val)
{
    // An empty cell holds an invalid variant, which equals no stored value.
    if (m_value.isValid() && val == m_value)
        return;
    m_value = val;
    m_changed = true;
}

void ValueTimeout::setTimeout(unsigned int val)
{
    if (val == static_cast<unsigned int>(m_period))
        return;
    if (val < static_cast<unsigned int>(MinPeriod))
        val = MinPeriod;
    else if (val > static_cast<unsigned int>(MaxPeriod))
        val = MaxPeriod;
    m_period = static_cast<int>(val);
    // Restarting begins a full new period, so a pending value waits that long from here.
    m_timer.start(m_period, this);
}

QVariant ValueTimeout::value() const
{
    return m_value;
}

void ValueTimeout::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    flush();
}

void ValueTimeout::flush()
{
    if (!m_changed)
        return;
    // The local copy outlives clear() and gives all three signals the same value, even if a
    // receiver stores another meanwhile.
    const QVariant value = m_value;
    // Emptied first: a receiver that stores again is not lost.
    clear();
    emit valueChanged(value);
    emit valueChanged2(id, value);
    emit valueChanged3(id, id2, value);
}

void ValueTimeout::clear()
{
    m_value = QVariant();
    m_changed = false;
}

} // namespace Kestrova
