#include "AudioDiscover.h"

#include "AudioDevice.h"
#include "AudioDeviceInfoAF.h"
#include "JackStream.h"
#include "SonovexLog.h"

#include <alsa/asoundlib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <portaudio.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace AudioFramework {

namespace {

// PortAudio's JACK host looks for the server named here; no server has it.
const char* const noServer = "tarvos2-keeps-portaudio-off-jack";

AudioDeviceInfoAF::Record recordOf(PaDeviceIndex index, int generation)
{
    AudioDeviceInfoAF::Record r;
    const PaDeviceInfo* device = Pa_GetDeviceInfo(index);
    const PaHostApiInfo* host = device ? Pa_GetHostApiInfo(device->hostApi) : nullptr;
    if (!device || !host)
        return r;
    r.host = AudioDeviceInfoAF::Host::PortAudio;
    r.hostName = QString::fromUtf8(host->name);
    r.deviceName = QString::fromUtf8(device->name);
    r.maxInputChannels = device->maxInputChannels;
    r.maxOutputChannels = device->maxOutputChannels;
    r.defaultSampleRate = static_cast<int>(device->defaultSampleRate);
    r.lowInputLatency = device->defaultLowInputLatency;
    r.lowOutputLatency = device->defaultLowOutputLatency;
    r.index = index;
    r.generation = generation;
    return r;
}

AudioDeviceInfoAF::Record recordOf(const Jack::Device& device)
{
    AudioDeviceInfoAF::Record r;
    r.host = AudioDeviceInfoAF::Host::Jack;
    r.hostName = QString::fromUtf8(Jack::hostName);
    r.deviceName = device.client;
    r.maxInputChannels = device.captureChannels;
    r.maxOutputChannels = device.playbackChannels;
    r.defaultSampleRate = device.sampleRate;
    return r;
}

int channelsOf(const AudioDeviceInfoAF::Record& r, int mode)
{
    return mode == 1 ? r.maxOutputChannels : r.maxInputChannels;
}

} // namespace

std::shared_ptr<AudioDiscover> AudioDiscover::shared()
{
    static const std::shared_ptr<AudioDiscover> discover = std::make_shared<AudioDiscover>(Token{});
    return discover;
}

AudioDiscover& AudioDiscover::instance()
{
    return *shared();
}

std::atomic<int>& AudioDiscover::callsUnderWay()
{
    static std::atomic<int> calls{0};
    return calls;
}

AudioDiscover::AudioDiscover(Token)
{
    Jack::routeMessages();
    // PortAudio first: no look-up at the JACK server holds libjack's lock
    // yet, so a server that hangs cannot hold PortAudio's start.
    m_systemSignature = systemSignature();
    initialize();
    m_jackSignature = jackSignature();
}

AudioDiscover::~AudioDiscover()
{
    if (!m_initialized)
        return;
    const PaError error = Pa_Terminate();
    if (error != paNoError)
        sonovex::log().debug("Pa_Terminate: {}", Pa_GetErrorText(error));
}

bool AudioDiscover::alsaHasDefault()
{
    // ALSA's configuration as PortAudio reads it (ALSA_CONFIG_PATH, the
    // system's files, the user's .asoundrc). Without a "default" device
    // PortAudio's ALSA host fails an assertion in its device list, which
    // ends the process.
    // Read into a tree of its own, every time afresh: ALSA's global tree
    // is PortAudio's, and its own reading again misses an edit within the
    // same second.
    snd_config_t* top = nullptr;
    snd_config_update_t* update = nullptr;
    const bool read = snd_config_update_r(&top, &update, nullptr) >= 0 && top;
    snd_config_t* node = nullptr;
    const bool found = read && snd_config_search(top, "pcm.default", &node) == 0;
    if (top)
        snd_config_delete(top);
    if (update)
        snd_config_update_free(update);
    return found;
}

void AudioDiscover::initialize()
{
    if (!alsaHasDefault()) {
        m_initialized = false;
        ++m_generation;
        if (!m_noDefaultSaid)
            qWarning("sound: the ALSA configuration has no default device (pcm.default) or could not be read: "
                     "PortAudio is not started and its devices are not listed (JACK's are)");
        m_noDefaultSaid = true;
        return;
    }
    m_noDefaultSaid = false;
    // The variable is set for good the first time (to libjack's own
    // default), so that later readings only change its value: another
    // thread's getenv meanwhile reads the old value or the new one.
    if (!qEnvironmentVariableIsSet("JACK_DEFAULT_SERVER"))
        qputenv("JACK_DEFAULT_SERVER", "default");
    const QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
    qputenv("JACK_DEFAULT_SERVER", noServer);
    const PaError error = Pa_Initialize();
    qputenv("JACK_DEFAULT_SERVER", server);
    m_initialized = error == paNoError;
    ++m_generation;
    if (!m_initialized)
        sonovex::log().warn("PortAudio did not start: {}", Pa_GetErrorText(error));
}

std::list<std::shared_ptr<AudioDeviceInfoAF>> AudioDiscover::availableDevices(int mode)
{
    std::list<std::shared_ptr<AudioDeviceInfoAF>> devices;
    if (mode != 0 && mode != 1)
        return devices;
    if (m_initialized) {
        const PaHostApiIndex hostApis = Pa_GetHostApiCount();
        for (PaHostApiIndex i = 0; i < hostApis; ++i) {
            const PaHostApiInfo* host = Pa_GetHostApiInfo(i);
            if (!host || host->type == paJACK)
                continue;
            for (int j = 0; j < host->deviceCount; ++j) {
                AudioDeviceInfoAF::Record r = recordOf(Pa_HostApiDeviceIndexToDeviceIndex(i, j), m_generation);
                if (r.host != AudioDeviceInfoAF::Host::None && channelsOf(r, mode) > 0)
                    devices.push_back(std::make_shared<AudioDeviceInfoAF>(mode, std::move(r), shared_from_this()));
            }
        }
    }
    for (const Jack::Device& device : Jack::devices(jackBoundMs)) {
        AudioDeviceInfoAF::Record r = recordOf(device);
        if (channelsOf(r, mode) > 0)
            devices.push_back(std::make_shared<AudioDeviceInfoAF>(mode, std::move(r), shared_from_this()));
    }
    return devices;
}

std::shared_ptr<AudioDeviceInfoAF> AudioDiscover::defaultDevice(int mode)
{
    if ((mode != 0 && mode != 1) || !m_initialized)
        return std::make_shared<AudioDeviceInfoAF>();
    const PaDeviceIndex index = mode == 1 ? Pa_GetDefaultOutputDevice() : Pa_GetDefaultInputDevice();
    if (index == paNoDevice)
        return std::make_shared<AudioDeviceInfoAF>();
    AudioDeviceInfoAF::Record r = recordOf(index, m_generation);
    if (r.host == AudioDeviceInfoAF::Host::None)
        return std::make_shared<AudioDeviceInfoAF>();
    return std::make_shared<AudioDeviceInfoAF>(mode, std::move(r), shared_from_this());
}

int AudioDiscover::portAudioIndex(const AudioDeviceInfoAF& info) const
{
    const AudioDeviceInfoAF::Record& wanted = info.record();
    if (!m_initialized || !info.onPortAudio())
        return paNoDevice;
    if (wanted.generation == m_generation)
        return wanted.index;
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
        const AudioDeviceInfoAF::Record r = recordOf(i, m_generation);
        if (r.hostName == wanted.hostName && r.deviceName == wanted.deviceName && channelsOf(r, info.mode()) > 0)
            return i;
    }
    return paNoDevice;
}

QByteArray AudioDiscover::systemSignature()
{
    QByteArray s;
    // The kernel's cards and their devices (a card plugged in or out).
    for (const char* name : {"/proc/asound/cards", "/proc/asound/pcm"}) {
        QFile file(QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly))
            s += file.readAll();
        s += '\n';
    }
    // ALSA's configuration, where its named devices live.
    QStringList files;
    const QString path = QString::fromLocal8Bit(qgetenv("ALSA_CONFIG_PATH"));
    if (!path.isEmpty()) {
        files = path.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    } else {
        files << QStringLiteral("/usr/share/alsa/alsa.conf") << QStringLiteral("/etc/asound.conf")
              << QStringLiteral("/etc/alsa/conf.d") << QDir::homePath() + QStringLiteral("/.asoundrc")
              << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/alsa/asoundrc");
    }
    for (const QString& name : files) {
        const QFileInfo info(name);
        s += name.toUtf8() + ' ';
        if (info.exists())
            s += QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' + QByteArray::number(info.size());
        s += '\n';
    }
    return s;
}

QByteArray AudioDiscover::jackSignature()
{
    QByteArray s;
    for (const Jack::Device& d : Jack::devices(jackBoundMs))
        s += d.client.toUtf8() + ' ' + QByteArray::number(d.captureChannels) + ' ' +
             QByteArray::number(d.playbackChannels) + ' ' + QByteArray::number(d.sampleRate) + '\n';
    return s;
}

bool AudioDiscover::refresh()
{
    const QByteArray jack = jackSignature();
    const bool jackChanged = jack != m_jackSignature;
    m_jackSignature = jack;
    const QByteArray system = systemSignature();
    if (system == m_systemSignature)
        return jackChanged;
    // PortAudio may end only when none of its calls is under way; a stream
    // whose open or close still goes on past its bound holds it.
    if (callsUnderWay() > 0) {
        sonovex::log().debug("The sound devices changed; they are read again once a stream's open or close ends");
        return jackChanged;
    }
    // PortAudio's start opens a JACK client of its own (to a server of no
    // name), which waits for libjack's lock: a look-up, open or close still
    // waiting on a JACK server that hangs holds it, and the start would
    // wait on the window's thread for as long as the server hangs.
    if (Jack::callsUnderWay() > 0) {
        if (!m_toldJackBusy)
            sonovex::log().warn("The sound devices changed; they are read again once the JACK server answers "
                                "(a call to it is still under way)");
        m_toldJackBusy = true;
        return jackChanged;
    }
    m_toldJackBusy = false;
    std::vector<AudioDevice*> paused;
    const auto resume = [&paused] {
        for (AudioDevice* device : paused)
            device->resumeAfterReading();
    };
    for (AudioDevice* device : std::vector<AudioDevice*>(m_open)) {
        if (!device->pauseForReading()) {
            resume();
            return jackChanged;
        }
        paused.push_back(device);
    }
    if (callsUnderWay() > 0 || Jack::callsUnderWay() > 0) {
        resume();
        return jackChanged;
    }
    sonovex::log().info("The computer's sound devices changed; PortAudio reads them again ({} streams paused)",
                        paused.size());
    if (m_initialized)
        Pa_Terminate();
    initialize();
    m_systemSignature = system;
    resume();
    return true;
}

bool AudioDiscover::isInitialize() const
{
    return m_initialized;
}

void AudioDiscover::attach(AudioDevice* device)
{
    if (std::find(m_open.begin(), m_open.end(), device) == m_open.end())
        m_open.push_back(device);
}

void AudioDiscover::detach(AudioDevice* device)
{
    m_open.erase(std::remove(m_open.begin(), m_open.end(), device), m_open.end());
}

} // namespace AudioFramework
