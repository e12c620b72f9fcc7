#include "KnobControl.h"

#include <algorithm>

KnobControl* KnobControl::instance()
{
    static KnobControl INSTANCE;
    return &INSTANCE;
}

void KnobControl::switchStep()
{
    m_stepId = m_stepId < Step100 ? m_stepId + 1 : StepAdaptive;
    emit stepChanged(m_stepId);
}

void KnobControl::setCurrentStepId(int id)
{
    m_stepId = std::clamp(id, static_cast<int>(StepAdaptive), static_cast<int>(Step100));
}

int KnobControl::currentStep() const
{
    switch (m_stepId) {
    case Step10:
        return 10;
    case Step50:
        return 50;
    case Step100:
        return 100;
    default:
        return 1;
    }
}
