/*
 * Derives two visibilities from the mode and the transmitter flag without storing them. An
 * accepted input makes update() send both, receive first, even if neither differs from before.
 */
#include "MediatorNFM.h"

MediatorNFM::MediatorNFM(QObject* parent) : QObject(parent) {}

bool MediatorNFM::rxControlsVisible() const
{
    // WFM shares the receive controls but not the transmit ones.
    return m_modulation == DeviceFunctionsAbstract::NFM || m_modulation == DeviceFunctionsAbstract::WFM;
}

bool MediatorNFM::txControlsVisible() const
{
    return m_modulation == DeviceFunctionsAbstract::NFM && m_txAvalible;
}

void MediatorNFM::setModulation(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_modulation)
        return;
    m_modulation = mode;
    emit modulationChanged(mode);
    update();
}

void MediatorNFM::setTxAvalible(bool available)
{
    if (available == m_txAvalible)
        return;
    m_txAvalible = available;
    emit txAvalibleChanged(available);
    update();
}

void MediatorNFM::update()
{
    emit rxControlsVisibleChanged(rxControlsVisible());
    emit txControlsVisibleChanged(txControlsVisible());
}
