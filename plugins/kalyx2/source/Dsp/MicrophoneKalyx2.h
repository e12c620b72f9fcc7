#pragma once

#include "DspTypes.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class tarvResamplerThread;
template <typename T> class CircularBuffer;

// The computer's microphone on its way into the transmit path, and the
// computer-side VOX. The sound-card callback (or the bridge audio-server
// link) hands in blocks at 48000 Hz; a resampler thread turns them into
// 39062.5 Hz. While VOX is on, this object's own thread watches the level
// of every resampled sample, keeps the VOX state with a hang time, reports
// it as a button packet and passes the samples on to `micRing`, from which
// the transmit path reads; without VOX the transmit path reads the
// resampler's output directly.
//
// The VOX state is reported as a 22-byte button packet: all zero except,
// while the VOX is active, bit 0 of byte 19 (bit 8 of the little-endian
// 32-bit word at byte 18, the radio's VOX PTT bit). The VOX does not key
// within 0.5 s after a start, a VOX switch or a microphone change, nor
// while stopped, nor for the radio's microphones 0 and 1. Every new
// evaluation (start, VOX on, microphone change, reset) begins released:
// the hang count starts past the hang time, so silence never keys.
//
// One object per process (instance()). write() runs on the sound-card
// thread, read() and readAvalible() on the stream thread, the VOX pass on
// this thread, the setters on the GUI thread. `m_mutex` serialises the
// settings against the VOX pass; the ring has its own spin lock.
class MicrophoneKalyx2 : public QThread
{
    Q_OBJECT

public:
    enum Microphone : int { Mic1 = 0, Mic2 = 1, MicPC = 2 };

    static constexpr double inputRate = 48000.0;  // Hz
    static constexpr double outputRate = 39062.5; // Hz
    static constexpr unsigned ringSize = 4096;
    static constexpr int reportSize = 22;
    static constexpr int voxByte = 19; // bit 0: VOX PTT
    static constexpr auto grace = std::chrono::microseconds(500000);

    static MicrophoneKalyx2* instance();

    // A button packet with the VOX bit set or cleared.
    static QByteArray voxReport(bool active);

    // Block at 48000 Hz, (left, right) or (x, 0), to the resampler; false
    // (dropped) when it does not fit.
    bool write(std::vector<Kestrova::complex<double>>& block);
    // Samples ready for the transmit path: in `micRing` with VOX, in the
    // resampler's output without.
    unsigned readAvalible() const;
    // With VOX: n samples from `micRing` into the block's first n places
    // when at least n are stored (true), otherwise nothing (false); n = 0
    // reads block.size(). Without VOX the same from the resampler's output,
    // except that n = 0 reads everything stored and resizes the block.
    bool read(std::vector<Kestrova::complex<double>>& block, unsigned long n);
    unsigned writeAvalible() const;

    void setStart(bool on);
    bool isStart() const;
    void setVox(bool on);
    bool vox() const { return m_voxEnable; }
    // 50 .. 1000 ms (clamped).
    void setVoxTimeout(unsigned int ms);
    unsigned int voxTimeout() const;
    // -70 .. -5 dB (clamped); settings above -10 act as -10 dB.
    void setVoxThreshold(int dB);
    int voxThreshold() const;
    void setMicrophone(int microphone);
    int microphone() const { return m_microphone; }
    // Emits `buttons` when the state changes.
    void setVoxActive(bool active);
    bool voxActive() const;
    // Releases the VOX and empties the ring.
    void reset();
    // Empties the ring only (the VOX state stays).
    void clearBuffer();

    // One VOX pass over resampled samples (the VOX thread calls it with
    // what the resampler produced): the level test with the hang count,
    // then the VOX output. Nothing while the gate is shut.
    void evaluate(const Kestrova::complex<double>* samples, unsigned count);

    // Read-back of the VOX evaluation.
    bool voxOn() const;
    double thresholdDb() const;
    double thresholdLevel() const;
    double releaseLevel() const;
    // The hang time in samples (19531 for 500 ms).
    std::uint64_t hangEnd() const;
    // Samples handed to write() since construction (accepted or not).
    std::uint64_t writtenSamples() const { return m_written; }
    tarvResamplerThread& resampler() const { return *m_resampler; }

signals:
    void buttons(QByteArray data);

protected:
    void run() override;

private:
    MicrophoneKalyx2();
    ~MicrophoneKalyx2() override;

    void updateGateLocked();
    void releaseLocked();
    void setVoxActiveLocked(bool active);
    void stopThread();

    std::atomic<bool> m_voxEnable{false};
    unsigned int m_voxTimeout = 500;
    int m_voxThreshold = -30;
    bool m_voxActive = false;
    std::atomic<int> m_microphone{0};
    bool m_start = false;
    std::chrono::steady_clock::time_point m_configTime;
    std::unique_ptr<CircularBuffer<Kestrova::complex<double>>> m_micRing;
    bool m_voxGate = false;
    double m_sampleRate = outputRate;
    double m_thresholdDb = -30.0;
    std::uint64_t m_hangSamples = 0;
    bool m_voxOn = false;
    double m_hangTime = 0.5; // s
    double m_thresholdLevel = 0.0;
    double m_releaseLevel = 0.0;
    std::unique_ptr<tarvResamplerThread> m_resampler;
    std::atomic<std::uint64_t> m_written{0};
    mutable std::mutex m_mutex;
    std::mutex m_threadMutex; // serialises starting and joining the VOX thread
};
