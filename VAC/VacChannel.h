#pragma once

#include "SoundCardStream.h"
#include "VacAbstract.h"

// One virtual-audio-cable channel: a stream on the sound-device plug-in's
// default devices fed by the channel's callback.
class VacChannel : public VacAbstract
{
    Q_OBJECT
public:
    explicit VacChannel(QObject* parent = nullptr);
    ~VacChannel() override;

    void setCallback(AudioDeviceAbstract::audio_callback callback) override;
    // Emits opened() when the stream runs.
    void open() override;
    void close() override;
    bool isOpen() const override;
    AudioDeviceFormat format() const override;

private:
    AudioDeviceFormat m_format;
    SoundCardStream m_stream;
};
