#pragma once

#include <QObject>

// Knob step settings of the front panel: the knob step id 0..4 selects
// acceleration (0) or a fixed multiplier of the tuning steps (1, 10, 50, 100
// for ids 1..4).
class KnobControl : public QObject
{
    Q_OBJECT
public:
    enum StepId { StepAdaptive = 0, Step1 = 1, Step10 = 2, Step50 = 3, Step100 = 4 };

    // Built on first use, destroyed at process exit.
    static KnobControl* instance();

public slots:
    // Next step id (0 after 4), announced.
    void switchStep();
    // The id limited to 0..4; no signal.
    void setCurrentStepId(int id);
    // Multiplier of the current step id: 1 for ids 0 and 1, 10, 50, 100.
    int currentStep() const;

signals:
    void stepChanged(int id);
    // Knob turns of transceiver n (and channel): the tuning knobs in Hz
    // scaled by the knob's acceleration, the "2" forms in raw detents while a
    // fixed step id is selected; the level knobs in detents.
    void vfoChanged(quint32 trx, quint32 channel, int hz);
    void ifChanged(quint32 trx, quint32 channel, int hz);
    void vfoChanged2(quint32 trx, quint32 channel, int steps);
    void ifChanged2(quint32 trx, quint32 channel, int steps);
    void stepsSQLChanged(quint32 trx, int steps);
    void stepsSHIFTChanged(quint32 trx, int steps);
    void stepsWIDTHChanged(quint32 trx, int steps);
    void stepsRFChanged(quint32 trx, int steps);
    void stepsPwrChanged(int steps);
    void stepsMicChanged(int steps);
    void stepsCWChanged(int steps);

private:
    KnobControl() = default;

    int m_stepId = StepAdaptive;
};
