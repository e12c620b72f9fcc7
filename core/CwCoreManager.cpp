/*
 * One shared factory; each make() returns a fresh core owned by its callers.
 */
#include "CwCoreManager.h"

#include "CwCoreProcessor.h"

CwCoreManager* CwCoreManager::instance()
{
    static CwCoreManager manager;
    return &manager;
}

std::shared_ptr<CwCoreAbstract> CwCoreManager::make()
{
    return std::make_shared<CwCoreProcessor>();
}
