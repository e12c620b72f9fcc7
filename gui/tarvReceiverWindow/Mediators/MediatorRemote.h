#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QObject>

// Shows the controls that only a remote device has. The output is announced
// after every accepted input change.
class MediatorRemote : public QObject
{
    Q_OBJECT
public:
    using Mode = DeviceFunctionsAbstract::Mode;

    explicit MediatorRemote(QObject* parent = nullptr);

    Mode modulation() const { return m_modulation; }
    bool txAvalible() const { return m_txAvalible; }
    bool remote() const { return m_remote; }

public slots:
    void setModulation(DeviceFunctionsAbstract::Mode mode);
    void setTxAvalible(bool available);
    void setRemote(bool remote);
    // Announces the output again.
    void update();

signals:
    void txAvalibleChanged(bool available);
    void modulationChanged(DeviceFunctionsAbstract::Mode mode);
    void remoteChanged(bool remote);
    void visibleRemoteControlsChanged(bool visible);

private:
    Mode m_modulation = DeviceFunctionsAbstract::AM;
    bool m_txAvalible = false;
    bool m_remote = false;
};
