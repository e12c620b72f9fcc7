/*
 * Recomputes the filter choice when an input changes and signals when the result differs from the
 * last one. The setters return early on an equal value, otherwise store it and call update, which
 * gets the decision from wanted. Inputs that do not matter in the current mode are still stored
 * and count once the mode changes.
 */
#include "DeviceFilterControl.h"

#include "FunctionsKalyx2.h"

DeviceFilterControl::DeviceFilterControl(FunctionsKalyx2* functions, QObject* parent)
    : QObject(parent)
    , m_functions(functions)
{
}

DeviceFilterControl::~DeviceFilterControl() = default;

void DeviceFilterControl::setReceivers(unsigned value)
{
    if (value == m_receivers)
        return;
    // Counts above maxReceivers are kept as given; wanted limits them before indexing the arrays.
    m_receivers = value == 0 ? 1 : value;
    update(false);
}

void DeviceFilterControl::setBandScopeEnable(bool state)
{
    if (state == m_bandScope)
        return;
    m_bandScope = state;
    update(false);
}

void DeviceFilterControl::setLpf(bool state)
{
    if (state == m_lpf)
        return;
    m_lpf = state;
    update(false);
}

void DeviceFilterControl::setAutoMode(bool state)
{
    if (state == m_autoMode)
        return;
    m_autoMode = state;
    update(false);
}

void DeviceFilterControl::setRxFreq(unsigned receiver, unsigned channel, double value)
{
    if (receiver >= maxReceivers || channel != 0)
        return;
    if (value == m_rxFreq[receiver])
        return;
    m_rxFreq[receiver] = value;
    update(false);
}

void DeviceFilterControl::setDownConverter(unsigned receiver, unsigned channel, double value)
{
    if (receiver >= maxReceivers || channel != 0)
        return;
    if (value == m_downConverter[receiver])
        return;
    m_downConverter[receiver] = value;
    update(false);
}

bool DeviceFilterControl::wanted() const
{
    if (!m_autoMode)
        return m_lpf;
    if (m_bandScope)
        return true;
    if (m_receivers == 1 || !m_functions)
        return false;
    // Frequencies outside every amateur band share one band number, so two
    // receivers outside the bands count as being in the same band.
    const unsigned count = m_receivers < maxReceivers ? m_receivers : maxReceivers;
    // The offset is added before the lookup, so 28 MHz behind a 116 MHz converter is looked up as
    // 144 MHz.
    const int reference = m_functions->getBandFromFreq(m_rxFreq[0] + m_downConverter[0]);
    for (unsigned i = 1; i < count; ++i) {
        if (m_functions->getBandFromFreq(m_rxFreq[i] + m_downConverter[i]) != reference)
            return true;
    }
    return false;
}

void DeviceFilterControl::update(bool dir)
{
    const bool state = wanted();
    // The last state starts as false, so a first result of false stays silent unless dir is set.
    if (!dir && state == m_lastState)
        return;
    // Stored before the signal, so a directly connected slot that reads lastState already sees the
    // new choice.
    m_lastState = state;
    emit lpfEnabled(state);
}
