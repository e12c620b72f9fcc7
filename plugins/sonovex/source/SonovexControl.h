#pragma once

#include "SonovexControlAbstract.h"

// The control the plug-in registers: device lists and streams, each call
// forwarded to the factory.
class SonovexControl : public SonovexControlAbstract
{
    Q_OBJECT
public:
    explicit SonovexControl(QObject* parent = nullptr);

    // Every device of that direction, PortAudio's in its order and then the
    // JACK server's; empty for a mode other than input or output.
    std::list<std::shared_ptr<AudioDeviceInfo>> availableDevices(AudioMode mode) override;
    // PortAudio's default device of that direction, or the empty description;
    // never null.
    std::shared_ptr<AudioDeviceInfo> defaultDevice(AudioMode mode) override;
    // A new, closed stream; a null or foreign description stands for no
    // device in that direction. Never null.
    std::shared_ptr<AudioDeviceAbstract> make(AudioDeviceFormat& inputFormat, std::shared_ptr<AudioDeviceInfo> input,
                                              AudioDeviceFormat& outputFormat,
                                              std::shared_ptr<AudioDeviceInfo> output) override;
    bool refreshDevices() override;
};
