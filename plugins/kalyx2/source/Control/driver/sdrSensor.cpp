#include "Control/driver/sdrSensor.h"

#include "SensorsAbstract.h"
#include "StendAbstract.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>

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

bool sdrSensor::plausible(Kind kind, float value)
{
    // What the radio's sensors can report; a value beyond it (not a
    // number, infinite, 1e38) is a damaged or forged packet.
    switch (kind) {
    case Temperature:
        return std::isfinite(value) && value >= minTemperature && value <= maxTemperature;
    case Power:
        return std::isfinite(value) && value >= 0.0f && value <= maxPower;
    case Swr:
        return std::isfinite(value) && value >= 0.0f && value <= maxSwr;
    }
    return false;
}

bool sdrSensor::take(Kind kind, float value)
{
    if (plausible(kind, value))
        return true;
    m_rejected[kind].fetch_add(1, std::memory_order_relaxed);
    return false;
}

quint64 sdrSensor::rejected(Kind kind) const
{
    return m_rejected[kind].load(std::memory_order_relaxed);
}

void sdrSensor::setData(adc_data* packet)
{
    SensorsAbstract* sensors = m_sensors.load();
    if (!packet || !sensors)
        return;
    const float volts = static_cast<float>(packet->voltage) / 10.0f;
    const float amperes = static_cast<float>(packet->current) / 100.0f;
    // The floats are read unaligned: the packet packs them at odd offsets.
    float temperature, powerRms, swr, powerPeak;
    std::memcpy(&temperature, &packet->temperature, sizeof temperature);
    std::memcpy(&powerRms, &packet->powerRms, sizeof powerRms);
    std::memcpy(&swr, &packet->swr, sizeof swr);
    std::memcpy(&powerPeak, &packet->powerPeak, sizeof powerPeak);
    // Each value that cannot be a reading is left out and counted; the
    // others of the packet still count.
    const bool peakOk = take(Power, powerPeak);
    sensors->setU(volts);
    sensors->setI(amperes);
    if (take(Temperature, temperature))
        sensors->setTemperature(temperature);
    if (peakOk)
        sensors->setPowerPeak(powerPeak);
    if (take(Power, powerRms))
        sensors->setPowerRms(powerRms);
    if (take(Swr, swr))
        sensors->setSwr(swr);
    if (StendAbstract* stend = m_stend.load()) {
        // The stand's current input is scaled by ten, not by a hundred.
        stend->setUpit(static_cast<double>(volts));
        stend->setIpit(static_cast<double>(static_cast<float>(packet->current) / 10.0f));
        if (peakOk)
            stend->setPwr(static_cast<double>(powerPeak));
    }
}
