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

private:
    KnobControl() = default;

    int m_stepId = StepAdaptive;
};
