#include "tarvResamplerThread.h"

#include "Control/driver/Stream/RealTimeThread.h"

#include <QDebug>

#include <algorithm>
#include <chrono>

namespace {
// The worker hands audio to callbacks that wait for no one: real-time where
// granted (beside the receive worker, below the radio's stream thread), so a
// busy machine does not hold it up longer than the readers' cushion.
constexpr int workerPriority = 7;
constexpr std::size_t workerStackPrefaultBytes = 64 * 1024;
} // namespace

tarvResamplerThread::tarvResamplerThread(QObject* parent)
    : QThread(parent), m_output(std::make_shared<CircularBuffer<COMPLEX>>())
{
    m_input.resize(ringSize);
    m_output->resize(ringSize);
    m_inBlock.resize(batch);
}

tarvResamplerThread::~tarvResamplerThread()
{
    close();
}

bool tarvResamplerThread::init(double inRate, double outRate)
{
    if (m_open.load()) {
        qWarning() << "bool tarvResamplerThread::init(double, double)"
                   << "Failed to initialize because resampler is running";
        return false;
    }
    const bool ok = m_resampler.init(inRate, outRate);
    m_outBlock.resize(static_cast<size_t>(std::max(1, m_resampler.outputsFor(batch))));
    return ok;
}

void tarvResamplerThread::open()
{
    if (m_open.load())
        return;
    clear();
    m_running = true;
    m_open = true;
    start(QThread::InheritPriority);
}

void tarvResamplerThread::close()
{
    if (!m_open.load())
        return;
    // The worker tests the flag before every batch, so it lets go of the
    // mutex after the batch in hand even while the producer keeps the input
    // ring full; a sleeping worker is woken.
    m_running = false;
    wakeAlways();
    wait();
    m_open = false;
}

void tarvResamplerThread::clear()
{
    // The request makes a busy worker stop between two batches and wait,
    // which releases the mutex; it resumes once the rings are empty.
    m_clearPending = true;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_input.clear();
        m_output->clear();
        m_resampler.Clear();
        m_clearPending = false;
    }
    wakeAlways();
}

bool tarvResamplerThread::write(const std::vector<COMPLEX>& block)
{
    return write(block.data(), static_cast<int>(block.size()));
}

bool tarvResamplerThread::write(const COMPLEX* samples, int count)
{
    if (!m_input.write(samples, count))
        return false;
    if (m_input.stored() >= m_threshold.load())
        wake();
    return true;
}

void tarvResamplerThread::wake()
{
    m_wake.wake();
}

void tarvResamplerThread::wakeAlways()
{
    m_wake.wakeAlways();
}

void tarvResamplerThread::setThreshold(unsigned long samples)
{
    m_threshold = static_cast<unsigned>(std::clamp<unsigned long>(samples, 200, 1000));
}

void tarvResamplerThread::run()
{
    const kalyx2::stream::RealTimeThread realTime(workerPriority, {}, workerStackPrefaultBytes, "Resampler");
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running.load()) {
        // Work starts only once the threshold is reached. The worker sleeps
        // on the wake word without the mutex and without a time limit: no
        // wake-up is lost (every write that reaches the threshold, a clear
        // and a close wake it), and no timer is armed at every sleep.
        const auto ready = [this] {
            return !m_running.load() || (!m_clearPending.load() && m_input.stored() >= m_threshold.load());
        };
        if (!m_wake.sleepUnless(ready, lock, tp::futex::noTimeLimit))
            continue;
        // Batches until the ring runs low; a close or a clear ends the loop
        // after the batch in hand.
        while (m_running.load() && !m_clearPending.load() && m_input.stored() >= static_cast<unsigned>(minBatch)) {
            const int n = static_cast<int>(std::min<unsigned>(m_input.stored(), batch));
            if (!m_input.read(m_inBlock.data(), n))
                break;
            int produced = 0;
            m_resampler.process(m_inBlock.data(), m_outBlock.data(), n, produced);
            // Readers that fell behind lose this block; the worker goes on.
            m_output->write(m_outBlock.data(), produced);
        }
    }
}
