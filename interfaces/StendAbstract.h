#pragma once

#include "ContractGlobal.h"

#include <QObject>

// The production test stand: drives the key lines of the transceiver under
// test and reports its measurements.
class TARVOS_CONTRACT_EXPORT StendAbstract : public QObject
{
    Q_OBJECT
public:
    explicit StendAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~StendAbstract() override;

public slots:
    virtual void setPTT(bool state) = 0;
    virtual void setMH31PTT(bool state) = 0;
    virtual void setDASH(bool state) = 0;
    virtual void setDOT(bool state) = 0;
    virtual bool extCtrl(uint bit) = 0;
    virtual void setGeneratorFreq(double freq) = 0;
    virtual void setUpit(double value) = 0;
    virtual double Upit() = 0;
    virtual void setIpit(double value) = 0;
    virtual double Ipit() = 0;
    virtual double Swr() = 0;
    virtual void setPwr(double value) = 0;
    virtual double Pwr() = 0;
    virtual void setAtt(bool state) = 0;
    virtual void setUpitIpitMode(bool enable) = 0;
};
