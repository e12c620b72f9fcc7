/*
 * Keeps one shared pointer, which setControl() moves in and control() copies out, so callers share
 * its ownership.
 */
#include "SonovexManager.h"

#include "SonovexControlAbstract.h"

SonovexManager* SonovexManager::instance()
{
    static SonovexManager manager;
    return &manager;
}

void SonovexManager::setControl(std::shared_ptr<SonovexControlAbstract> control)
{
    m_control = std::move(control);
}

std::shared_ptr<SonovexControlAbstract> SonovexManager::control()
{
    return m_control;
}
