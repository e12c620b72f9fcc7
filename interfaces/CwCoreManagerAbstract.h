#pragma once

#include "ContractGlobal.h"

#include <QObject>
#include <memory>

class CwCoreAbstract;

// Factory of CW sidetone cores.
class TARVOS_CONTRACT_EXPORT CwCoreManagerAbstract : public QObject
{
    Q_OBJECT
public:
    explicit CwCoreManagerAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~CwCoreManagerAbstract() override;

    // Each call creates a new, independent core.
    virtual std::shared_ptr<CwCoreAbstract> make() = 0;
};
