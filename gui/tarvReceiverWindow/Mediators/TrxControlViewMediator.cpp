/*
 * Maps mode and transmit ability to a choice between two control groups. The mode and transceiver
 * setters go through recompute(), while the transmit state is passed straight on as the lock.
 */
#include "TrxControlViewMediator.h"

TrxControlViewMediator::TrxControlViewMediator(QWidget* window, QObject* parent)
    : QObject(parent)
{
    Q_UNUSED(window)
}

void TrxControlViewMediator::setModulation(Mode mode)
{
    if (mode == m_modulation)
        return;
    m_modulation = mode;
    recompute();
}

void TrxControlViewMediator::setTransceiver(bool transceiver)
{
    if (transceiver == m_transceiver)
        return;
    m_transceiver = transceiver;
    recompute();
}

void TrxControlViewMediator::setTrxMode(bool on)
{
    if (!m_transceiver || on == m_trxMode)
        return;
    m_trxMode = on;
    emit lockControlsInTxChanged(on);
}

void TrxControlViewMediator::setVisibleMic(bool visible)
{
    // A forced value lasts until the next recompute(), which sets it from the mode again.
    const bool value = visible && m_transceiver;
    if (value == m_visibleMic)
        return;
    m_visibleMic = value;
    emit visibleMicControlsChanged(value);
}

void TrxControlViewMediator::setVisibleCw(bool visible)
{
    const bool value = visible && m_transceiver;
    if (value == m_visibleCw)
        return;
    m_visibleCw = value;
    emit visibleCwControlsChanged(value);
}

void TrxControlViewMediator::recompute()
{
    // Without a transceiver both end up false; with one, CW hides the microphone controls first
    // and then shows its own.
    setVisibleMic(m_modulation != DeviceFunctionsAbstract::CW);
    setVisibleCw(m_modulation == DeviceFunctionsAbstract::CW);
}
