#include "TciStreamClient.h"

#include "FastFir64f.h"
#include "GlobalThreadPool.h"
#include "Resampler64f.h"

#include <QThread>

#include <algorithm>
#include <cmath>

TciStreamClient::TciStreamClient(unsigned long index, const Shape& shape, double source, double destination,
                                 QObject* parent)
    : QObject(parent)
    , m_index(index)
    , m_shape(shape)
    , m_source(source)
    , m_destination(destination)
{
    std::lock_guard<std::mutex> lock(m_conversion);
    setupLocked();
}

TciStreamClient::~TciStreamClient()
{
    m_open = false;
    waitForFinish();
}

bool TciStreamClient::open()
{
    if (m_open.load())
        return true;
    {
        std::lock_guard<std::mutex> lock(m_conversion);
        // A connection has a stream of each kind for every receiver and
        // opens a few: the rings, work vectors and filters of the others
        // would cost megabytes and their set-up for nothing, so they are
        // made at the first open and redone there after a rate change.
        if (!m_filter) {
            m_filter = std::make_unique<FastFir64f>();
            m_resampler = std::make_unique<Resampler64f>();
            m_input.resize(m_shape.ringCapacity);
            m_output.resize(m_shape.ringCapacity);
            m_chunkIn.reserve(m_shape.inputReserve);
            m_chunkOut.reserve(m_shape.outputReserve);
        }
        if (m_setupDue)
            setupFiltersLocked();
        m_filter->clear();
        m_resampler->clear();
        emptyLocked();
    }
    applyDueRates();
    m_open = true;
    return false;
}

void TciStreamClient::close()
{
    if (!m_open.exchange(false))
        return;
    waitForFinish();
}

void TciStreamClient::waitForFinish()
{
    while (m_running.load())
        QThread::msleep(1);
}

bool TciStreamClient::isOpen() const
{
    return m_open.load();
}

unsigned long TciStreamClient::id() const
{
    return m_index;
}

void TciStreamClient::setSrcSampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    m_source = rate;
    m_rateDue = true;
    applyDueRates();
}

void TciStreamClient::setDstSampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    m_destination = rate;
    m_rateDue = true;
    applyDueRates();
}

void TciStreamClient::applyDueRates()
{
    // The flag is set before the mutex is tried and read after it is let
    // go: a change that finds the mutex held is seen by the holder's call.
    while (m_rateDue.load()) {
        std::unique_lock<std::mutex> lock(m_conversion, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        if (m_rateDue.exchange(false))
            setupLocked();
    }
}

double TciStreamClient::srcSampleRate() const
{
    return m_source.load();
}

double TciStreamClient::dstSampleRate() const
{
    return m_destination.load();
}

int TciStreamClient::mode() const
{
    return m_mode.load();
}

void TciStreamClient::setupLocked()
{
    if (m_shape.clearOnRate)
        emptyLocked();
    m_mode = modeFor(m_source.load(), m_destination.load());
    // A closed stream passes nothing: its filters wait for the open.
    if (m_open.load())
        setupFiltersLocked();
    else
        m_setupDue = true;
}

int TciStreamClient::modeFor(double source, double destination)
{
    const double ratio = destination / source;
    if (std::abs(ratio - 1.0) * 1e12 <= std::min(std::abs(ratio), 1.0))
        return 0;
    return ratio < 1.0 ? 1 : 2;
}

void TciStreamClient::setupFiltersLocked()
{
    m_setupDue = false;
    const double source = m_source.load();
    const double destination = m_destination.load();
    m_resampler->setSampleRates(source * 10.0, destination * 10.0);
    if (m_shape.clearOnRate)
        m_resampler->clear();
    const double ratio = destination / source;
    m_ratio = ratio;
    const int mode = modeFor(source, destination);
    double edge = 0.5 * ratio;
    if (mode == 2)
        // The band ends 2000 Hz (at the destination rate) below the source's
        // Nyquist frequency, which keeps the resampler's images out.
        edge = (0.5 - 2000.0 / destination) / ratio;
    else if (m_shape.receiverAudioEdge)
        edge = 0.495 * ratio;
    m_filter->init(-edge, edge, m_shape.taps);
}

void TciStreamClient::emptyLocked()
{
    m_input.clear();
    m_output.clear();
}

void TciStreamClient::setPaused(bool paused)
{
    if (m_paused.load() == paused)
        return;
    if (!paused) {
        {
            std::lock_guard<std::mutex> lock(m_conversion);
            emptyLocked();
        }
        applyDueRates();
    }
    m_paused = paused;
}

bool TciStreamClient::isPaused() const
{
    return m_paused.load();
}

quint64 TciStreamClient::pausedBlocks() const
{
    return m_pausedBlocks.load();
}

bool TciStreamClient::write(const Kestrova::complex<double>* samples, unsigned long count)
{
    if (samples == nullptr || count == 0 || !m_open.load() || count > m_shape.ringCapacity)
        return false;
    if (m_paused.load(std::memory_order_relaxed)) {
        m_pausedBlocks.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const unsigned n = static_cast<unsigned>(count);
    if (m_mode.load() == 0) {
        if (!m_output.write(samples, n))
            return false;
        directWritten(m_output.stored());
        return true;
    }
    if (!m_input.write(samples, n))
        return false;
    post();
    return true;
}

bool TciStreamClient::read(Kestrova::complex<double>* samples, unsigned long count)
{
    if (samples == nullptr || count == 0 || !m_open.load() || count > m_shape.ringCapacity)
        return false;
    if (!m_output.read(samples, static_cast<unsigned>(count)))
        return false;
    // A transmitter pass that stopped at a full output ring goes on now.
    if (m_shape.transmitter && m_input.stored() > KeepBack)
        post();
    return true;
}

unsigned TciStreamClient::inputStored()
{
    return m_input.stored();
}

unsigned TciStreamClient::outputStored()
{
    return m_output.stored();
}

void TciStreamClient::post()
{
    if (m_running.load() || m_posted.exchange(true))
        return;
    std::shared_ptr<TciStreamClient> self = shared_from_this();
    // A full queue refuses the job: the samples wait in the input ring and
    // the next write posts again.
    if (!TP::GlobalThreadPool::postOrDrop([self]() {
            self->m_posted = false;
            self->run();
        }))
        m_posted = false;
}

void TciStreamClient::run()
{
    if (!m_open.load() || m_running.exchange(true))
        return;
    bool cut = false;
    bool stalled = false;
    {
        std::lock_guard<std::mutex> lock(m_conversion);
        const int mode = m_mode.load();
        const double ratio = m_ratio;
        // A pass takes on what is queued when it begins. A producer that
        // writes faster than the pass converts (a loaded machine) would
        // otherwise keep one pass going for ever: no readyRead would come
        // and the stream's job would hold its worker.
        unsigned budget = m_input.stored();
        while (budget > KeepBack && m_input.stored() > KeepBack) {
            const unsigned c = std::min({m_input.stored(), budget, m_shape.chunk});
            budget -= c;
            const unsigned room = static_cast<unsigned>(std::ceil(c * ratio)) + 1;
            if (m_shape.transmitter) {
                SpinLocker locker(m_output.lock);
                if (m_output.free < room) {
                    // The device has not taken the last blocks: the rest
                    // stays queued and a later read posts again.
                    stalled = true;
                    break;
                }
            }
            m_chunkIn.resize(c);
            m_chunkOut.resize(room);
            if (!m_input.read(m_chunkIn))
                break;
            if (mode == 0) {
                m_output.write(m_chunkIn);
            } else {
                if (mode == 1)
                    m_filter->process(m_chunkIn.data(), c);
                unsigned produced = 0;
                m_resampler->process(m_chunkIn.data(), c, m_chunkOut.data(), produced);
                produced = std::min<unsigned>(produced, room);
                if (mode == 2)
                    m_filter->process(m_chunkOut.data(), produced);
                // Receiver streams drop a chunk that does not fit.
                if (produced > 0)
                    m_output.write(m_chunkOut.data(), produced);
            }
            if (!m_open.load()) {
                cut = true;
                break;
            }
        }
    }
    // A rate change that came during the pass takes effect now.
    applyDueRates();
    if (!cut && !m_shape.transmitter)
        passDone();
    m_running = false;
    // Samples that came while this pass was ending get their own pass.
    if (!cut && !stalled && m_open.load() && m_input.stored() > KeepBack)
        post();
}
