/*
 * Keeps the antenna indexes the switcher announces, limited to the name lists that were set. The
 * switcher's four signals reach the index slots, which share store(); an index that arrives while
 * its list is empty is dropped, so the lists have to be set first. The ADC and DAC states depend
 * on their enable flags in the same way.
 */
#include "AntSwControlInd.h"

#include "AntSwitcher.h"
#include "CheckedConnect.h"

#include <QtGlobal>

AntSwControlInd::AntSwControlInd(QObject* parent, AntSwitcher* switcher)
    : QObject(parent)
{
    if (!switcher)
        switcher = AntSwitcher::instance();
    CHECKED_CONNECT(switcher, &AntennaSwitcherAbstract::rxHfChanged, this, &AntSwControlInd::setRxHfIndex);
    // The signal is overloaded, so the int version is named.
    CHECKED_CONNECT(switcher, qOverload<int>(&AntSwitcher::txHfChanged), this, &AntSwControlInd::setTxHfIndex);
    CHECKED_CONNECT(switcher, &AntennaSwitcherAbstract::rxVhfChanged, this, &AntSwControlInd::setRxVhfIndex);
    CHECKED_CONNECT(switcher, &AntennaSwitcherAbstract::txVhfChanged, this, &AntSwControlInd::setTxVhfIndex);
}

bool AntSwControlInd::isEnable() const
{
    return m_enableAdcIn || m_enableDacOut || !m_rxHf.isEmpty() || !m_txHf.isEmpty() || !m_rxVhf.isEmpty()
        || !m_txVhf.isEmpty();
}

void AntSwControlInd::store(int* stored, int index, const QStringList& names)
{
    // With three names, 7 is stored as 2 and -1 as 0.
    if (names.isEmpty() || index == *stored)
        return;
    *stored = qBound(0, index, names.size() - 1);
}

void AntSwControlInd::setRxHfIndex(int index)
{
    store(&m_rxHfIndex, index, m_rxHf);
}

void AntSwControlInd::setTxHfIndex(int index)
{
    store(&m_txHfIndex, index, m_txHf);
}

void AntSwControlInd::setRxVhfIndex(int index)
{
    store(&m_rxVhfIndex, index, m_rxVhf);
}

void AntSwControlInd::setTxVhfIndex(int index)
{
    store(&m_txVhfIndex, index, m_txVhf);
}

void AntSwControlInd::setAdcIn(bool state)
{
    if (m_enableAdcIn)
        m_adcIn = state;
}

void AntSwControlInd::setDacOut(bool state)
{
    if (m_enableDacOut)
        m_dacOut = state;
}

void AntSwControlInd::setVfo(uint vfo, double hz)
{
    if (vfo > 1)
        return;
    double& stored = vfo == 0 ? m_vfoA : m_vfoB;
    // The comparison is relative, about one part in 10^12.
    if (!qFuzzyCompare(stored, hz))
        stored = hz;
}
