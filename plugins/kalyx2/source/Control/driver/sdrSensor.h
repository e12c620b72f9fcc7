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
// values atomically, so they are called directly from there. A value that
// no sensor of its kind can report (not finite, or out of its range) is
// left out and counted; the stream logs the counts once a second.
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

    // The readings a packet's value is refused for, by kind.
    enum Kind : int { Temperature = 0, Power = 1, Swr = 2 };
    static constexpr int kinds = 3;
    static constexpr float minTemperature = -60.0f; // degrees Celsius
    static constexpr float maxTemperature = 150.0f;
    static constexpr float maxPower = 1000.0f;      // watts
    static constexpr float maxSwr = 1000.0f;
    // Whether `value` is one the radio's sensor of this kind can report.
    static bool plausible(Kind kind, float value);
    // Values refused so far (any thread).
    quint64 rejected(Kind kind) const;

signals:
    void sRmsPower(double value);
    void sPower(double value);
    void sSwr(double value);
    void sTemperature(double value);
    void sUpit(double value);
    void sIpit(double value);

private:
    // Counts `value` when it is not plausible; true when it is.
    bool take(Kind kind, float value);

    std::atomic<SensorsAbstract*> m_sensors{nullptr};
    std::atomic<quint64> m_rejected[kinds] = {};
    std::atomic<StendAbstract*> m_stend{nullptr};
};
