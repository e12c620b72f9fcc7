/*
 * Derives one visibility from the mode and a transmitter flag. The setters drop a repeated value
 * and store a new one before emitting, so a slot that calls rxControlsVisible() already gets the
 * new result.
 */
#include "MediatorDRM.h"

MediatorDRM::MediatorDRM(QObject* parent) : QObject(parent) {}

bool MediatorDRM::rxControlsVisible() const
{
    return m_modulation == DeviceFunctionsAbstract::DRM && m_txAvalible;
}

void MediatorDRM::setModulation(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_modulation)
        return;
    m_modulation = mode;
    emit modulationChanged(mode);
    update();
}

void MediatorDRM::setTxAvalible(bool available)
{
    if (available == m_txAvalible)
        return;
    m_txAvalible = available;
    emit txAvalibleChanged(available);
    update();
}

void MediatorDRM::update()
{
    emit rxControlsVisibleChanged(rxControlsVisible());
}
