#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace AudioFramework {

class Pa;

// The JACK server as a host of devices: each of its clients that has audio
// ports is one device, its output ports the device's capture channels and
// its input ports the device's playback channels. The program's own
// clients are not offered. Each stream is a client of its own, so a server
// that goes away and comes back takes nothing of the program with it: the
// next stream simply connects to the new server.
namespace Jack {

// The host's name in device names ("<host>: <client>").
extern const char* const hostName;
// The name of the clients the streams open (the server numbers copies).
extern const char* const clientName;

struct Device
{
    QString client;
    int captureChannels = 0;
    int playbackChannels = 0;
    int sampleRate = 0;
};

// The server's devices now, in the order of their first port. Waits at most
// `boundMs` for the server (one that hangs leaves the look-up on a thread of
// its own, and the last list read is given meanwhile); `answered` says
// whether a server took part. Empty without a server.
std::vector<Device> devices(int boundMs, bool* answered = nullptr);

// libjack's messages go to the plug-in's debug log rather than the
// terminal; set once.
void routeMessages();

// The calls into libjack that open or close a client (the look-up's, a
// stream's open and close), counted from before their thread starts to
// their end. libjack runs them under one lock of the process, and a call to
// a server that hangs holds it for as long as the server hangs: while one
// is under way, nothing else that opens a client (PortAudio's own start
// among them) may run where it cannot be left behind.
std::atomic<int>& callsUnderWay();

} // namespace Jack

// One stream on the JACK server: a client with a port per channel
// ("in_1", "out_1", ...), connected in order to the ports of the chosen
// device's client. The blocks have the asked frames per buffer, as with
// PortAudio: cut from each period where the period is a multiple of it,
// else gathered across periods, the output then a block late.
//
// The chosen device's client may go away and come back while the stream
// runs (its ports with it): the server tells each client and port that
// comes or goes, and a thread of the stream's own then connects every port
// of the stream that has lost its device port to that port again once it
// is there. The log says once that the device went away and once that it
// is connected again.
class JackStream
{
public:
    ~JackStream();
    JackStream(const JackStream&) = delete;
    JackStream& operator=(const JackStream&) = delete;

    // Null with `error` set when no server answers, it runs at another rate,
    // the device is not there or has fewer ports than channels asked.
    static std::unique_ptr<JackStream> open(const QString& inputClient, int inputChannels, const QString& outputClient,
                                            int outputChannels, int sampleRate, unsigned long framesPerBuffer,
                                            Pa* work, QString* error);
    // The server went away or shut the client out. Such a client is not
    // closed at the destruction (libjack may still be ending it).
    bool isDown() const { return m_down.load(); }

private:
    JackStream() = default;
    static int process(std::uint32_t frames, void* self);
    static void shutdown(int code, const char* reason, void* self);
    static int xrun(void* self);
    static void portRegistered(std::uint32_t port, int registered, void* self);
    static void clientRegistered(const char* name, int registered, void* self);
    void runBlock(const float* input, float* output);
    // The watcher: waits for the server's notes, then reconnects.
    void watch();
    void stopWatching();
    // Connects each port that has lost its device port; whether every port
    // is connected.
    bool reconnect();

    jack_client_t* m_client = nullptr;
    std::vector<jack_port_t*> m_in;
    std::vector<jack_port_t*> m_out;
    std::vector<const float*> m_inBuffers;
    std::vector<float*> m_outBuffers;
    std::vector<float> m_inBlock;
    std::vector<float> m_outBlock;
    unsigned long m_frames = 0;
    // Frames of the block being gathered across periods.
    unsigned long m_gathered = 0;
    Pa* m_work = nullptr;
    std::atomic<bool> m_down{false};
    std::atomic<bool> m_xrun{false};

    QString m_inputClient;
    QString m_outputClient;
    std::thread m_watcher;
    std::mutex m_watchMutex;
    std::condition_variable m_watchCond;
    bool m_changed = false; // under m_watchMutex
    bool m_stop = false;    // under m_watchMutex
    bool m_away = false;    // the watcher's: the device was found gone
};

} // namespace AudioFramework
