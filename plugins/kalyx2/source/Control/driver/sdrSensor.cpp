#include "Control/driver/sdrSensor.h"

#include "SensorsAbstract.h"
#include "StendAbstract.h"

#include <QtGlobal>

sdrSensor::sdrSensor(QObject* parent) : QObject(parent) {}

sdrSensor::~sdrSensor() = default;

void sdrSensor::setSensors(SensorsAbstract* p)
{
    if (!p)
        qFatal("ASSERT: \"p\" in file source/Control/driver/sdrSensor");
    m_sensors.store(p);
    p->setEnableTemperature(true);
    p->setEnableI(true);
    p->setEnableU(true);
}

void sdrSensor::setStend(StendAbstract* stend)
{
    m_stend.store(stend);
}

void sdrSensor::setData(adc_data* packet)
{
    SensorsAbstract* sensors = m_sensors.load();
    if (!packet || !sensors)
        return;
    const float volts = static_cast<float>(packet->voltage) / 10.0f;
    const float amperes = static_cast<float>(packet->current) / 100.0f;
    sensors->setU(volts);
    sensors->setI(amperes);
    sensors->setTemperature(packet->temperature);
    sensors->setPowerPeak(packet->powerPeak);
    sensors->setPowerRms(packet->powerRms);
    sensors->setSwr(packet->swr);
    if (StendAbstract* stend = m_stend.load()) {
        // The stand's current input is scaled by ten, not by a hundred.
        stend->setUpit(static_cast<double>(volts));
        stend->setIpit(static_cast<double>(static_cast<float>(packet->current) / 10.0f));
        stend->setPwr(static_cast<double>(packet->powerPeak));
    }
}
