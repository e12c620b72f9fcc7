/*
 * Answers queries from the stored record, picking its input or output fields by mode, without a
 * call to PortAudio or JACK.
 */
#include "AudioDeviceInfoAF.h"

namespace AudioFramework {

AudioDeviceInfoAF::AudioDeviceInfoAF(int mode, Record record, std::shared_ptr<AudioDiscover> discover)
    : m_mode(mode)
    , m_record(std::move(record))
    , m_discover(std::move(discover))
{
}

QString AudioDeviceInfoAF::name() const
{
    if (m_record.host == Host::None)
        return QString();
    return m_record.hostName + QStringLiteral(": ") + m_record.deviceName;
}

AudioMode AudioDeviceInfoAF::mode() const
{
    return static_cast<AudioMode>(m_mode);
}

int AudioDeviceInfoAF::maxChannels() const
{
    if (m_record.host == Host::None)
        return -1;
    // With 2 outputs and 0 inputs this gives 2; the same record in input mode gives 0, and
    // isDevice() is then false.
    if (m_mode == AudioOutput)
        return m_record.maxOutputChannels;
    if (m_mode == AudioInput)
        return m_record.maxInputChannels;
    return -1;
}

int AudioDeviceInfoAF::defaultSampleRate() const
{
    if (m_record.host == Host::None)
        return -1;
    return m_record.defaultSampleRate;
}

double AudioDeviceInfoAF::lowLatency() const
{
    // A mode other than input reads the output field; JACK records leave both at 0.0.
    return m_mode == AudioInput ? m_record.lowInputLatency : m_record.lowOutputLatency;
}

std::shared_ptr<AudioDeviceInfoAF> AudioDeviceInfoAF::from(const std::shared_ptr<AudioDeviceInfo>& info)
{
    // The cast of a null pointer is null too, so it also ends in the empty description.
    if (auto own = std::dynamic_pointer_cast<AudioDeviceInfoAF>(info))
        return own;
    return std::make_shared<AudioDeviceInfoAF>();
}

} // namespace AudioFramework
