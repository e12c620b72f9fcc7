#include "EqSync.h"

namespace {
EqSync* g_instance = nullptr;
} // namespace

EqSync* EqSync::instance()
{
    if (!g_instance)
        g_instance = new EqSync();
    return g_instance;
}

EqSync::~EqSync()
{
    if (g_instance == this)
        g_instance = nullptr;
}
