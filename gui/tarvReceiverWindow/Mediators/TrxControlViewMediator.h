#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QObject>

class QWidget;

// Decides whether a transceiver window shows its microphone or its CW controls
// and whether its controls are locked while it transmits or tunes. Each output
// is stored and announced only when it changes.
class TrxControlViewMediator : public QObject
{
    Q_OBJECT
public:
    using Mode = DeviceFunctionsAbstract::Mode;

    // The window is not kept; `parent` is the QObject parent.
    TrxControlViewMediator(QWidget* window, QObject* parent);

    void setModulation(Mode mode);
    // The device can transmit.
    void setTransceiver(bool transceiver);
    // Transmitting or tuning; ignored while the device cannot transmit.
    void setTrxMode(bool on);
    // Force one output; it is still combined with the transceiver flag.
    void setVisibleMic(bool visible);
    void setVisibleCw(bool visible);

    bool visibleMicControls() const { return m_visibleMic; }
    bool visibleCwControls() const { return m_visibleCw; }
    bool trxMode() const { return m_trxMode; }
    bool lockControlsInTx() const { return m_trxMode; }

signals:
    void visibleMicControlsChanged(bool visible);
    void visibleCwControlsChanged(bool visible);
    void lockControlsInTxChanged(bool lock);

private:
    void recompute();

    Mode m_modulation = DeviceFunctionsAbstract::AM;
    bool m_transceiver = false;
    bool m_trxMode = false;
    bool m_visibleMic = false;
    bool m_visibleCw = false;
};
