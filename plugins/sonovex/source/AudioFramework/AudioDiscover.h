#pragma once

#include <list>
#include <memory>

namespace AudioFramework {

class AudioDeviceInfoAF;

// PortAudio's lifetime and its device lists. Created at the first device
// query (Pa_Initialize) and destroyed (Pa_Terminate) when the process-wide
// reference goes at exit and the last description and stream holding it
// are gone, so no stream is ever touched after PortAudio has ended.
class AudioDiscover : public std::enable_shared_from_this<AudioDiscover>
{
public:
    static AudioDiscover& instance();
    // The process-wide reference, for the objects that must outlive nothing
    // of PortAudio.
    static std::shared_ptr<AudioDiscover> shared();
    ~AudioDiscover();
    AudioDiscover(const AudioDiscover&) = delete;
    AudioDiscover& operator=(const AudioDiscover&) = delete;

    // Host APIs in PortAudio's order, devices in their order within it;
    // nothing for a mode other than input (0) or output (1).
    std::list<std::shared_ptr<AudioDeviceInfoAF>> availableDevices(int mode);
    // The default device of that direction, else the empty description.
    std::shared_ptr<AudioDeviceInfoAF> defaultDevice(int mode);
    // Terminates and initialises PortAudio again; the new flag. Nothing in
    // the program calls it: descriptions handed out before would dangle.
    bool reinit();
    bool isInitialize() const;

private:
    struct Token {};

public:
    explicit AudioDiscover(Token);

private:
    bool m_initialized = false;
};

} // namespace AudioFramework
