#pragma once

#include "ContractGlobal.h"

#include <QObject>

class QWidget;
class DeviceManagerAbstract;

// An optional outside manager plug-in: given the state hub and shown as a
// page of the options dialog.
class TARVOS_CONTRACT_EXPORT ManagerAbstract : public QObject
{
    Q_OBJECT
public:
    explicit ManagerAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~ManagerAbstract() override;

    // The plug-in's options page.
    virtual QWidget* getGui() = 0;

public slots:
    virtual void setManager(DeviceManagerAbstract* manager) = 0;
    virtual void setSMeter(uint tranceiver, uint channel, double value)
    {
        Q_UNUSED(tranceiver) Q_UNUSED(channel) Q_UNUSED(value)
    }
    virtual void setPowerMeter(uint tranceiver, uint channel, double value)
    {
        Q_UNUSED(tranceiver) Q_UNUSED(channel) Q_UNUSED(value)
    }
    virtual void setSwrMeter(uint tranceiver, uint channel, double value)
    {
        Q_UNUSED(tranceiver) Q_UNUSED(channel) Q_UNUSED(value)
    }
    virtual void setMicMeter(uint tranceiver, uint channel, double value)
    {
        Q_UNUSED(tranceiver) Q_UNUSED(channel) Q_UNUSED(value)
    }
};

Q_DECLARE_INTERFACE(ManagerAbstract, TARVOS_PLUGIN_IID)
