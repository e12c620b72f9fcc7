#pragma once

#include "AudioMode.h"
#include "ContractGlobal.h"

#include <QMetaType>
#include <QString>
#include <memory>

// Description of one audio device in one direction, always held by
// std::shared_ptr. The sound-device plug-in implements it.
class TARVOS_CONTRACT_EXPORT AudioDeviceInfo
{
public:
    // The text shown to the user: the driver's name, ": " and the device's.
    virtual QString name() const = 0;
    virtual AudioMode mode() const = 0;
    virtual int maxChannels() const = 0;
    virtual int defaultSampleRate() const = 0;
    virtual ~AudioDeviceInfo();
};

Q_DECLARE_METATYPE(std::shared_ptr<AudioDeviceInfo>)
