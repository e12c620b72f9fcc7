#include "SoundCardStream.h"

#include "SonovexControlAbstract.h"
#include "SonovexManager.h"

#include <QtDebug>

#include <algorithm>

SoundCardStream::~SoundCardStream()
{
    close();
}

void SoundCardStream::setCallback(AudioDeviceAbstract::audio_callback callback)
{
    {
        SpinLocker locker(m_lock);
        std::swap(m_callback, callback);
    }
    // `callback` now holds the old function and is destroyed here.
}

bool SoundCardStream::open(const char* owner, const AudioDeviceFormat& format, std::shared_ptr<CwCoreAbstract> cwCore)
{
    if (m_device)
        return true;
    const std::shared_ptr<SonovexControlAbstract> control = SonovexManager::instance()->control();
    if (!control) {
        qWarning().nospace() << owner << ": no sound device plug-in is registered";
        return false;
    }
    const std::shared_ptr<AudioDeviceInfo> input = control->defaultDevice(AudioInput);
    const std::shared_ptr<AudioDeviceInfo> output = control->defaultDevice(AudioOutput);
    if (!output) {
        qWarning().nospace() << owner << ": no output device";
        return false;
    }
    AudioDeviceFormat inputFormat = format;
    AudioDeviceFormat outputFormat = format;
    std::shared_ptr<AudioDeviceAbstract> device = control->make(inputFormat, input, outputFormat, output);
    if (!device) {
        qWarning().nospace() << owner << ": the sound device plug-in made no stream";
        return false;
    }
    device->setCwCore(std::move(cwCore));
    const bool started = device->open([this](std::vector<float>& in, std::vector<float>& out, size_t inChannels,
                                             size_t outChannels) { return run(in, out, inChannels, outChannels); });
    if (!started) {
        qWarning().nospace() << owner << ": the stream on " << output->name() << " did not start";
        return false;
    }
    m_device = std::move(device);
    return true;
}

void SoundCardStream::close()
{
    if (!m_device)
        return;
    m_device->close();
    m_device.reset();
}

bool SoundCardStream::isOpen() const
{
    return m_device && m_device->isOpen();
}

bool SoundCardStream::run(std::vector<float>& input, std::vector<float>& output, size_t inChannels,
                          size_t outChannels)
{
    SpinLocker locker(m_lock);
    if (m_callback)
        return m_callback(input, output, inChannels, outChannels);
    std::fill(output.begin(), output.end(), 0.0f);
    return true;
}
