#pragma once

#include "AudioDeviceAbstract.h"
#include "AudioDeviceFormat.h"
#include "SpinLock.h"

#include <memory>

class CwCoreAbstract;

// A full-duplex stream on the default input and output devices of the
// registered sound-device plug-in, with a block callback that can be
// replaced while the stream runs. Without a callback the output is silence.
class SoundCardStream
{
public:
    SoundCardStream() = default;
    ~SoundCardStream();
    SoundCardStream(const SoundCardStream&) = delete;
    SoundCardStream& operator=(const SoundCardStream&) = delete;

    // The routes' stream format: 48 kHz stereo (the rate the sidetone cores
    // mix into), 1024 frames per block.
    static AudioDeviceFormat defaultFormat()
    {
        AudioDeviceFormat format;
        format.sampleRate = 48000;
        format.channels = 2;
        format.framesPerBuffer = 1024;
        return format;
    }

    // Replaces the callback; the old one is released outside the audio path.
    void setCallback(AudioDeviceAbstract::audio_callback callback);
    // False, with a warning naming `owner`, when no sound-device plug-in is
    // registered, it has no output device or the stream does not start.
    bool open(const char* owner, const AudioDeviceFormat& format, std::shared_ptr<CwCoreAbstract> cwCore);
    void close();
    bool isOpen() const;

private:
    bool run(std::vector<float>& input, std::vector<float>& output, size_t inChannels, size_t outChannels);

    std::shared_ptr<AudioDeviceAbstract> m_device;
    AudioDeviceAbstract::audio_callback m_callback;
    SpinLock m_lock; // guards m_callback between the GUI and the audio thread
};
