/*
 * Creates the manager on first use as a child of the application object, and with it an options
 * page that lives as long as the manager does.
 */
#include "FocusManager.h"

#include "FocusManagerOptions.h"

#include <QCoreApplication>

FocusManager* FocusManager::INSTANCE = nullptr;

FocusManager* FocusManager::instance()
{
    if (!INSTANCE)
        INSTANCE = new FocusManager(QCoreApplication::instance());
    return INSTANCE;
}

FocusManager::FocusManager(QObject* parent)
    : QObject(parent)
    , m_options(new FocusManagerOptions())
{
    m_timer.start(100, this);
}

FocusManager::~FocusManager()
{
    m_timer.stop();
    delete m_options;
    // Lets a later instance() make a new manager instead of returning a dangling pointer.
    if (INSTANCE == this)
        INSTANCE = nullptr;
}

FocusManagerOptions* FocusManager::options() const
{
    return m_options;
}

void FocusManager::timerEvent(QTimerEvent*)
{
}
