#pragma once

#include "AudioDeviceInfo.h"

#include <memory>

struct PaDeviceInfo;
struct PaHostApiInfo;

namespace AudioFramework {

class AudioDiscover;

// One PortAudio device in one direction. The empty description (mode,
// host API and device index -1, no records) stands for no device. The
// records belong to PortAudio; a description keeps the discovery object,
// and with it PortAudio, alive, so they stay valid while it exists.
class AudioDeviceInfoAF : public AudioDeviceInfo
{
public:
    AudioDeviceInfoAF() = default;
    AudioDeviceInfoAF(int mode, int hostApi, int device, const PaHostApiInfo* hostInfo, const PaDeviceInfo* deviceInfo,
                      std::shared_ptr<AudioDiscover> discover);

    // "<host API>: <device>", empty without records.
    QString name() const override;
    AudioMode mode() const override;
    // -1 without a device record or for a mode other than input or output.
    int maxChannels() const override;
    // -1 without a device record; else the record's rate, truncated.
    int defaultSampleRate() const override;

    int hostApiIndex() const { return m_hostApi; }
    int deviceIndex() const { return m_device; }
    const PaDeviceInfo* deviceInfo() const { return m_deviceInfo; }
    const PaHostApiInfo* hostApiInfo() const { return m_hostInfo; }

    // `info` as this type, or a new empty description for null or a
    // description of another type.
    static std::shared_ptr<AudioDeviceInfoAF> from(const std::shared_ptr<AudioDeviceInfo>& info);

private:
    int m_mode = -1;
    int m_hostApi = -1;
    int m_device = -1;
    const PaHostApiInfo* m_hostInfo = nullptr;
    const PaDeviceInfo* m_deviceInfo = nullptr;
    std::shared_ptr<AudioDiscover> m_discover;
};

} // namespace AudioFramework
