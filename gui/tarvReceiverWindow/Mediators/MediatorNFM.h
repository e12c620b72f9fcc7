#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QObject>

// Shows the NFM receive and transmit controls. Both outputs are computed on
// demand and announced after every accepted input change.
class MediatorNFM : public QObject
{
    Q_OBJECT
public:
    using Mode = DeviceFunctionsAbstract::Mode;

    explicit MediatorNFM(QObject* parent = nullptr);

    Mode modulation() const { return m_modulation; }
    bool txAvalible() const { return m_txAvalible; }
    bool rxControlsVisible() const;
    bool txControlsVisible() const;

public slots:
    void setModulation(DeviceFunctionsAbstract::Mode mode);
    void setTxAvalible(bool available);
    // Announces both outputs again.
    void update();

signals:
    void txAvalibleChanged(bool available);
    void modulationChanged(DeviceFunctionsAbstract::Mode mode);
    void rxControlsVisibleChanged(bool visible);
    void txControlsVisibleChanged(bool visible);

private:
    Mode m_modulation = DeviceFunctionsAbstract::AM;
    bool m_txAvalible = false;
};
