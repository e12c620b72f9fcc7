#pragma once

#include "AudioDeviceAbstract.h"
#include "AudioDeviceFormat.h"
#include "ContractGlobal.h"

#include <QObject>

// One virtual-audio-cable channel.
class TARVOS_CONTRACT_EXPORT VacAbstract : public QObject
{
    Q_OBJECT
public:
    explicit VacAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~VacAbstract() override;

    virtual void setCallback(AudioDeviceAbstract::audio_callback callback) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void setInputGain(float gain) { Q_UNUSED(gain) }
    virtual void setOutputOutput(float gain) { Q_UNUSED(gain) }
    virtual AudioDeviceFormat format() const = 0;

signals:
    void opened();
    void closed();
    void bufferSizeChanged(uint);
};
