#pragma once

#include "AudioDeviceInfo.h"

#include <memory>

namespace AudioFramework {

class AudioDiscover;

// One device in one direction: a PortAudio device or a JACK client. The
// empty description (no host, mode -1) stands for no device. A description
// holds what it was read with, so it stays valid when the device list is
// read again; a PortAudio device is found in a newer reading by its host
// and device names (AudioDiscover::portAudioIndex). A description keeps the
// discovery object, and with it PortAudio, alive.
class AudioDeviceInfoAF : public AudioDeviceInfo
{
public:
    enum class Host { None, PortAudio, Jack };
    struct Record
    {
        Host host = Host::None;
        QString hostName;
        QString deviceName;
        int maxInputChannels = 0;
        int maxOutputChannels = 0;
        int defaultSampleRate = -1;
        double lowInputLatency = 0.0;
        double lowOutputLatency = 0.0;
        // PortAudio's index in the reading `generation`; -1 for JACK.
        int index = -1;
        int generation = -1;
    };

    AudioDeviceInfoAF() = default;
    AudioDeviceInfoAF(int mode, Record record, std::shared_ptr<AudioDiscover> discover);

    // "<host>: <device>", empty for no device.
    QString name() const override;
    AudioMode mode() const override;
    // -1 for no device or a mode other than input or output.
    int maxChannels() const override;
    // -1 for no device; else the device's rate, truncated.
    int defaultSampleRate() const override;

    // A device that has channels in its mode.
    bool isDevice() const { return m_record.host != Host::None && maxChannels() > 0; }
    bool onJack() const { return m_record.host == Host::Jack; }
    bool onPortAudio() const { return m_record.host == Host::PortAudio; }
    const Record& record() const { return m_record; }
    // The latency PortAudio suggests for an interactive stream in its mode.
    double lowLatency() const;

    // `info` as this type, or a new empty description for null or a
    // description of another type.
    static std::shared_ptr<AudioDeviceInfoAF> from(const std::shared_ptr<AudioDeviceInfo>& info);

private:
    int m_mode = -1;
    Record m_record;
    std::shared_ptr<AudioDiscover> m_discover;
};

} // namespace AudioFramework
