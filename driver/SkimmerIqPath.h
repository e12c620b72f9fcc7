#pragma once

#include "CircularBuffer.h"
#include "Complex.h"
#include "RingBuffer.h"
#include "SpinLock.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

class FastFir64f;
class Resampler64f;

// One receiver's IQ on its way to a sound card for the CW Skimmer: a worker
// thread takes blocks from the device's IQ ring (at the device rate), band
// limits and resamples them to the sound-card rate and appends them to the
// output ring; the sound card's callback (soundCardIO) takes whole buffers
// from there and plays I on the left and Q on the right channel.
//
// The band filter passes plus and minus 0.45 times the smaller rate in Hz,
// a little inside half the smaller rate, so that nothing outside the band
// the sound card carries folds into it (and no image of the interpolation
// is left). It runs at the larger of the two rates: before the resampler
// when decimating, after it when interpolating.
//
// Threads: the owner's (GUI) thread calls everything but pass(), run() and
// soundCardIO(). A device-rate change while the worker runs designs the new
// filter and resampler on the caller's thread and swaps them in between two
// worker passes; a ring handed over while the worker runs is swapped between
// two passes too, so once setRing() returns the old ring is never read
// again. The callback never waits on anything but the output ring's lock.
class SkimmerIqPath
{
public:
    using Sample = Kestrova::complex<double>;
    using IqRing = CircularBuffer<Sample>;
    using OutputRing = Kestrova::RingBuffer<Sample>;

    // Samples one worker pass reads at most, and needs at least.
    static constexpr unsigned inputBlock = 1024;
    static constexpr unsigned minimumInput = 200;
    // Samples one worker pass may produce; the output ring's capacity.
    static constexpr unsigned outputBlock = 8192;
    static constexpr unsigned outputCapacity = 8192;
    // Taps of the band filter.
    static constexpr unsigned filterTaps = 800;
    // The band filter's edge as a part of the smaller rate.
    static constexpr double bandPart = 0.45;
    // The worker's pause when too little is waiting, ms.
    static constexpr int pauseMs = 5;

    SkimmerIqPath();
    // Stops the worker first.
    ~SkimmerIqPath();
    SkimmerIqPath(const SkimmerIqPath&) = delete;
    SkimmerIqPath& operator=(const SkimmerIqPath&) = delete;

    // The device's IQ ring (not owned; null: none). Swapped between two
    // worker passes; a new ring is emptied first.
    void setRing(IqRing* ring);
    IqRing* ring() const;

    // The device rate, Hz (44100 until set); rates that are not positive
    // and finite are refused. Redesigns filter and resampler: at once while
    // the worker runs, otherwise when the design is next needed (a pass,
    // the worker's start, prepare() or a question below).
    void setDeviceRate(double hz);
    double deviceRate() const { return m_deviceRate.load(); }
    // The sound-card rate, Hz (48000 until set), taken the same way.
    void setOutputRate(double hz);
    double outputRate() const { return m_outputRate.load(); }

    // Of the present design: whether the device rate is above the output
    // rate, and the band filter's edge in cycles per sample of the rate it
    // runs at (its band is -edge .. +edge).
    bool decimating() const;
    double bandEdge() const;

    // Before a start: the design for the present rates with empty
    // histories, the device ring and the output ring emptied.
    void prepare();
    // Starts the worker (nothing when it runs).
    void startWorker();
    // Ends the worker and waits for it (nothing when it does not run).
    void stop();
    bool running() const { return m_running.load(); }

    // One worker pass: reads up to inputBlock samples when at least
    // minimumInput are waiting, filters and resamples them and appends the
    // result to the output ring, or drops it whole when it does not fit.
    // True when a block was read. The worker's thread, or the owner's while
    // no worker runs.
    bool pass();

    // The sound card's callback (audio thread): fills `output` (frames x
    // outputChannels floats) with one buffer of the output ring, I in
    // channel 0 and Q in channel 1, further channels silent. With fewer
    // samples stored than frames asked it writes silence, leaves the ring
    // as it is and returns false. `input` and inputChannels are not used.
    bool soundCardIO(std::vector<float>& input, std::vector<float>& output, size_t inputChannels,
                     size_t outputChannels);

    // Between the worker and the callback; its fields under its own lock.
    OutputRing& outputRing() { return m_output; }

    // Workers running (counted once a worker has emptied the device ring at
    // its start), and the most that ever ran at once.
    int workers() const { return m_workers.load(); }
    int mostWorkers() const { return m_mostWorkers.load(); }

private:
    struct Design;

    void run();
    std::unique_ptr<Design> design(double deviceRate, double outputRate) const;
    void install(std::unique_ptr<Design> next);
    // A rate changed: the new design now (worker running) or when needed.
    void redesign();
    // The design for the present rates, made first when a rate changed
    // since the last one (owner's thread, no worker running).
    Design& current() const;

    // The device ring, swapped under m_ringLock, which the worker holds
    // while it reads from it.
    IqRing* m_ring = nullptr;
    mutable SpinLock m_ringLock;

    // Filter, resampler and their rates; the worker holds m_dspLock for one
    // pass, a swap holds it for the exchange of two pointers.
    // None until first needed, and stale (m_stale) when a rate changed
    // while no worker ran.
    mutable std::unique_ptr<Design> m_design;
    mutable bool m_stale = true;
    mutable SpinLock m_dspLock;
    std::atomic<double> m_deviceRate{44100.0};
    std::atomic<double> m_outputRate{48000.0};

    std::vector<Sample> m_in;
    std::vector<Sample> m_out;
    OutputRing m_output;
    // Audio thread only: one callback's frames.
    std::vector<Sample> m_scratch;

    std::atomic<bool> m_running{false};
    std::thread m_worker;
    std::atomic<int> m_workers{0};
    std::atomic<int> m_mostWorkers{0};
};
