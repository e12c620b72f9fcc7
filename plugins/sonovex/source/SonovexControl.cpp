/*
 * Passes device queries and stream creation on to the AudioFactory singleton and refreshing to
 * AudioDiscover, converting between the interface's device type and the framework's; it keeps no
 * state of its own.
 */
#include "SonovexControl.h"

#include "AudioDevice.h"
#include "AudioDeviceInfoAF.h"
#include "AudioDiscover.h"
#include "AudioFactory.h"

using AudioFramework::AudioDeviceInfoAF;
using AudioFramework::AudioFactory;

SonovexControl::SonovexControl(QObject* parent) : SonovexControlAbstract(parent) {}

std::list<std::shared_ptr<AudioDeviceInfo>> SonovexControl::availableDevices(AudioMode mode)
{
    std::list<std::shared_ptr<AudioDeviceInfo>> devices;
    // Pointers are appended in the factory's order and moved, which assumes its container is a
    // temporary made for this call.
    for (auto& device : AudioFactory::instance().availableDevices(mode))
        devices.push_back(std::move(device));
    return devices;
}

std::shared_ptr<AudioDeviceInfo> SonovexControl::defaultDevice(AudioMode mode)
{
    return AudioFactory::instance().defaultDevice(mode);
}

std::shared_ptr<AudioDeviceAbstract> SonovexControl::make(AudioDeviceFormat& inputFormat,
                                                          std::shared_ptr<AudioDeviceInfo> input,
                                                          AudioDeviceFormat& outputFormat,
                                                          std::shared_ptr<AudioDeviceInfo> output)
{
    // The formats go on as the caller's own objects, so any change made to them through these
    // references reaches the caller.
    return AudioFactory::instance().make(inputFormat, AudioDeviceInfoAF::from(input), outputFormat,
                                         AudioDeviceInfoAF::from(output));
}

bool SonovexControl::refreshDevices()
{
    return AudioFramework::AudioDiscover::instance().refresh();
}
