/*
 * Keeps one receive and one transmit antenna index per band in two maps. The switcher's change
 * signals write the receive map for the current band, and setCurrentBand reads it back and sets
 * the switcher. The transmit map is filled by callers, and setTxIndex announces a changed value
 * with txStateChanged. HF and VHF mode share the receive map.
 */
#include "AntSaver.h"

#include "AntSwitcher.h"

#include <QCoreApplication>
#include <QSettings>

AntSaver* AntSaver::instance()
{
    static QPointer<AntSaver> saver;
    if (!saver)
        saver = new AntSaver(QCoreApplication::instance(), AntSwitcher::instance());
    else if (!saver->m_switcher)
        saver->follow(AntSwitcher::instance());
    return saver;
}

AntSaver::AntSaver(QObject* parent, AntSwitcher* switcher)
    : QObject(parent)
{
    follow(switcher);
}

// Nothing is disconnected here: instance() calls this again only after the old switcher was
// deleted, and its connections went with it.
void AntSaver::follow(AntSwitcher* switcher)
{
    m_switcher = switcher;
    if (switcher) {
        connect(switcher, &AntennaSwitcherAbstract::rxHfChanged, this, &AntSaver::onHfIndexChanged);
        connect(switcher, &AntennaSwitcherAbstract::rxVhfChanged, this, &AntSaver::onVhfIndexChanged);
    }
}

bool AntSaver::rxOnly() const
{
    return m_switcher && m_switcher->isRxOnlyEnable();
}

// A new count goes back to band 0 but keeps both memories.
void AntSaver::setBandCount(uint count)
{
    if (count == m_bandCount)
        return;
    m_bandCount = count;
    m_currentBand = 0;
}

void AntSaver::setCurrentBand(uint band, bool force)
{
    if (rxOnly())
        return;
    if (!force && (band == m_currentBand || band >= m_bandCount))
        return;
    // Set before the switcher moves: its change signal comes back to the slots below, which store
    // under m_currentBand and would otherwise overwrite the old band's entry.
    m_currentBand = band;
    if (!m_switcher)
        return;
    if (m_rx.contains(band)) {
        const int index = int(m_rx.value(band));
        if (m_vhfMode)
            m_switcher->setRxVhfIndex(index);
        else
            m_switcher->setRxHfIndex(index);
    } else {
        // A first visit takes over the antenna in use; an empty box reports -1, which is stored as
        // 0.
        const int current = m_vhfMode ? m_switcher->rxVhfIndex() : m_switcher->rxHfIndex();
        m_rx.insert(band, uint(qMax(current, 0)));
    }
}

void AntSaver::setRxIndex(uint band, uint index)
{
    if (band > 15 || index > 6 || rxOnly() || band >= m_bandCount)
        return;
    m_rx.insert(band, index);
}

uint AntSaver::getRxIndex(uint band)
{
    // Asking creates the entry, so a later setCurrentBand selects antenna 0 there instead of
    // taking over the current one.
    if (!m_rx.contains(band))
        m_rx.insert(band, 0);
    return m_rx.value(band);
}

void AntSaver::setTxIndex(uint band, uint index)
{
    if (band >= m_bandCount)
        return;
    // A band without an entry counts as 0: storing 0 first emits nothing, storing 2 emits the
    // signal.
    if (!m_tx.contains(band)) {
        m_tx.insert(band, 0);
        if (index == 0)
            return;
    }
    if (m_tx.value(band) == index)
        return;
    m_tx.insert(band, index);
    emit txStateChanged();
}

uint AntSaver::getTxIndex(uint band)
{
    // This refers into the map, so a value that is too large is also replaced in the memory.
    uint& value = m_tx[band];
    if (value >= 21)
        value = 0;
    return value;
}

void AntSaver::onHfIndexChanged(int index)
{
    if (!rxOnly() && m_bandCount != 0 && !m_vhfMode && index >= 0)
        m_rx.insert(m_currentBand, uint(index));
}

void AntSaver::onVhfIndexChanged(int index)
{
    if (m_bandCount != 0 && m_vhfMode && index >= 0)
        m_rx.insert(m_currentBand, uint(index));
}

void AntSaver::writeSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("AntSaver"));
    for (auto it = m_rx.cbegin(); it != m_rx.cend(); ++it)
        settings->setValue(QStringLiteral("Band_%1").arg(it.key()), it.value());
    for (auto it = m_tx.cbegin(); it != m_tx.cend(); ++it)
        settings->setValue(QStringLiteral("TxBand_%1").arg(it.key()), it.value());
    settings->endGroup();
}

void AntSaver::readSettings(QSettings* settings)
{
    // The band count must be set before reading. A missing, negative or unreadable value becomes
    // 0, so each band has an entry afterwards.
    if (m_bandCount == 0)
        return;
    settings->beginGroup(QStringLiteral("AntSaver"));
    auto read = [settings](const QString& key) {
        bool ok = false;
        const int value = settings->value(key, -1).toInt(&ok);
        return ok && value >= 0 ? uint(value) : 0u;
    };
    for (uint band = 0; band < m_bandCount; ++band) {
        m_rx.insert(band, read(QStringLiteral("Band_%1").arg(band)));
        m_tx.insert(band, read(QStringLiteral("TxBand_%1").arg(band)));
    }
    settings->endGroup();
}
