#pragma once

// A stand-in for the signal-processing engine that the stream tests link in
// its place: it records what the stream hands it and answers in a way the
// tests control and can recognise.

#include "Complex.h"

#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <vector>

class DspKalyx2
{
public:
    using Samples = QVector<Kestrova::complex<double>>;

    // Receive: every `audioEvery`-th call makes one audio block ready while
    // `audioCredit` is not zero (negative: always); block b carries b * 1e-4 (mod 8192
    // blocks) in the real part of every sample and sample * 1e-3 in the
    // imaginary part, or `audioValue` in both when that is set.
    bool processRx(Samples* rx, Samples& audio, unsigned int, unsigned int count)
    {
        rxThread.store(pthread_self());
        std::unique_lock<std::mutex> lock(m_mutex);
        m_gateCond.wait(lock, [this] { return !gateClosed; });
        ++rxCalls;
        lastCount = count;
        for (unsigned r = 0; r < count && r < 2; ++r)
            lastRx[r] = rx[r];
        if (throwOnRx)
            throw std::runtime_error("thread pool queue is full");
        if (audioCredit == 0 || (rxCalls - 1) % audioEvery != 0)
            return false;
        if (audioCredit > 0)
            --audioCredit;
        const int b = blocks++ % 8192;
        for (int i = 0; i < audio.size(); ++i) {
            audio[i].re = useAudioValue ? audioValue : b * 1e-4;
            audio[i].im = useAudioValue ? -audioValue : i * 1e-3;
        }
        return true;
    }

    // Transmit: out = in * txGain.
    bool processTx(std::vector<Kestrova::complex<double>>& in, std::vector<Kestrova::complex<double>>& out)
    {
        txThread.store(pthread_self());
        std::lock_guard<std::mutex> lock(m_mutex);
        ++txCalls;
        for (std::size_t i = 0; i < out.size() && i < in.size(); ++i) {
            out[i].re = in[i].re * txGain;
            out[i].im = in[i].im * txGain;
        }
        return txResult;
    }

    void processBs(Samples& frame)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++bsCalls;
        if (throwOnBs)
            throw std::runtime_error("thread pool queue is full");
        frames.push_back(frame);
    }

    void setGate(bool closed)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            gateClosed = closed;
        }
        m_gateCond.notify_all();
    }

    template <typename F>
    auto with(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(*this);
    }

    // Guarded by the mutex (use with()).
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
    // The threads that last called in (receive worker, stream thread).
    std::atomic<pthread_t> rxThread{pthread_t()}, txThread{pthread_t()};

private:
    std::mutex m_mutex;
    std::condition_variable m_gateCond;
    bool gateClosed = false;
};
