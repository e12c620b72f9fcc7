#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QList>
#include <QObject>

// Shows the main window's transmit controls and monitor menu while the device
// can transmit and at least one transceiver is in a mode that transmits.
class MediatorTxControls : public QObject
{
    Q_OBJECT
public:
    using Mode = DeviceFunctionsAbstract::Mode;

    explicit MediatorTxControls(QObject* parent = nullptr);

    unsigned transceivers() const { return m_transceivers; }
    bool remote() const { return m_remote; }
    bool txAvalible() const { return m_txAvalible; }
    // trx must be below the number of modes held.
    Mode modulation(unsigned trx) const { return m_modes.at(int(trx)); }
    int modeCount() const { return m_modes.size(); }
    bool txControlsVisible() const { return m_txControlsVisible; }
    bool txMonMenuVisible() const { return m_txMonMenuVisible; }

public slots:
    void setTransceivers(unsigned count);
    void setRemote(bool remote);
    void setTxAvalible(bool available);
    void setModulation(unsigned trx, DeviceFunctionsAbstract::Mode mode);

signals:
    void transceiversChanged(unsigned count);
    void remoteChanged(bool remote);
    void txAvalibleChanged(bool available);
    void modulationChanged(unsigned trx, DeviceFunctionsAbstract::Mode mode);
    void txControlsVisibleChanged(bool visible);
    void txMonMenuVisibleChanged(bool visible);

private:
    void update();

    unsigned m_transceivers = 1;
    bool m_remote = false;
    bool m_txAvalible = false;
    QList<Mode> m_modes{DeviceFunctionsAbstract::AM};
    bool m_txControlsVisible = false;
    bool m_txMonMenuVisible = false;
};
