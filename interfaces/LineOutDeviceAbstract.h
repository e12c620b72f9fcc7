#pragma once

#include "AudioDeviceAbstract.h"
#include "ContractGlobal.h"

#include <QThread>
#include <memory>

class CwCoreAbstract;

// One sink of a line-out channel: a sound-card output or a WAV recorder.
class TARVOS_CONTRACT_EXPORT LineOutDeviceAbstract : public QThread
{
    Q_OBJECT
public:
    explicit LineOutDeviceAbstract(QObject* parent = nullptr) : QThread(parent) {}
    ~LineOutDeviceAbstract() override;

    virtual bool open(AudioDeviceAbstract::audio_callback callback) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void setCwCore(std::shared_ptr<CwCoreAbstract> core) = 0;
};
