#pragma once

#include "CwCoreManagerAbstract.h"

// The factory of CW sidetone cores offered to plug-ins through the bridge.
class CwCoreManager : public CwCoreManagerAbstract
{
    Q_OBJECT
public:
    static CwCoreManager* instance();

    // A new, independent sidetone core, open, without parent.
    std::shared_ptr<CwCoreAbstract> make() override;

private:
    CwCoreManager() = default;
};
