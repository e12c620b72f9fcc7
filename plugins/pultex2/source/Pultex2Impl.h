#pragma once

// The inside of Pultex2: the link, one command object per id, the decoders'
// memory and the parameter caches. Payload records as they go on the wire
// (little-endian, IEEE-754 single floats); the fixed fields always carry the
// values given here.

#include "Pultex2.h"
#include "pultex2_cmd.h"
#include "pultex2_stream.h"
#include "zq_ring.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

static_assert(sizeof(Pultex2::CwCoreParams) == 16, "CW core record");

struct Pultex2::impl
{
    struct controls_t
    {
        std::uint32_t buttons = 0; // bit n: button n pressed
        std::int16_t knob1 = 0;    // steps of each knob, 0 = not turned
        std::int16_t knob2 = 0;
        std::int16_t knob3 = 0;
        std::int16_t knob0 = 0;
    };
    struct opus_params_t
    {
        std::int32_t micBitrate = 64000;       // bit/s of the microphone stream
        std::uint16_t phonePacketSize = 160;   // bytes of one headphone packet
        std::uint8_t padding[2] = {0, 0};
    };
    struct lpf_params_t
    {
        float frequency = 3000.0f; // cut-off, Hz
        float fixed0 = 0.8f;
        std::uint32_t fixed1 = 0;
        std::uint8_t enable = 0;
        std::uint8_t padding[3] = {0, 0, 0};
    };
    struct noise_gate_params_t
    {
        float fixed0 = 30.0f;
        float fixed1 = 5.0f;
        float fixed2 = 3.0f;
        float threshold = -42.0f; // dB
        std::uint8_t enable = 0;
        std::uint8_t padding[3] = {0, 0, 0};
    };
    struct compressor_params_t
    {
        float fixed0 = 0.1f;
        float fixed1 = 38.0f;
        float ratio = 2.5f;
        float threshold = -12.0f; // dB
        std::uint8_t enable = 0;
        std::uint8_t padding[3] = {0, 0, 0};
    };
    struct agc_params_t
    {
        float fixed0 = 0.3f;
        float fixed1 = 50.0f;
        float fixed2 = 1.0f;
        float fixed3 = -3.0f;
        float fixed4 = -20.0f;
        float gain = 0.0f; // dB
        std::uint8_t enable = 0;
        std::uint8_t padding[3] = {0, 0, 0};
    };

    using Commands = zq::pultex2::Commands;

    explicit impl(Pultex2& owner);

    void onControls(const controls_t& controls);
    void onInputs(const unsigned char& inputs);
    void onError(const zq::pultex2::ErrorID& mask);
    // The link ended by itself (unplugged, or silent while an input was
    // held): a held PTT and paddles are released.
    void onLost();
    // After the link has stopped (close): the same release, on the caller's
    // thread.
    void releaseInputs();
    // Each decoded microphone block (link thread): to the user callback,
    // then replaced by the headphone ring's samples (or silence) and sent.
    void callback(gsl::span<std::complex<float>> block);

    // The streaming restart after a headphone overflow runs on a thread of
    // its own, so that the link thread goes on reading (the PTT among its
    // reports): requestRestart() only asks for one. At most one restart is
    // under way; the overflows reported before it switches streaming back
    // on are answered by it. Started by open, stopped by close before the
    // link.
    void requestRestart();
    void startRestarts();
    void stopRestarts();
    void serveRestarts();

    // 200 ms of headphone samples.
    static constexpr std::size_t phoneRingSamples = 9600;

    Pultex2& q;
    zq::pultex2::link link;
    zq::pultex2::command<Commands::Streaming, bool> streaming{link};
    zq::pultex2::command<Commands::CwCore, CwCoreParams> cwCore{link};
    zq::pultex2::command<Commands::MonitorEnable, bool> monEnable{link};
    zq::pultex2::command<Commands::MonitorVolume, unsigned char> monVolume{link};
    zq::pultex2::command<Commands::Lowpass, lpf_params_t> lowpass{link};
    zq::pultex2::command<Commands::NoiseGate, noise_gate_params_t> noiseGate{link};
    zq::pultex2::command<Commands::Compressor, compressor_params_t> compressor{link};
    zq::pultex2::command<Commands::Agc, agc_params_t> agc{link};
    zq::pultex2::command<Commands::LedMask, unsigned char> ledMask{link};
    zq::pultex2::command<Commands::OpusParams, opus_params_t> opusParams{link};
    zq::pultex2::command_observer<Commands::Controls, controls_t> controls{link,
                                                                           [this](const controls_t& c) { onControls(c); }};
    zq::pultex2::command_observer<Commands::Inputs, unsigned char> inputs{link,
                                                                          [this](const unsigned char& i) { onInputs(i); }};
    zq::pultex2::command_phone_stream phone{link};
    zq::pultex2::command_mic_stream mic{link, [this](gsl::span<std::complex<float>> b) { callback(b); }};
    zq::pultex2::command_observer<Commands::Errors, zq::pultex2::ErrorID> errors{
        link, [this](const zq::pultex2::ErrorID& e) { onError(e); }};

    // The decoders' memory: written by the link thread, cleared by open
    // before the link starts.
    std::uint32_t lastButtons = 0;
    std::uint8_t leds = 0; // the cached LED mask (GUI thread)
    bool lastPtt = false;
    bool lastDash = false;
    bool lastDot = false;
    QString path;
    // Headphone samples: written by the audio side, read by the link thread.
    zq::containers::ring_buffer<std::complex<float>, zq::thread::spinlock> phoneRing{phoneRingSamples};

    // Parameter caches (GUI thread).
    CwCoreParams cwCache;
    opus_params_t opusCache;
    lpf_params_t lowpassCache;
    noise_gate_params_t noiseGateCache;
    compressor_params_t compressorCache;
    agc_params_t agcCache;

    std::mutex restartMutex;
    std::condition_variable restartWake;
    bool restartWanted = false;
    bool restartQuit = false;
    std::thread restartThread;

    // The user callback, replaced on the GUI thread and called on the link
    // thread under its lock.
    zq::thread::spinlock callbackLock;
    Callback userCallback;
    // Set while closed, called on the link thread.
    ButtonSink buttonSink;
};

static_assert(sizeof(Pultex2::impl::controls_t) == 12, "controls record");
static_assert(sizeof(Pultex2::impl::opus_params_t) == 8, "Opus record");
static_assert(sizeof(Pultex2::impl::lpf_params_t) == 16, "low-pass record");
static_assert(sizeof(Pultex2::impl::noise_gate_params_t) == 20, "noise-gate record");
static_assert(sizeof(Pultex2::impl::compressor_params_t) == 20, "compressor record");
static_assert(sizeof(Pultex2::impl::agc_params_t) == 28, "AGC record");
