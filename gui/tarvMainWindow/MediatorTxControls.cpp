/*
 * Derives two visibility flags from the device state and the list of modes. Every setter that
 * stores a change ends in update(), which emits only when a flag flips.
 */
#include "MediatorTxControls.h"

MediatorTxControls::MediatorTxControls(QObject* parent) : QObject(parent) {}

void MediatorTxControls::setTransceivers(unsigned count)
{
    // Unlike the other setters this one emits on every call, and it leaves the mode list at its
    // size.
    m_transceivers = count;
    emit transceiversChanged(count);
    update();
}

void MediatorTxControls::setRemote(bool remote)
{
    if (remote == m_remote)
        return;
    m_remote = remote;
    emit remoteChanged(remote);
    update();
}

void MediatorTxControls::setTxAvalible(bool available)
{
    if (available == m_txAvalible)
        return;
    m_txAvalible = available;
    emit txAvalibleChanged(available);
    update();
}

void MediatorTxControls::setModulation(unsigned trx, DeviceFunctionsAbstract::Mode mode)
{
    const int index = int(trx);
    if (index < m_modes.size() && m_modes.at(index) == mode)
        return;
    // Gaps are filled with the new mode: setting index 2 on a list holding only AM gives AM, mode,
    // mode.
    while (m_modes.size() <= index)
        m_modes.append(mode);
    m_modes[index] = mode;
    emit modulationChanged(trx, mode);
    update();
}

void MediatorTxControls::update()
{
    bool transmitMode = false;
    // One entry other than WFM or DRM is enough.
    for (Mode m : m_modes)
        transmitMode = transmitMode || (m != DeviceFunctionsAbstract::WFM && m != DeviceFunctionsAbstract::DRM);
    const bool controls = m_txAvalible && transmitMode;
    const bool monMenu = controls && !m_remote;
    if (controls != m_txControlsVisible) {
        m_txControlsVisible = controls;
        emit txControlsVisibleChanged(controls);
    }
    if (monMenu != m_txMonMenuVisible) {
        m_txMonMenuVisible = monMenu;
        emit txMonMenuVisibleChanged(monMenu);
    }
}
