/*
 * Computes a receive and a transmit visibility from the mode and the transmitter flag, and sends
 * both after an accepted input. One needs WFM and the other excludes it, so the two are never true
 * together.
 */
#include "MediatorWFM.h"

MediatorWFM::MediatorWFM(QObject* parent) : QObject(parent) {}

bool MediatorWFM::rxControlsVisible() const
{
    return m_modulation == DeviceFunctionsAbstract::WFM;
}

bool MediatorWFM::txControlsVisible() const
{
    // With a transmitter, AM gives true here and false for the receive controls.
    return m_modulation != DeviceFunctionsAbstract::WFM && m_modulation != DeviceFunctionsAbstract::DRM
           && m_txAvalible;
}

void MediatorWFM::setModulation(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_modulation)
        return;
    m_modulation = mode;
    emit modulationChanged(mode);
    update();
}

void MediatorWFM::setTxAvalible(bool available)
{
    if (available == m_txAvalible)
        return;
    m_txAvalible = available;
    emit txAvalibleChanged(available);
    update();
}

void MediatorWFM::update()
{
    emit rxControlsVisibleChanged(rxControlsVisible());
    emit txControlsVisibleChanged(txControlsVisible());
}
