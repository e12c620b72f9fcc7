/*
 * Combines the mode and the transmitter flag into one stored visibility. The setters lead to
 * update(), which compares the new result with the stored one. The initial false already fits AM
 * without a transmitter, so the constructor needs no update().
 */
#include "MediatorMicrophone.h"

MediatorMicrophone::MediatorMicrophone(QObject* parent) : QObject(parent) {}

void MediatorMicrophone::setModulation(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_modulation)
        return;
    m_modulation = mode;
    emit modulationChanged(mode);
    update();
}

void MediatorMicrophone::setTxAvalible(bool available)
{
    if (available == m_txAvalible)
        return;
    m_txAvalible = available;
    emit txAvalibleChanged(available);
    update();
}

void MediatorMicrophone::update()
{
    const bool visible = m_txAvalible && m_modulation != DeviceFunctionsAbstract::CW
                         && m_modulation != DeviceFunctionsAbstract::WFM
                         && m_modulation != DeviceFunctionsAbstract::DRM;
    // Going from AM to USB with a transmitter gives true twice and ends here.
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged(visible);
}
