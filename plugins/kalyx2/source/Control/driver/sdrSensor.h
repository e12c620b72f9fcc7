#pragma once

#include "Control/driver/Stream/StreamPackets.h"

#include <QObject>

#include <atomic>

class SensorsAbstract;
class StendAbstract;

// Decodes the radio's sensor packets (supply voltage and current,
// temperature, transmit power and SWR) and reports them to the program's
// sensor store and, while one is attached, to the production test stand.
// setData runs on the stream's side worker; both interfaces store their
// values atomically, so they are called directly from there.
class sdrSensor : public QObject
{
    Q_OBJECT
public:
    explicit sdrSensor(QObject* parent = nullptr);
    ~sdrSensor() override;

    // p must not be null. Switches the store's voltage, current and
    // temperature displays on.
    void setSensors(SensorsAbstract* p);
    // Null detaches the stand.
    void setStend(StendAbstract* stend);
    // One sensor packet of at least 34 bytes; null is ignored, and so is
    // every packet before the sensor store is set.
    void setData(adc_data* packet);

signals:
    void sRmsPower(double value);
    void sPower(double value);
    void sSwr(double value);
    void sTemperature(double value);
    void sUpit(double value);
    void sIpit(double value);

private:
    std::atomic<SensorsAbstract*> m_sensors{nullptr};
    std::atomic<StendAbstract*> m_stend{nullptr};
};
