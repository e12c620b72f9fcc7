#pragma once

#include "AudioDeviceFormat.h"
#include "AudioDeviceInfo.h"
#include "AudioMode.h"
#include "ContractGlobal.h"

#include <QObject>
#include <list>
#include <memory>

class AudioDeviceAbstract;

// The sound-device plug-in's control: lists the computer's audio devices and
// makes streams on them.
class TARVOS_CONTRACT_EXPORT SonovexControlAbstract : public QObject
{
    Q_OBJECT
public:
    explicit SonovexControlAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~SonovexControlAbstract() override;

    // The devices that have channels in that direction.
    virtual std::list<std::shared_ptr<AudioDeviceInfo>> availableDevices(AudioMode mode) = 0;
    virtual std::shared_ptr<AudioDeviceInfo> defaultDevice(AudioMode mode) = 0;
    // A new stream object; an empty device pointer means no device in that
    // direction.
    virtual std::shared_ptr<AudioDeviceAbstract> make(AudioDeviceFormat& inputFormat,
                                                      std::shared_ptr<AudioDeviceInfo> input,
                                                      AudioDeviceFormat& outputFormat,
                                                      std::shared_ptr<AudioDeviceInfo> output) = 0;
    // Reads the computer's devices again when they changed since the last
    // reading (a card plugged in, a sound server started); true when they
    // did, and the next availableDevices() lists them. Open streams go on.
    virtual bool refreshDevices() { return false; }
};
