#pragma once

#include "Control/driver/Stream/StreamEngineAbstract.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

// The engine the stream tests put in the device engine's place, through the
// stream's engine interface: it records what the stream hands it and
// answers in a way the tests control and can recognise.
class TestStreamEngine : public StreamEngineAbstract
{
public:
    // Receive: every `audioEvery`-th call makes one audio block ready while
    // `audioCredit` is not zero (negative: always); block b carries b * 1e-4
    // (mod 8192 blocks) in the real part of every sample and sample * 1e-3 in
    // the imaginary part, or `audioValue` and -`audioValue` when
    // `useAudioValue` is set. Waits while the gate is closed.
    bool processRx(Samples* rx, Samples& audio, unsigned int unused, unsigned int count) override;
    // Transmit: out = in * txGain; answers txResult.
    bool processTx(TxSamples& in, TxSamples& out) override;
    // Band scope: keeps every frame.
    void processBs(Samples& frame) override;

    // Holds every receive call until opened again.
    void setGate(bool closed);
    // Holds every transmit call (the stream thread's) until opened again.
    void setTxGate(bool closed);

    // Runs f on the engine under its mutex: the fields below are read and
    // set only that way while a stream runs.
    template <typename F>
    auto with(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(*this);
    }

    int rxCalls = 0, txCalls = 0, bsCalls = 0;
    unsigned lastCount = 0;
    Samples lastRx[2];
    int audioCredit = -1;
    int audioEvery = 1; // one audio block per this many calls
    int blocks = 0;
    bool useAudioValue = false;
    double audioValue = 0.0;
    double txGain = 1.0;
    bool txResult = true;
    bool throwOnRx = false, throwOnBs = false;
    std::vector<Samples> frames;

    // rxCalls, for readers that must not take the mutex: a waiting loop of
    // an ordinary thread that holds it while a real-time process elsewhere
    // on the machine keeps its processor would stall the real-time receive
    // worker behind it.
    std::atomic<int> rxCallsSeen{0};

    // Kernel thread ids of the threads that last called in (0: none yet).
    std::atomic<long> rxThread{0}, txThread{0}, bsThread{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_gateCond;
    bool m_gateClosed = false;
    bool m_txGateClosed = false;
};
