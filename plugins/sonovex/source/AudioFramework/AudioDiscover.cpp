#include "AudioDiscover.h"

#include "AudioDeviceInfoAF.h"
#include "SonovexLog.h"

#include <portaudio.h>
#include <spdlog/spdlog.h>

namespace AudioFramework {

namespace {
const char* const constructorName = "AudioFramework::AudioDiscover::AudioDiscover()";
const char* const destructorName = "AudioFramework::AudioDiscover::~AudioDiscover()";
const char* const reinitName = "bool AudioFramework::AudioDiscover::reinit()";
} // namespace

std::shared_ptr<AudioDiscover> AudioDiscover::shared()
{
    static const std::shared_ptr<AudioDiscover> discover = std::make_shared<AudioDiscover>(Token{});
    return discover;
}

AudioDiscover& AudioDiscover::instance()
{
    return *shared();
}

AudioDiscover::AudioDiscover(Token)
{
    sonovex::log().debug("{} {}", constructorName, __LINE__);
    const PaError error = Pa_Initialize();
    if (error == paNoError)
        m_initialized = true;
    else
        sonovex::log().debug("{} {} : {}", constructorName, __LINE__, Pa_GetErrorText(error));
    sonovex::log().debug("{} {}", constructorName, __LINE__);
}

AudioDiscover::~AudioDiscover()
{
    sonovex::log().debug("{} {}", destructorName, __LINE__);
    const PaError error = Pa_Terminate();
    if (error != paNoError)
        sonovex::log().debug("{} {} : {}", destructorName, __LINE__, Pa_GetErrorText(error));
    sonovex::log().debug("{} {}", destructorName, __LINE__);
}

std::list<std::shared_ptr<AudioDeviceInfoAF>> AudioDiscover::availableDevices(int mode)
{
    std::list<std::shared_ptr<AudioDeviceInfoAF>> devices;
    if (mode != 0 && mode != 1)
        return devices;
    const PaHostApiIndex hostApis = Pa_GetHostApiCount();
    for (PaHostApiIndex i = 0; i < hostApis; ++i) {
        const PaHostApiInfo* host = Pa_GetHostApiInfo(i);
        if (!host)
            continue;
        for (int j = 0; j < host->deviceCount; ++j) {
            const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(i, j);
            const PaDeviceInfo* record = Pa_GetDeviceInfo(index);
            if (!record)
                continue;
            const int channels = mode == 1 ? record->maxOutputChannels : record->maxInputChannels;
            if (channels > 0)
                devices.push_back(std::make_shared<AudioDeviceInfoAF>(mode, i, index, host, record, shared_from_this()));
        }
    }
    return devices;
}

std::shared_ptr<AudioDeviceInfoAF> AudioDiscover::defaultDevice(int mode)
{
    PaDeviceIndex index = paNoDevice;
    if (mode == 1)
        index = Pa_GetDefaultOutputDevice();
    else if (mode == 0)
        index = Pa_GetDefaultInputDevice();
    else
        return std::make_shared<AudioDeviceInfoAF>();
    if (index == paNoDevice)
        return std::make_shared<AudioDeviceInfoAF>();
    const PaDeviceInfo* record = Pa_GetDeviceInfo(index);
    if (!record)
        return std::make_shared<AudioDeviceInfoAF>();
    return std::make_shared<AudioDeviceInfoAF>(mode, Pa_GetDefaultHostApi(), index, Pa_GetHostApiInfo(record->hostApi),
                                               record, shared_from_this());
}

bool AudioDiscover::reinit()
{
    sonovex::log().debug("{} {}", reinitName, __LINE__);
    m_initialized = false;
    PaError error = Pa_Terminate();
    if (error != paNoError)
        sonovex::log().debug("{} {} : {}", reinitName, __LINE__, Pa_GetErrorText(error));
    error = Pa_Initialize();
    if (error == paNoError)
        m_initialized = true;
    else
        sonovex::log().debug("{} {} : {}", reinitName, __LINE__, Pa_GetErrorText(error));
    sonovex::log().debug("{} {}", reinitName, __LINE__);
    return m_initialized;
}

bool AudioDiscover::isInitialize() const
{
    return m_initialized;
}

} // namespace AudioFramework
