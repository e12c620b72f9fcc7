/*
 * Each processing call notes its kernel thread id, then takes one shared mutex to count, record
 * and answer; closed gates park receive or transmit calls on a shared condition variable, which
 * frees the mutex meanwhile.
 */
#include "TestStreamEngine.h"

#include <stdexcept>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

long threadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

} // namespace

bool TestStreamEngine::processRx(Samples* rx, Samples& audio, unsigned int, unsigned int count)
{
    // Stored before the gate, so a test can see that a held call has arrived.
    rxThread.store(threadId());
    std::unique_lock<std::mutex> lock(m_mutex);
    m_gateCond.wait(lock, [this] { return !m_gateClosed; });
    rxCallsSeen.store(++rxCalls);
    lastCount = count;
    for (unsigned r = 0; r < count && r < 2; ++r)
        lastRx[r] = rx[r];
    if (throwOnRx)
        throw std::runtime_error("thread pool queue is full");
    // With audioEvery 4, calls 1, 5 and 9 make audio; the calls between use no credit.
    if (audioCredit == 0 || (rxCalls - 1) % audioEvery != 0)
        return false;
    if (audioCredit > 0)
        --audioCredit;
    // Wrapping keeps the real part at or below 0.8191, under full scale.
    const int b = blocks++ % 8192;
    for (int i = 0; i < audio.size(); ++i) {
        audio[i].re = useAudioValue ? audioValue : b * 1e-4;
        audio[i].im = useAudioValue ? -audioValue : i * 1e-3;
    }
    return true;
}

bool TestStreamEngine::processTx(TxSamples& in, TxSamples& out)
{
    txThread.store(threadId());
    std::unique_lock<std::mutex> lock(m_mutex);
    m_gateCond.wait(lock, [this] { return !m_txGateClosed; });
    ++txCalls;
    for (std::size_t i = 0; i < out.size() && i < in.size(); ++i) {
        out[i].re = in[i].re * txGain;
        out[i].im = in[i].im * txGain;
    }
    return txResult;
}

void TestStreamEngine::processBs(Samples& frame)
{
    bsThread.store(threadId());
    std::lock_guard<std::mutex> lock(m_mutex);
    ++bsCalls;
    // A throwing call is counted, but its frame is not kept.
    if (throwOnBs)
        throw std::runtime_error("thread pool queue is full");
    frames.push_back(frame);
}

void TestStreamEngine::setGate(bool closed)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateClosed = closed;
    }
    // Receive and transmit waiters share this condition, so waking just one could pick the wrong
    // one.
    m_gateCond.notify_all();
}

void TestStreamEngine::setTxGate(bool closed)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_txGateClosed = closed;
    }
    m_gateCond.notify_all();
}
