#pragma once

#include "ContractGlobal.h"

#include <QObject>

class BridgeAbstract;

// A new-style plug-in: given the service bridge at start-up, in which it
// registers what it offers and from which it takes what it needs.
class TARVOS_CONTRACT_EXPORT PluginAbstract : public QObject
{
    Q_OBJECT
public:
    explicit PluginAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~PluginAbstract() override;

    virtual void initialize(BridgeAbstract& bridge) = 0;
    // Called at shut-down, before the root object is deleted.
    virtual void finalize() = 0;
    virtual bool isInitialized() const = 0;
};

Q_DECLARE_INTERFACE(PluginAbstract, TARVOS_NEW_PLUGIN_IID)
