#pragma once

#include "AudioDeviceFormat.h"
#include "AudioDeviceInfo.h"
#include "ContractGlobal.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class CwCoreAbstract;

// One full-duplex float audio stream of the sound-device plug-in. An empty
// device pointer stands for no device in that direction.
class TARVOS_CONTRACT_EXPORT AudioDeviceAbstract
{
public:
    // The block callback, run on the sound system's real-time thread: input
    // samples, output samples to fill (both interleaved frames), input channel
    // count, output channel count. Returning false ends the stream.
    using audio_callback =
        std::function<bool(std::vector<float>&, std::vector<float>&, size_t, size_t)>;

    virtual ~AudioDeviceAbstract();

    virtual void setInputDevice(std::shared_ptr<AudioDeviceInfo> device) = 0;
    virtual void setOutputDevice(std::shared_ptr<AudioDeviceInfo> device) = 0;
    virtual void setInputFormat(const AudioDeviceFormat& format) = 0;
    virtual void setOutputFormat(const AudioDeviceFormat& format) = 0;
    virtual bool open(audio_callback callback) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Gains in dB.
    virtual void setInputGain(double gain) = 0;
    virtual void setOutputGain(double gain) = 0;
    virtual bool isFormatSupported(AudioDeviceFormat& inputFormat,
                                   std::shared_ptr<AudioDeviceInfo> input,
                                   AudioDeviceFormat& outputFormat,
                                   std::shared_ptr<AudioDeviceInfo> output) = 0;
    virtual std::vector<int> supportedSampleRates(std::shared_ptr<AudioDeviceInfo> input,
                                                  std::shared_ptr<AudioDeviceInfo> output) = 0;
    // The sidetone mixed into every output block.
    virtual void setCwCore(std::shared_ptr<CwCoreAbstract> core) = 0;
    // The last peak levels, dB.
    virtual float inputLevel() = 0;
    virtual float outputLevel() = 0;
    // True when an open stream has ended on its own or made no block for
    // well over a second (its device went away or blocks, its server
    // ended); it stays so until closed. False while closed.
    virtual bool hasFailed() const { return false; }
    // Why the last open failed, in a few words ("the JACK server runs at
    // 44100 Hz, not 48000 Hz"); empty after an open that worked.
    virtual QString lastError() const { return QString(); }
};
