#pragma once

#include "CircularBuffer.h"
#include "DspTypes.h"
#include "WakeWord.h"
#include "tarvResampler.h"

#include <QThread>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// Runs one tarvResampler on its own thread between an input ring and an
// output ring, so that the thread producing samples at one rate and the one
// consuming them at another never wait for the filter. The producer calls
// write; the worker starts once `threshold` samples wait (it sleeps without
// a time limit: no wake-up is lost) and then
// resamples in batches of up to 512 while at least 200 wait; readers take
// the results from buffer(). Neither ring ever blocks: a block that does
// not fit is refused (input) or dropped (output).
class tarvResamplerThread : public QThread
{
    Q_OBJECT

public:
    static constexpr unsigned ringSize = 4096;
    static constexpr int batch = 512;
    static constexpr int minBatch = 200;

    explicit tarvResamplerThread(QObject* parent = nullptr);
    ~tarvResamplerThread() override;

    // Rates in Hz (see tarvResampler::init). Refused, with a warning and the
    // running design kept, while open.
    bool init(double inRate, double outRate);
    // Empties both rings and the filter history and starts the worker.
    void open();
    // Stops the worker and joins it; returns within one filter batch.
    void close();
    // Empties both rings and the filter history, running or not.
    void clear();
    bool isOpen() const { return m_open.load(); }

    // Appends the block to the input ring; false when it is empty or does
    // not fit into the free space (nothing is written then).
    bool write(const std::vector<COMPLEX>& block);
    bool write(const COMPLEX* samples, int count);
    // samples: input fill level that wakes the worker, 200 .. 1000 (clamped).
    void setThreshold(unsigned long samples);
    unsigned threshold() const { return m_threshold.load(); }

    // The output ring, shared with the readers.
    std::shared_ptr<CircularBuffer<COMPLEX>> buffer() const { return m_output; }
    // The input ring (the producer's side), for its trace.
    const CircularBuffer<COMPLEX>& input() const { return m_input; }
    // Both rings keep the first `entries` steps of their traffic (see
    // CircularBuffer::enableTrace). While closed.
    void enableTrace(size_t entries)
    {
        m_input.enableTrace(entries);
        m_output->enableTrace(entries);
    }

protected:
    void run() override;

private:
    void wake();
    void wakeAlways();

    std::atomic<bool> m_open{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_clearPending{false};
    std::atomic<unsigned> m_threshold{200};
    CircularBuffer<COMPLEX> m_input;
    std::shared_ptr<CircularBuffer<COMPLEX>> m_output;
    tarvResampler m_resampler;
    // Held by the worker while it works (every filter pass); clear() takes
    // it so it never overlaps a pass.
    std::mutex m_mutex;
    // The worker sleeps on this until samples reach the threshold, a clear
    // ends or the thread closes (every waiter is woken).
    WakeWord m_wake{INT_MAX};
    std::vector<COMPLEX> m_inBlock;
    std::vector<COMPLEX> m_outBlock;
};
