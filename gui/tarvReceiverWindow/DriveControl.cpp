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
    if (g_instance == this)
        g_instance = nullptr;
}
