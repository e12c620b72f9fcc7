/*
 * Setter calls become signals on one shared object, created on first use and forgotten again when
 * it is deleted.
 */
#include "EqSync.h"

namespace {
EqSync* g_instance = nullptr;
} // namespace

EqSync* EqSync::instance()
{
    if (!g_instance)
        g_instance = new EqSync(nullptr);
    return g_instance;
}

EqSync::EqSync(QObject* parent)
    : QObject(parent)
{
}

EqSync::~EqSync()
{
    // An object built directly through the public constructor must not clear the shared one.
    if (g_instance == this)
        g_instance = nullptr;
}

void EqSync::setTxEqEnable(int tranceiver, bool state)
{
    if (state == m_enable)
        return;
    m_enable = state;
    emit txEqEnable(tranceiver, state);
}

void EqSync::setTxEqValue(int tranceiver, QList<int>& values)
{
    const QList<int> copy = values;
    emit txEqValues(tranceiver, copy);
}
