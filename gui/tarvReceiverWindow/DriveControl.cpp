/*
 * Relays drive values between windows through one shared object and stores none of them, so a
 * receiver connected later does not hear earlier values.
 */
#include "DriveControl.h"

namespace {
DriveControl* g_instance = nullptr;
} // namespace

DriveControl* DriveControl::instance()
{
    if (!g_instance)
        g_instance = new DriveControl();
    return g_instance;
}

DriveControl::~DriveControl()
{
    // Clearing the pointer lets a later instance() build a new object instead of returning a
    // deleted one.
    if (g_instance == this)
        g_instance = nullptr;
}

void DriveControl::setDrive(QObject* origin, quint32 band, quint32 mode, double value)
{
    emit driveChanged(origin, band, mode, value);
}

void DriveControl::setTone(QObject* origin, quint32 band, double value)
{
    emit toneChanged(origin, band, value);
}

void DriveControl::setSync(bool on)
{
    if (m_sync == on)
        return;
    m_sync = on;
    emit syncChanged(on);
}
