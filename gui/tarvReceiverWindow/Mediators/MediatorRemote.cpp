/*
 * Reports the remote flag as a visibility. Mode and transmitter do not enter into the result, yet
 * a change of either sends it again through update(), so listeners must cope with the same value
 * twice.
 */
#include "MediatorRemote.h"

MediatorRemote::MediatorRemote(QObject* parent) : QObject(parent) {}

void MediatorRemote::setModulation(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_modulation)
        return;
    m_modulation = mode;
    emit modulationChanged(mode);
    update();
}

void MediatorRemote::setTxAvalible(bool available)
{
    if (available == m_txAvalible)
        return;
    m_txAvalible = available;
    emit txAvalibleChanged(available);
    update();
}

void MediatorRemote::setRemote(bool remote)
{
    if (remote == m_remote)
        return;
    m_remote = remote;
    emit remoteChanged(remote);
    update();
}

void MediatorRemote::update()
{
    emit visibleRemoteControlsChanged(m_remote);
}
