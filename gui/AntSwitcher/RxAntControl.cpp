/*
 * Keeps the normal and the receive-only antenna choice apart, so that leaving the mode can hand
 * back the antenna chosen before it.
 */
#include "RxAntControl.h"

RxAntControl::RxAntControl(QObject* parent)
    : QObject(parent)
{
}

void RxAntControl::setAnt(int index)
{
    if (m_ant == index || m_enableRxAnt)
        return;
    m_ant = index;
    emit antChanged(index);
}

void RxAntControl::setRxAnt(int index)
{
    if (m_rxAnt == index)
        return;
    m_rxAnt = index;
    // With the mode off the choice is only stored; setEnableRxAnt(true) sends it later.
    if (m_enableRxAnt)
        emit antChanged(index);
}

void RxAntControl::setEnableRxAnt(bool enable)
{
    if (m_enableRxAnt == enable)
        return;
    m_enableRxAnt = enable;
    if (enable)
        emit antChanged(m_rxAnt);
    else
        emit antRestore(m_ant);
}
