#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QObject>

// Shows the DRM receive controls. The output is computed on demand and
// announced after every accepted input change.
class MediatorDRM : public QObject
{
    Q_OBJECT
public:
    using Mode = DeviceFunctionsAbstract::Mode;

    explicit MediatorDRM(QObject* parent = nullptr);

    Mode modulation() const { return m_modulation; }
    bool txAvalible() const { return m_txAvalible; }
    bool rxControlsVisible() const;

public slots:
    void setModulation(DeviceFunctionsAbstract::Mode mode);
    void setTxAvalible(bool available);
    // Announces the output again.
    void update();

signals:
    void txAvalibleChanged(bool available);
    void modulationChanged(DeviceFunctionsAbstract::Mode mode);
    void rxControlsVisibleChanged(bool visible);

private:
    Mode m_modulation = DeviceFunctionsAbstract::AM;
    bool m_txAvalible = false;
};
