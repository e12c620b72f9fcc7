#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <list>
#include <memory>
#include <vector>

namespace AudioFramework {

class AudioDevice;
class AudioDeviceInfoAF;

// PortAudio's lifetime and the device lists: PortAudio's devices and the
// JACK server's (AudioFramework::Jack). PortAudio is initialised at the
// first device query and terminated when the process-wide reference goes
// at exit and the last description and stream holding it are gone, so no
// stream is ever touched after PortAudio has ended. PortAudio is kept off
// the JACK server: it holds one JACK client for its whole life and ends the
// process when it closes a stream of a server that went away, so JACK
// streams are the plug-in's own. GUI thread only.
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

    // PortAudio's devices in its order, then the JACK server's; nothing for
    // a mode other than input (0) or output (1).
    std::list<std::shared_ptr<AudioDeviceInfoAF>> availableDevices(int mode);
    // PortAudio's default device of that direction, else the empty
    // description.
    std::shared_ptr<AudioDeviceInfoAF> defaultDevice(int mode);
    // PortAudio's index of the device `info` names in the current reading,
    // -1 (no device) when it is not there now.
    int portAudioIndex(const AudioDeviceInfoAF& info) const;
    // Reads PortAudio's devices again when the computer's sound devices
    // changed since the last reading (a card plugged in or out, the sound
    // configuration edited); the streams open on PortAudio pause for it and
    // go on. True when something changed, the JACK server's devices
    // included (those are read live anyway). False, to be tried later,
    // while a stream's open or close still goes on past its bound.
    bool refresh();
    bool isInitialize() const;

    // Streams open on PortAudio, paused while the list is read again.
    void attach(AudioDevice* device);
    void detach(AudioDevice* device);
    // Counts the PortAudio calls under way on the streams' own threads.
    static std::atomic<int>& callsUnderWay();

    // How long a device query waits for the JACK server.
    static constexpr int jackBoundMs = 2000;

private:
    struct Token {};

public:
    explicit AudioDiscover(Token);

private:
    // Whether ALSA's configuration has a default device; PortAudio is not
    // started without one.
    static bool alsaHasDefault();
    // Pa_Initialize with the JACK server out of PortAudio's sight.
    void initialize();
    // What the computer's sound devices look like to ALSA (its cards and
    // its configuration files), and the JACK server's devices.
    static QByteArray systemSignature();
    static QByteArray jackSignature();

    bool m_initialized = false;
    bool m_noDefaultSaid = false;
    int m_generation = 0;
    QByteArray m_systemSignature;
    QByteArray m_jackSignature;
    // The deferral for a JACK call under way said once.
    bool m_toldJackBusy = false;
    std::vector<AudioDevice*> m_open;
};

} // namespace AudioFramework
