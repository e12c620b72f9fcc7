#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QObject>

// Shows the microphone controls: with a transmitter, in every mode but CW,
// WFM and DRM. The output is stored and announced only when it changes.
class MediatorMicrophone : public QObject
{
    Q_OBJECT
public:
    using Mode = DeviceFunctionsAbstract::Mode;

    explicit MediatorMicrophone(QObject* parent = nullptr);

    Mode modulation() const { return m_modulation; }
    bool txAvalible() const { return m_txAvalible; }
    bool visible() const { return m_visible; }

public slots:
    void setModulation(DeviceFunctionsAbstract::Mode mode);
    void setTxAvalible(bool available);
    void update();

signals:
    void txAvalibleChanged(bool available);
    void modulationChanged(DeviceFunctionsAbstract::Mode mode);
    void visibleChanged(bool visible);

private:
    Mode m_modulation = DeviceFunctionsAbstract::AM;
    bool m_txAvalible = false;
    bool m_visible = false;
};
