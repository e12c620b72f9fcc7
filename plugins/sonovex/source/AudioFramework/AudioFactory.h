#pragma once

#include "AudioDeviceFormat.h"

#include <list>
#include <memory>

namespace AudioFramework {

class AudioDevice;
class AudioDeviceInfoAF;

// Device lists over the discovery object, and new streams. Stateless.
class AudioFactory
{
public:
    static AudioFactory& instance();

    std::list<std::shared_ptr<AudioDeviceInfoAF>> availableDevices(int mode);
    std::shared_ptr<AudioDeviceInfoAF> defaultDevice(int mode);
    // A new closed stream on copies of the formats and descriptions.
    std::shared_ptr<AudioDevice> make(AudioDeviceFormat& inputFormat, std::shared_ptr<AudioDeviceInfoAF> input,
                                      AudioDeviceFormat& outputFormat, std::shared_ptr<AudioDeviceInfoAF> output);
    // Reads the devices again where they changed (AudioDiscover::refresh).
    bool discover();
};

} // namespace AudioFramework
