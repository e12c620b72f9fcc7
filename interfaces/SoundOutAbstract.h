#pragma once

#include "AudioDeviceAbstract.h"
#include "AudioDeviceFormat.h"
#include "ContractGlobal.h"

#include <QObject>
#include <memory>

class CwCoreAbstract;

// The PC sound-card route: headphones and microphone, with CW sidetone.
class TARVOS_CONTRACT_EXPORT SoundOutAbstract : public QObject
{
    Q_OBJECT
public:
    explicit SoundOutAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~SoundOutAbstract() override;

    virtual void setCallback(AudioDeviceAbstract::audio_callback callback) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isEnable() const = 0;
    virtual void setLevel(float level) { Q_UNUSED(level) }
    virtual AudioDeviceFormat format() const = 0;
    virtual std::shared_ptr<CwCoreAbstract> cwCore() const = 0;

signals:
    void opened();
    void closed();
    void bufferSizeChanged(uint);
};
