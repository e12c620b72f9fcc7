/*
 * Forwards device queries and refreshes to the one AudioDiscover object and builds streams from a
 * pair of formats and device descriptions.
 */
#include "AudioFactory.h"

#include "AudioDevice.h"
#include "AudioDeviceInfoAF.h"
#include "AudioDiscover.h"

namespace AudioFramework {

AudioFactory& AudioFactory::instance()
{
    // Constructed at the first call; since C++11 simultaneous first calls still construct just
    // one.
    static AudioFactory factory;
    return factory;
}

std::list<std::shared_ptr<AudioDeviceInfoAF>> AudioFactory::availableDevices(int mode)
{
    return AudioDiscover::instance().availableDevices(mode);
}

std::shared_ptr<AudioDeviceInfoAF> AudioFactory::defaultDevice(int mode)
{
    return AudioDiscover::instance().defaultDevice(mode);
}

std::shared_ptr<AudioDevice> AudioFactory::make(AudioDeviceFormat& inputFormat, std::shared_ptr<AudioDeviceInfoAF> input,
                                                AudioDeviceFormat& outputFormat,
                                                std::shared_ptr<AudioDeviceInfoAF> output)
{
    // The descriptions are moved on, as this call owns its pointers; the formats go by reference.
    return std::make_shared<AudioDevice>(inputFormat, std::move(input), outputFormat, std::move(output));
}

bool AudioFactory::discover()
{
    return AudioDiscover::instance().refresh();
}

} // namespace AudioFramework
