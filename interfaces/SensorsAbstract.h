#pragma once

#include "ContractGlobal.h"

#include <QObject>

// The program's store of meter and sensor values: ADC and signal levels per
// receiver, transmit power and SWR, supply voltage and current, temperature.
class TARVOS_CONTRACT_EXPORT SensorsAbstract : public QObject
{
    Q_OBJECT
public:
    explicit SensorsAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~SensorsAbstract() override;

    virtual void setRxAdc(uint receiver, float re, float im) = 0;
    virtual void rxAdc(uint receiver, float& re, float& im) = 0;
    virtual void setRxDbm(uint receiver, uint channel, float dBm) = 0;
    virtual float rxDbm(uint receiver, uint channel) = 0;
    virtual void setPowerRms(float value) = 0;
    virtual float powerRms() const = 0;
    virtual void setPowerPeak(float value) = 0;
    virtual float powerPeak() const = 0;
    virtual void setSwr(float value) = 0;
    virtual float swr() const = 0;
    // Supply voltage.
    virtual void setU(float value) = 0;
    virtual float u() const = 0;
    // Supply current.
    virtual void setI(float value) = 0;
    virtual float i() const = 0;
    virtual void setTemperature(float value) = 0;
    virtual float temperature() const = 0;
    virtual void setWfmStereo(uint receiver, bool state) = 0;
    virtual bool wfmStereo(uint receiver) const = 0;
    // Whether voltage, current and temperature are shown.
    virtual void setEnableU(bool state) = 0;
    virtual bool enableU() const = 0;
    virtual void setEnableI(bool state) = 0;
    virtual bool enableI() const = 0;
    virtual void setEnableTemperature(bool state) = 0;
    virtual bool enableTemperature() const = 0;

public slots:
    virtual void setSwrCoeff(float value) = 0;

signals:
    void rxAdcChanged(uint receiver, float re, float im);
    void rxDbmChanged(uint receiver, uint channel, float value);
    void powerRmsChanged(float value);
    void powerPeakChanged(float value);
    void powerSwrChanged(float value);
    void wfmStereoChanged(uint receiver, bool state);
    void uChanged(float value);
    void iChanged(float value);
    void temperatureChanged(float value);
    void enableUChanged(bool);
    void enableIChanged(bool);
};
