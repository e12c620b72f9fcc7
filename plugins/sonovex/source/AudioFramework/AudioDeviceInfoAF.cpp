#include "AudioDeviceInfoAF.h"

#include <portaudio.h>

namespace AudioFramework {

AudioDeviceInfoAF::AudioDeviceInfoAF(int mode, int hostApi, int device, const PaHostApiInfo* hostInfo,
                                     const PaDeviceInfo* deviceInfo, std::shared_ptr<AudioDiscover> discover)
    : m_mode(mode)
    , m_hostApi(hostApi)
    , m_device(device)
    , m_hostInfo(hostInfo)
    , m_deviceInfo(deviceInfo)
    , m_discover(std::move(discover))
{
}

QString AudioDeviceInfoAF::name() const
{
    if (!m_deviceInfo || !m_hostInfo)
        return QString();
    return QString::fromUtf8(m_hostInfo->name) + QStringLiteral(": ") + QString::fromUtf8(m_deviceInfo->name);
}

AudioMode AudioDeviceInfoAF::mode() const
{
    return static_cast<AudioMode>(m_mode);
}

int AudioDeviceInfoAF::maxChannels() const
{
    if (!m_deviceInfo)
        return -1;
    if (m_mode == AudioOutput)
        return m_deviceInfo->maxOutputChannels;
    if (m_mode == AudioInput)
        return m_deviceInfo->maxInputChannels;
    return -1;
}

int AudioDeviceInfoAF::defaultSampleRate() const
{
    if (!m_deviceInfo)
        return -1;
    return static_cast<int>(m_deviceInfo->defaultSampleRate);
}

std::shared_ptr<AudioDeviceInfoAF> AudioDeviceInfoAF::from(const std::shared_ptr<AudioDeviceInfo>& info)
{
    if (auto own = std::dynamic_pointer_cast<AudioDeviceInfoAF>(info))
        return own;
    return std::make_shared<AudioDeviceInfoAF>();
}

} // namespace AudioFramework
