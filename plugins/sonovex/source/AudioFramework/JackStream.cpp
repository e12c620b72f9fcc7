/*
 * Runs audio streams on the JACK server and lists its clients as devices. devices() reads the port
 * list on a detached thread and waits a bounded time for it, with the last list and the look-up in
 * progress shared under cacheMutex. open() builds a stream in order: client, ports, buffers,
 * callbacks, activation, connections, and last the watcher thread. Once active, libjack calls
 * process(), which cuts or gathers periods into blocks and passes them through runBlock() to the
 * Pa object. Registration notes wake watch(), which restores connections with reconnect(); the
 * destructor stops that thread before giving up the client.
 */
#include "JackStream.h"

#include "Handover.h"
#include "Pa.h"
#include "SonovexLog.h"

#include <jack/jack.h>
#include <portaudio.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <QtGlobal>

namespace AudioFramework {

namespace Jack {

const char* const hostName = "JACK Audio Connection Kit";
const char* const clientName = "Tarvos2";

namespace {

// The longest block a stream asks for.
constexpr unsigned long maxFrames = 8192;

void toLog(const char* text)
{
    sonovex::log().debug("JACK: {}", text ? text : "");
}

// The client part ends at the first colon: "system:capture_1" gives "system". A name without a
// colon gives an empty string, which readDevices() skips.
QString clientOf(const char* port)
{
    const char* colon = std::strchr(port, ':');
    return colon ? QString::fromUtf8(port, int(colon - port)) : QString();
}

// The dash matters: "Tarvos2", "Tarvos2-01" and the look-up's own "Tarvos2-list" are left out,
// while "Tarvos20" would still be listed.
bool isOurs(const QString& client)
{
    return client == QLatin1String(clientName) || client.startsWith(QLatin1String(clientName) + QLatin1Char('-'));
}

// The ports of `client` with `flags`, in the server's order.
std::vector<std::string> portsOf(jack_client_t* c, const QString& client, unsigned long flags)
{
    // The names are copied because the array belongs to libjack and is freed before the return.
    std::vector<std::string> found;
    const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
    for (int i = 0; ports && ports[i]; ++i)
        if (clientOf(ports[i]) == client)
            found.emplace_back(ports[i]);
    if (ports)
        jack_free(ports);
    return found;
}

std::vector<Device> readDevices(bool* answered)
{
    std::vector<Device> found;
    jack_status_t status{};
    // With JackNoStartServer the open fails when no server runs, so listing devices does not
    // launch one.
    jack_client_t* c = jack_client_open("Tarvos2-list", JackNoStartServer, &status);
    *answered = c != nullptr;
    if (!c)
        return found;
    const int rate = static_cast<int>(jack_get_sample_rate(c));
    const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0);
    for (int i = 0; ports && ports[i]; ++i) {
        const QString client = clientOf(ports[i]);
        if (client.isEmpty() || isOurs(client))
            continue;
        auto it = std::find_if(found.begin(), found.end(), [&](const Device& d) { return d.client == client; });
        if (it == found.end()) {
            found.push_back(Device{client, 0, 0, rate});
            it = found.end() - 1;
        }
        // Flags are seen from the port's owner: what a client puts out is what a stream can
        // capture. A client with two output and four input ports ends with captureChannels 2 and
        // playbackChannels 4.
        const int flags = jack_port_flags(jack_port_by_name(c, ports[i]));
        if (flags & JackPortIsOutput)
            ++it->captureChannels;
        else if (flags & JackPortIsInput)
            ++it->playbackChannels;
    }
    if (ports)
        jack_free(ports);
    jack_client_close(c);
    return found;
}

std::mutex cacheMutex;
std::vector<Device> lastDevices;
bool lastAnswered = false;
std::shared_ptr<Handover> lookUp; // the look-up still going on, if one is

} // namespace

std::atomic<int>& callsUnderWay()
{
    static std::atomic<int> calls{0};
    return calls;
}

// The caller that meets a hanging server waits boundMs and gets an empty list; while that look-up
// is pending, later callers return at once with the last stored list. A late answer still updates
// the stored list, and the next call after it starts a new look-up.
std::vector<Device> devices(int boundMs, bool* answered)
{
    routeMessages();
    std::shared_ptr<Handover> pending;
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        if (lookUp && !lookUp->isDone()) {
            // The server still has not answered the last look-up.
            if (answered)
                *answered = lastAnswered;
            return lastDevices;
        }
        lookUp = std::make_shared<Handover>();
        pending = lookUp;
    }
    struct Result
    {
        std::vector<Device> devices;
        bool answered = false;
    };
    // Shared ownership lets the detached thread go on after this call has timed out. The result is
    // kept apart from lastDevices so that this caller reads what its own look-up found, even if
    // another has stored a newer list since.
    const std::shared_ptr<Result> result = std::make_shared<Result>();
    // If the thread counted itself, the count could still read zero between its launch and its
    // first step.
    ++callsUnderWay();
    std::thread([pending, result] {
        bool ok = false;
        std::vector<Device> read = readDevices(&ok);
        --callsUnderWay();
        {
            std::lock_guard<std::mutex> lock(cacheMutex);
            result->devices = read;
            result->answered = ok;
            lastDevices = std::move(read);
            lastAnswered = ok;
        }
        // This has to follow the storing: it releases the waiting caller, and it lets the next
        // call start a look-up of its own.
        pending->finish();
    }).detach();
    if (!pending->waitFor(boundMs)) {
        sonovex::log().warn("The JACK server did not answer within {} ms; its devices are not listed meanwhile", boundMs);
        if (answered)
            *answered = false;
        return {};
    }
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (answered)
        *answered = result->answered;
    return result->devices;
}

void routeMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(toLog);
        jack_set_info_function(toLog);
    });
}

} // namespace Jack

JackStream::~JackStream()
{
    // The watcher uses m_client in reconnect(), so it is joined before the client is closed or
    // left behind.
    stopWatching();
    if (!m_client)
        return;
    if (m_down) {
        // The server went away: libjack's own thread may still be on its way
        // out of the shutdown, and a close now would cancel it there (which
        // ends the process). The dead client is left to libjack; it holds no
        // more than its memory.
        static std::mutex leftMutex;
        static std::vector<jack_client_t*>* left = new std::vector<jack_client_t*>; // kept to the end
        std::lock_guard<std::mutex> lock(leftMutex);
        left->push_back(m_client);
        return;
    }
    // Ends the process callback before the buffers it works on are destroyed with the object.
    jack_deactivate(m_client);
    jack_client_close(m_client);
}

// Each early return destroys the half-built stream, so the destructor has to cope with a missing
// client and a watcher that was not started. libjack keeps the object's address as callback
// argument; handing the unique_ptr to the caller leaves that address unchanged.
std::unique_ptr<JackStream> JackStream::open(const QString& inputClient, int inputChannels,
                                             const QString& outputClient, int outputChannels, int sampleRate,
                                             unsigned long framesPerBuffer, Pa* work, QString* error)
{
    Jack::routeMessages();
    std::unique_ptr<JackStream> s(new JackStream);
    jack_status_t status{};
    s->m_client = jack_client_open(Jack::clientName, JackNoStartServer, &status);
    if (!s->m_client) {
        *error = QStringLiteral("no JACK server answers");
        return nullptr;
    }
    const int rate = static_cast<int>(jack_get_sample_rate(s->m_client));
    // Samples pass through unconverted, so a stream cannot run at a rate other than the server's.
    if (rate != sampleRate) {
        *error = QStringLiteral("the JACK server runs at %1 Hz, not %2 Hz").arg(rate).arg(sampleRate);
        return nullptr;
    }
    const std::vector<std::string> sources =
        inputChannels > 0 ? Jack::portsOf(s->m_client, inputClient, JackPortIsOutput) : std::vector<std::string>();
    const std::vector<std::string> sinks =
        outputChannels > 0 ? Jack::portsOf(s->m_client, outputClient, JackPortIsInput) : std::vector<std::string>();
    // Extra ports are accepted and stay unconnected: with four capture ports and two channels
    // asked, only the first two are used.
    if (int(sources.size()) < inputChannels) {
        *error = QStringLiteral("the JACK client %1 has %2 capture ports, %3 asked")
                     .arg(inputClient)
                     .arg(sources.size())
                     .arg(inputChannels);
        return nullptr;
    }
    if (int(sinks.size()) < outputChannels) {
        *error = QStringLiteral("the JACK client %1 has %2 playback ports, %3 asked")
                     .arg(outputClient)
                     .arg(sinks.size())
                     .arg(outputChannels);
        return nullptr;
    }
    // Inputs come first and both directions count from 1: with two inputs and two outputs, i = 0
    // to 3 gives in_1, in_2, out_1, out_2.
    for (int i = 0; i < inputChannels + outputChannels; ++i) {
        const bool in = i < inputChannels;
        const std::string name = (in ? "in_" : "out_") + std::to_string(in ? i + 1 : i - inputChannels + 1);
        jack_port_t* port = jack_port_register(s->m_client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                               in ? JackPortIsInput : JackPortIsOutput, 0);
        if (!port) {
            *error = QStringLiteral("the JACK server refused the port %1").arg(QString::fromStdString(name));
            return nullptr;
        }
        (in ? s->m_in : s->m_out).push_back(port);
    }
    s->m_inBuffers.resize(s->m_in.size());
    s->m_outBuffers.resize(s->m_out.size());
    // Clamped to 1 to 8192: 0 becomes 1, which keeps the modulo in process() from dividing by
    // zero, and 20000 becomes 8192.
    s->m_frames = std::min(std::max<unsigned long>(framesPerBuffer, 1), Jack::maxFrames);
    // Interleaved, so 256 frames of two channels take 512 floats. Sized here so that process()
    // need not allocate; the zeros in m_outBlock are the silence played while the first block is
    // being gathered.
    s->m_inBlock.assign(s->m_frames * s->m_in.size(), 0.0f);
    s->m_outBlock.assign(s->m_frames * s->m_out.size(), 0.0f);
    s->m_work = work;
    s->m_inputClient = inputClient;
    s->m_outputClient = outputClient;
    // libjack takes callbacks only while the client is inactive, so they are all set before
    // jack_activate().
    jack_set_port_registration_callback(s->m_client, &JackStream::portRegistered, s.get());
    jack_set_client_registration_callback(s->m_client, &JackStream::clientRegistered, s.get());
    jack_set_process_callback(s->m_client, &JackStream::process, s.get());
    jack_set_xrun_callback(s->m_client, &JackStream::xrun, s.get());
    jack_on_info_shutdown(
        s->m_client, [](jack_status_t code, const char* reason, void* self) { shutdown(int(code), reason, self); },
        s.get());
    if (jack_activate(s->m_client) != 0) {
        *error = QStringLiteral("the JACK server did not take the client in");
        return nullptr;
    }
    // JACK connects ports of active clients only, so this cannot move ahead of the activation.
    for (size_t i = 0; i < s->m_in.size(); ++i) {
        if (jack_connect(s->m_client, sources[i].c_str(), jack_port_name(s->m_in[i])) != 0) {
            *error = QStringLiteral("the JACK port %1 could not be connected").arg(QString::fromStdString(sources[i]));
            return nullptr;
        }
    }
    for (size_t i = 0; i < s->m_out.size(); ++i) {
        if (jack_connect(s->m_client, jack_port_name(s->m_out[i]), sinks[i].c_str()) != 0) {
            *error = QStringLiteral("the JACK port %1 could not be connected").arg(QString::fromStdString(sinks[i]));
            return nullptr;
        }
    }
    // Started last, so the watcher does not connect ports at the same time as the loops above. A
    // registration noted earlier is not lost: m_changed stays set and the first wait returns at
    // once.
    JackStream* self = s.get();
    s->m_watcher = std::thread([self] { self->watch(); });
    return s;
}

void JackStream::portRegistered(std::uint32_t, int, void* self)
{
    // On libjack's notification thread, where no call into the server may
    // be made: the watcher does the work.
    JackStream* s = static_cast<JackStream*>(self);
    {
        // One flag stands for any number of notes, so a burst of registrations can be handled in a
        // single pass; reconnect() reads the ports afresh anyway.
        std::lock_guard<std::mutex> lock(s->m_watchMutex);
        s->m_changed = true;
    }
    s->m_watchCond.notify_one();
}

void JackStream::clientRegistered(const char*, int, void* self)
{
    portRegistered(0, 0, self);
}

void JackStream::stopWatching()
{
    // Not joinable when open() failed before starting the thread.
    if (!m_watcher.joinable())
        return;
    {
        // Set under the lock, else the watcher could test the flag, miss the change and then sleep
        // through the notification, leaving the join waiting.
        std::lock_guard<std::mutex> lock(m_watchMutex);
        m_stop = true;
    }
    m_watchCond.notify_one();
    m_watcher.join();
}

void JackStream::watch()
{
    std::unique_lock<std::mutex> lock(m_watchMutex);
    for (;;) {
        m_watchCond.wait(lock, [this] { return m_stop || m_changed; });
        if (m_stop)
            return;
        // Cleared before the work, so that a note arriving during reconnect() sets it again and
        // causes another pass.
        m_changed = false;
        // Released during the server calls; otherwise portRegistered() would hold up libjack's
        // notification thread until they returned.
        lock.unlock();
        if (!m_down)
            reconnect();
        lock.lock();
    }
}

bool JackStream::reconnect()
{
    // The device's ports now, in the server's order, as at the open.
    const std::vector<std::string> sources =
        m_in.empty() ? std::vector<std::string>() : Jack::portsOf(m_client, m_inputClient, JackPortIsOutput);
    const std::vector<std::string> sinks =
        m_out.empty() ? std::vector<std::string>() : Jack::portsOf(m_client, m_outputClient, JackPortIsInput);
    // A returning client registers its ports one after another. With two playback channels, the
    // first port's note finds one sink and waits; the second finds both and connects.
    const bool there = sources.size() >= m_in.size() && sinks.size() >= m_out.size();
    if (!there) {
        if (!m_away)
            qWarning("JACK: the device %s went away; the stream's ports are connected to it again when it is back",
                     qUtf8Printable(m_out.empty() ? m_inputClient : m_outputClient));
        m_away = true;
        return false;
    }
    bool all = true;
    for (size_t i = 0; i < m_in.size(); ++i) {
        // jack_connect() returns an error for a connection that already exists, so connected ports
        // are skipped rather than counted as failures.
        if (!jack_port_connected_to(m_in[i], sources[i].c_str())
            && jack_connect(m_client, sources[i].c_str(), jack_port_name(m_in[i])) != 0)
            all = false;
    }
    for (size_t i = 0; i < m_out.size(); ++i) {
        if (!jack_port_connected_to(m_out[i], sinks[i].c_str())
            && jack_connect(m_client, jack_port_name(m_out[i]), sinks[i].c_str()) != 0)
            all = false;
    }
    // m_away is cleared only when every connection stands, so a partial success leaves it set and
    // the message waits for a later pass.
    if (all && m_away) {
        m_away = false;
        qInfo("JACK: the device %s is back; the stream's ports are connected to it again",
              qUtf8Printable(m_out.empty() ? m_inputClient : m_outputClient));
    }
    return all;
}

int JackStream::process(std::uint32_t frames, void* self)
{
    JackStream* s = static_cast<JackStream*>(self);
    const size_t inChannels = s->m_in.size();
    const size_t outChannels = s->m_out.size();
    for (size_t c = 0; c < inChannels; ++c)
        s->m_inBuffers[c] = static_cast<const float*>(jack_port_get_buffer(s->m_in[c], frames));
    for (size_t c = 0; c < outChannels; ++c)
        s->m_outBuffers[c] = static_cast<float*>(jack_port_get_buffer(s->m_out[c], frames));
    // With blocks of 256, a period of 1024 is cut into four. With blocks of 480 it takes the path
    // below: two blocks complete at frame 960, and 64 frames stay gathered for the next period.
    if (frames % s->m_frames == 0) {
        // Whole blocks in each period: cut up, with no delay.
        for (unsigned long at = 0; at < frames; at += s->m_frames) {
            for (unsigned long f = 0; f < s->m_frames; ++f)
                for (size_t c = 0; c < inChannels; ++c)
                    s->m_inBlock[f * inChannels + c] = s->m_inBuffers[c][at + f];
            s->runBlock(s->m_inBlock.data(), s->m_outBlock.data());
            for (unsigned long f = 0; f < s->m_frames; ++f)
                for (size_t c = 0; c < outChannels; ++c)
                    s->m_outBuffers[c][at + f] = s->m_outBlock[f * outChannels + c];
        }
        return 0;
    }
    // Blocks across periods: the input gathered frame by frame, the output
    // played from the block before (a delay of one block).
    for (std::uint32_t f = 0; f < frames; ++f) {
        const unsigned long at = s->m_gathered;
        for (size_t c = 0; c < inChannels; ++c)
            s->m_inBlock[at * inChannels + c] = s->m_inBuffers[c][f];
        for (size_t c = 0; c < outChannels; ++c)
            s->m_outBuffers[c][f] = s->m_outBlock[at * outChannels + c];
        // Runs only after the last frame of the old output block has been played, since runBlock()
        // overwrites m_outBlock. Input and output share the index m_gathered, which is what makes
        // the delay exactly one block.
        if (++s->m_gathered == s->m_frames) {
            s->m_gathered = 0;
            s->runBlock(s->m_inBlock.data(), s->m_outBlock.data());
        }
    }
    return 0;
}

void JackStream::runBlock(const float* input, float* output)
{
    // Reading and clearing in one step reports an xrun with one block only; several xruns before
    // that block count as one. Pa then adds it to its missed count, as for a PortAudio underflow.
    const unsigned long flags = m_xrun.exchange(false) ? paOutputUnderflow : 0;
    Pa::PaStreamCallback(m_in.empty() ? nullptr : input, m_out.empty() ? nullptr : output, m_frames, nullptr, flags,
                         m_work);
}

void JackStream::shutdown(int, const char*, void* self)
{
    // Only the flag: the owner notices it and says so. Nothing here that a
    // close of the client from another thread could cut short.
    static_cast<JackStream*>(self)->m_down = true;
}

int JackStream::xrun(void* self)
{
    // Kept until the next runBlock() takes it.
    static_cast<JackStream*>(self)->m_xrun = true;
    return 0;
}

} // namespace AudioFramework
