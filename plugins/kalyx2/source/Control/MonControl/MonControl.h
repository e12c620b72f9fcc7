#pragma once

#include "Control/TxMonitorAbstract.h"
#include "DeviceFunctionsAbstract.h"

#include <QObject>

class MonitorEngineAbstract;

// Decides whether the transmit monitor is on, in the engine and in the radio,
// from the user's monitor switch, two options that force it on (transmit audio
// from the virtual audio cable, a recorded voice message being sent), the mode
// of the transmitter, the tune tone and a playing voice message. Every change
// of an input recomputes the result and sends it to both. GUI thread only.
class MonControl : public QObject, public TxMonitorAbstract
{
    Q_OBJECT
public:
    // `dsp` must not be null; it outlives this object.
    explicit MonControl(MonitorEngineAbstract* dsp, QObject* parent = nullptr);
    ~MonControl() override;

    bool monitorState() const { return m_monitorState; }

public slots:
    // Each input is stored and the rule rerun only when its value changes.
    void setMonEnable(bool state);
    void setAlwaysEnabledMonSsbVac(bool state);
    void setAlwaysEnabledMonVoiceRecorder(bool state);
    void setVacTxEnable(bool state) override;
    void setToneMode(bool state) override;
    void setMode(DeviceFunctionsAbstract::Mode mode) override;
    // Only reruns the rule; the rule does not read it.
    void setTrxMode(bool state);

    // Recomputes and sends the result.
    void update();
    // Sends the last result outside tone mode again, without recomputing
    // (at every device start).
    void start();

signals:
    // The radio's monitor.
    void monChanged(bool state);

private slots:
    void setDoVoicePlay(bool state);

private:
    MonitorEngineAbstract* m_dsp;
    bool m_monitorState = false;
    bool m_monEnable = false;
    bool m_alwaysSsbVac = false;
    bool m_alwaysVoiceRecorder = false;
    bool m_vacTx = false;
    bool m_toneMode = false;
    bool m_trxMode = false;
    bool m_voicePlay = false;
    DeviceFunctionsAbstract::Mode m_txMode = DeviceFunctionsAbstract::AM;
};
