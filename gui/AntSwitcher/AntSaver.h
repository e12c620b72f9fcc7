#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>

class AntSwitcher;
class QSettings;

// Remembers, for every band, the receive and the transmit antenna last used
// there, and puts the receive antenna back on the switcher when the band is
// selected again. One for the whole program; bands are numbered 0 .. band
// count - 1 as in the transceiver windows' band list. While the switcher's
// RX ANT mode is on, nothing enters the receive memory. GUI thread only.
class AntSaver : public QObject
{
    Q_OBJECT
public:
    // The program's memory, created on first use as a child of the
    // application object, following AntSwitcher::instance(): the window
    // deletes its switcher when it goes, and the memory then follows the
    // switcher of the next window that asks for it.
    static AntSaver* instance();
    // A memory of its own that follows the given switcher (tests).
    AntSaver(QObject* parent, AntSwitcher* switcher);

    void setBandCount(uint count);
    uint bandCount() const { return m_bandCount; }
    void setCurrentBand(uint band, bool force);
    uint currentBand() const { return m_currentBand; }
    void setVhfMode(bool vhf) { m_vhfMode = vhf; }
    bool vhfMode() const { return m_vhfMode; }
    // Ignored for a band above 15 or beyond the count, an index above 6, or
    // while RX ANT mode is on.
    void setRxIndex(uint band, uint index);
    uint getRxIndex(uint band);
    void setTxIndex(uint band, uint index);
    uint getTxIndex(uint band);
    // Whether the band has an entry (tests).
    bool hasRxEntry(uint band) const { return m_rx.contains(band); }
    bool hasTxEntry(uint band) const { return m_tx.contains(band); }

    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

public slots:
    void onHfIndexChanged(int index);
    void onVhfIndexChanged(int index);

signals:
    void txStateChanged();

private:
    bool rxOnly() const;
    void follow(AntSwitcher* switcher);

    QPointer<AntSwitcher> m_switcher;
    bool m_vhfMode = false;
    uint m_bandCount = 0;
    uint m_currentBand = 0;
    QMap<uint, uint> m_rx;
    QMap<uint, uint> m_tx;
};
