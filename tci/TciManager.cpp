#include "TciManager.h"

TciManager& TciManager::instance()
{
    static TciManager INSTANCE;
    return INSTANCE;
}

TciManager::TciManager()
    : QThread(nullptr)
    , m_trxState(true, nullptr)
{
}

TciManager::~TciManager()
{
    if (isRunning()) {
        quit();
        wait();
    }
}

Kestrova::TciTrxState& TciManager::trxState()
{
    return m_trxState;
}
