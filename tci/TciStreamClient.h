#pragma once

#include "Complex.h"
#include "RingBuffer.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class FastFir64f;
class Resampler64f;

// One stream of a TCI connection converted between two rates: an input ring
// at the source rate, a conversion job on the global task pool (band filter
// and rational resampler) and an output ring at the destination rate. The
// producer writes blocks and the job is posted for it; the consumer reads
// fixed blocks from the output ring. The three stream kinds differ only in
// their sizes, their band edge and what a full output ring does (Shape).
//
// Streams live in shared pointers (the aggregates own them); a queued or
// running job holds one too, so a stream outlives every job posted for it.
// Locks: the rings' spin locks for the copies; the conversion mutex, held by
// a job for its whole pass and by open(), a resume and clear(). A rate
// change never waits for it: the new rate is stored and taken up at once
// where the mutex is free, else by its holder as it lets go (after the pass
// under way), so the connection's thread never waits on a conversion.
// Every holder ends with applyDueRates().
class TciStreamClient : public QObject, public std::enable_shared_from_this<TciStreamClient>
{
    Q_OBJECT
public:
    struct Shape
    {
        unsigned ringCapacity;  // samples in each ring
        unsigned chunk;         // largest chunk per conversion step
        unsigned inputReserve;  // work vector reservations
        unsigned outputReserve;
        unsigned taps;          // band filter taps
        bool receiverAudioEdge; // band edge 0.495 * ratio in modes 0 and 1
        bool transmitter;       // a full output ring keeps the input queued
        bool clearOnRate;       // a rate change empties both rings
    };

    // Samples the input ring keeps back until more arrive.
    static constexpr unsigned KeepBack = 100;

    ~TciStreamClient() override;

    // Clears the filters and rings and lets writes in; returns the previous
    // state (an open stream is left untouched).
    bool open();
    // Shuts writes out and waits for a running pass to end.
    void close();
    void waitForFinish();
    bool isOpen() const;
    unsigned long id() const;

    // Rates in Hz (above 0; others are refused); each redoes the set-up.
    void setSrcSampleRate(double rate);
    void setDstSampleRate(double rate);
    double srcSampleRate() const;
    double dstSampleRate() const;
    // 0 equal rates, 1 band filter before resampling, 2 band filter after.
    int mode() const;

    // Producer side: false for a closed stream, null, 0 samples or a block
    // that does not fit the ring (dropped whole).
    bool write(const Kestrova::complex<double>* samples, unsigned long count);
    // A paused stream refuses every write at once, so it costs its producer
    // nothing and posts no pass (its consumer cannot take what it would
    // make); resuming empties both rings, so the stream starts afresh.
    void setPaused(bool paused);
    bool isPaused() const;
    // Blocks refused while paused.
    quint64 pausedBlocks() const;

    // Consumer side: all or nothing, count samples from the output ring.
    bool read(Kestrova::complex<double>* samples, unsigned long count);

    unsigned inputStored();
    unsigned outputStored();

    // The conversion pass (run on a task-pool worker).
    void run();

protected:
    TciStreamClient(unsigned long index, const Shape& shape, double source, double destination,
                    QObject* parent);

    // After a receiver pass that was not cut by close().
    virtual void passDone() {}
    // In mode 0, after a direct write, with the output ring's stored count.
    virtual void directWritten(unsigned stored) { Q_UNUSED(stored) }
    // Posts a pass unless one is queued or running.
    void post();
    void emptyLocked();
    // A rate change that waits takes effect here if the conversion mutex is
    // free; called by every holder after it let go.
    void applyDueRates();

    const unsigned long m_index;
    const Shape m_shape;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_posted{false};
    std::atomic<bool> m_paused{false};
    std::atomic<quint64> m_pausedBlocks{0};
    std::atomic<int> m_mode{0};
    std::atomic<double> m_source;
    std::atomic<double> m_destination;
    std::unique_ptr<FastFir64f> m_filter;
    std::unique_ptr<Resampler64f> m_resampler;
    Kestrova::RingBuffer<Kestrova::complex<double>> m_input;
    Kestrova::RingBuffer<Kestrova::complex<double>> m_output;
    std::vector<Kestrova::complex<double>> m_chunkIn;
    std::vector<Kestrova::complex<double>> m_chunkOut;
    std::mutex m_conversion;

private:
    // The mode of the rates; with the stream open also the filters, else
    // they are made at the next open.
    void setupLocked();
    void setupFiltersLocked();
    static int modeFor(double source, double destination);

    bool m_setupDue = true; // under the conversion mutex
    double m_ratio = 1.0;   // destination / source of the filters in place; under the conversion mutex
    std::atomic<bool> m_rateDue{false};
};
