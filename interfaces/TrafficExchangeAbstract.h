#pragma once

#include "ContractGlobal.h"

#include <QObject>

// The status-bar indicator of network data exchange.
class TARVOS_CONTRACT_EXPORT TrafficExchangeAbstract : public QObject
{
    Q_OBJECT
public:
    explicit TrafficExchangeAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~TrafficExchangeAbstract() override;

    // Shows or hides the indicator.
    virtual void setEnable(bool state) = 0;
    // The two traffic figures: received and sent.
    virtual void setTraffic(int received, int sent) = 0;
};
