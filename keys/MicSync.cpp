/*
 * Keeps one process-wide selection and a list of gains, and tells listeners by signal. Setters
 * compare first and store before they emit, so a slot that writes the same value back ends there.
 */
#include "MicSync.h"

MicSync* MicSync::instance()
{
    static MicSync INSTANCE;
    return &INSTANCE;
}

void MicSync::init(unsigned int count)
{
    m_current = 0;
    while (static_cast<unsigned int>(m_values.size()) > count)
        m_values.removeLast();
    while (static_cast<unsigned int>(m_values.size()) < count)
        m_values.append(0);
}

void MicSync::setCurrent(unsigned int index)
{
    if (index == m_current)
        return;
    m_current = index;
    emit currentIndexChanged(index);
    // Read after the directly connected slots of the first signal have run, so a gain they set for
    // this index is the one announced.
    emit valueChanged(index, value(index));
}

unsigned int MicSync::current() const
{
    return m_current;
}

void MicSync::setValue(unsigned int index, int value)
{
    // The range test must come first, because at() requires a valid index.
    if (index >= static_cast<unsigned int>(m_values.size()) || m_values.at(static_cast<int>(index)) == value)
        return;
    m_values[static_cast<int>(index)] = value;
    emit valueChanged(index, value);
}

int MicSync::value(unsigned int index) const
{
    if (index >= static_cast<unsigned int>(m_values.size()))
        return 0;
    return m_values.at(static_cast<int>(index));
}

unsigned int MicSync::count() const
{
    return static_cast<unsigned int>(m_values.size());
}
