/*
 * Sits between two combos and their listeners, in both directions. A new index in a combo reaches
 * onRx or onTx, which split it into an antenna or the third position and emit the matching
 * signals. The HF, ADC-input and DAC-output setters store the new state first and then move the
 * combo, whose index change runs the same two slots; the comparison with the stored value at their
 * start ends the echo when a listener hands a report back.
 */
#include "AntSwitchAdapter.h"

#include "CheckedConnect.h"
#include "Options.h"

#include <QComboBox>

#include <new>

namespace {

// The combo index of the ADC input or DAC output.
constexpr int thirdPosition = 2;

} // namespace

AntSwitchAdapter::AntSwitchAdapter(Options* page, QObject* parent)
    : QObject(parent)
{
    if (!page)
        throw std::bad_alloc();
    m_rx = page->cbRxHfAntSw;
    m_tx = page->cbTxHfAntSw;
    CHECKED_CONNECT(m_rx, SIGNAL(currentIndexChanged(int)), this, SLOT(onRx(int)));
    CHECKED_CONNECT(m_tx, SIGNAL(currentIndexChanged(int)), this, SLOT(onTx(int)));
}

void AntSwitchAdapter::emitStates()
{
    // Called directly, because setting a combo to the index it already has emits no signal.
    onRx(m_rx->currentIndex());
    onTx(m_tx->currentIndex());
}

void AntSwitchAdapter::setRxHfSw(unsigned antenna)
{
    if (antenna > 1 || antenna == m_rxHf)
        return;
    m_rxHf = antenna;
    if (!m_adcIn)
        m_rx->setCurrentIndex(static_cast<int>(antenna));
}

void AntSwitchAdapter::setTxHfSw(unsigned antenna)
{
    if (antenna > 1 || antenna == m_txHf)
        return;
    m_txHf = antenna;
    if (!m_dacOut)
        m_tx->setCurrentIndex(static_cast<int>(antenna));
}

void AntSwitchAdapter::setRxVhfSw(unsigned antenna)
{
    Q_UNUSED(antenna)
}

void AntSwitchAdapter::setTxVhfSw(unsigned antenna)
{
    Q_UNUSED(antenna)
}

void AntSwitchAdapter::setAdcIn(bool state)
{
    if (state == m_adcIn)
        return;
    // Set before the combo moves: on the way back onRx then finds the flag clear and reports only
    // the antenna.
    m_adcIn = state;
    m_rx->setCurrentIndex(state ? thirdPosition : static_cast<int>(m_rxHf));
}

void AntSwitchAdapter::setDacOut(bool state)
{
    if (state == m_dacOut)
        return;
    m_dacOut = state;
    m_tx->setCurrentIndex(state ? thirdPosition : static_cast<int>(m_txHf));
}

void AntSwitchAdapter::onRx(int index)
{
    if (index == thirdPosition) {
        m_adcIn = true;
        emit adcInChanged(true);
    } else if (index == 0 || index == 1) {
        // Only reported: m_rxHf changes in setRxHfSw alone.
        emit rxHfChanged(static_cast<unsigned>(index));
        if (m_adcIn) {
            m_adcIn = false;
            emit adcInChanged(false);
        }
    }
}

void AntSwitchAdapter::onTx(int index)
{
    if (index == thirdPosition) {
        m_dacOut = true;
        emit dacOutChanged(true);
    } else if (index == 0 || index == 1) {
        emit txHfChanged(static_cast<unsigned>(index));
        if (m_dacOut) {
            m_dacOut = false;
            emit dacOutChanged(false);
        }
    }
}
