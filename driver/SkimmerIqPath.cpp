#include "SkimmerIqPath.h"

#include "FastFir64f.h"
#include "Resampler64f.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>

// One design: the band filter and the resampler for one pair of rates.
struct SkimmerIqPath::Design
{
    FastFir64f filter;
    Resampler64f resampler;
    double deviceRate = 44100.0;
    double outputRate = 48000.0;
    bool decimating = false;
    double edge = 0.0;
    // Input samples of one pass whose output still fits outputBlock.
    unsigned maxInput = inputBlock;
};

SkimmerIqPath::SkimmerIqPath()
    : m_in(inputBlock)
    , m_out(outputBlock)
{
    m_output.resize(outputCapacity);
}

SkimmerIqPath::~SkimmerIqPath()
{
    stop();
}

void SkimmerIqPath::setRing(IqRing* ring)
{
    {
        SpinLocker locker(m_ringLock);
        if (ring == m_ring)
            return;
        m_ring = ring;
    }
    // What waited there came before this path looked at it.
    if (ring)
        ring->clear();
}

SkimmerIqPath::IqRing* SkimmerIqPath::ring() const
{
    SpinLocker locker(m_ringLock);
    return m_ring;
}

namespace {

bool usableRate(double hz)
{
    return std::isfinite(hz) && hz > 0.0;
}

} // namespace

void SkimmerIqPath::setDeviceRate(double hz)
{
    if (!usableRate(hz))
        return;
    m_deviceRate = hz;
    redesign();
}

void SkimmerIqPath::setOutputRate(double hz)
{
    if (!usableRate(hz))
        return;
    m_outputRate = hz;
    redesign();
}

void SkimmerIqPath::redesign()
{
    // A running worker takes the new design with its next pass; otherwise
    // it is made when it is first needed (the start-up sets the rates a few
    // times over before the path ever runs).
    if (m_running.load())
        install(design(m_deviceRate.load(), m_outputRate.load()));
    else
        m_stale = true;
}

SkimmerIqPath::Design& SkimmerIqPath::current() const
{
    if (m_stale) {
        auto next = design(m_deviceRate.load(), m_outputRate.load());
        SpinLocker locker(m_dspLock);
        m_design.swap(next);
        m_stale = false;
    }
    return *m_design;
}

bool SkimmerIqPath::decimating() const
{
    const Design& d = current();
    SpinLocker locker(m_dspLock);
    return d.decimating;
}

double SkimmerIqPath::bandEdge() const
{
    const Design& d = current();
    SpinLocker locker(m_dspLock);
    return d.edge;
}

std::unique_ptr<SkimmerIqPath::Design> SkimmerIqPath::design(double deviceRate, double outputRate) const
{
    auto next = std::make_unique<Design>();
    next->deviceRate = deviceRate;
    next->outputRate = outputRate;
    next->decimating = deviceRate > outputRate;
    const double smaller = std::min(deviceRate, outputRate);
    const double larger = std::max(deviceRate, outputRate);
    next->edge = bandPart * smaller / larger;
    next->filter.init(-next->edge, next->edge, filterTaps);
    next->resampler.setSampleRates(deviceRate, outputRate);
    // The resampler makes at most ceil(n * L / M) samples of n.
    const double L = std::max(1, next->resampler.interpolation());
    const double M = std::max(1, next->resampler.decimation());
    const double fits = std::floor((outputBlock - 1) * M / L);
    next->maxInput = static_cast<unsigned>(std::clamp(fits, 1.0, double(inputBlock)));
    return next;
}

void SkimmerIqPath::install(std::unique_ptr<Design> next)
{
    {
        SpinLocker locker(m_dspLock);
        m_design.swap(next);
        m_stale = false;
    }
    // The old design goes here, on the owner's thread, outside the lock.
}

void SkimmerIqPath::prepare()
{
    install(design(m_deviceRate.load(), m_outputRate.load()));
    {
        SpinLocker locker(m_ringLock);
        if (m_ring)
            m_ring->clear();
    }
    m_output.clear();
}

void SkimmerIqPath::startWorker()
{
    if (m_running.load())
        return;
    // The worker starts with the design for the present rates.
    current();
    m_running = true;
    m_worker = std::thread([this] { run(); });
}

void SkimmerIqPath::stop()
{
    if (!m_running.exchange(false))
        return;
    if (m_worker.joinable())
        m_worker.join();
}

bool SkimmerIqPath::pass()
{
    // The owner's pass while no worker runs may come before any design.
    if (!m_running.load())
        current();
    unsigned n = 0;
    {
        SpinLocker locker(m_ringLock);
        IqRing* ring = m_ring;
        if (!ring)
            return false;
        const unsigned stored = ring->stored();
        if (stored < minimumInput)
            return false;
        unsigned most = inputBlock;
        {
            SpinLocker dsp(m_dspLock);
            most = m_design->maxInput;
        }
        n = std::min(stored, most);
        if (!ring->read(m_in.data(), static_cast<int>(n)))
            return false;
    }
    unsigned m = 0;
    {
        SpinLocker locker(m_dspLock);
        Design& d = *m_design;
        if (d.decimating)
            d.filter.process(m_in.data(), n);
        d.resampler.process(m_in.data(), n, m_out.data(), m);
        if (!d.decimating)
            d.filter.process(m_out.data(), m);
    }
    // Appended whole or dropped whole: RingBuffer::write refuses a block
    // that does not fit.
    if (m >= 1 && m <= outputBlock)
        m_output.write(m_out.data(), m);
    return true;
}

void SkimmerIqPath::run()
{
    {
        SpinLocker locker(m_ringLock);
        if (m_ring)
            m_ring->clear();
    }
    {
        SpinLocker locker(m_dspLock);
        m_design->resampler.clear();
        m_design->filter.clear();
    }
    // Counted once the ring was emptied: what comes in from now on is read.
    const int now = m_workers.fetch_add(1) + 1;
    int most = m_mostWorkers.load();
    while (now > most && !m_mostWorkers.compare_exchange_weak(most, now)) {
    }
    while (m_running.load()) {
        if (pass() && m_running.load())
            continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    m_workers.fetch_sub(1);
}

bool SkimmerIqPath::soundCardIO(std::vector<float>& input, std::vector<float>& output, size_t inputChannels,
                                size_t outputChannels)
{
    Q_UNUSED(input)
    Q_UNUSED(inputChannels)
    Q_ASSERT_X(outputChannels > 0u, Q_FUNC_INFO, "outputChannels > 0u");
    if (outputChannels == 0u)
        return false;
    const size_t frames = output.size() / outputChannels;
    if (m_scratch.size() != frames)
        m_scratch.resize(frames);
    // Too little waiting: silence, or the sound device would play its last
    // buffer again.
    if (frames == 0 || !m_output.read(m_scratch.data(), static_cast<unsigned>(frames))) {
        std::fill(output.begin(), output.end(), 0.0f);
        return false;
    }
    float* out = output.data();
    for (size_t i = 0; i < frames; ++i) {
        float* frame = out + i * outputChannels;
        frame[0] = static_cast<float>(m_scratch[i].re);
        if (outputChannels > 1)
            frame[1] = static_cast<float>(m_scratch[i].im);
        for (size_t c = 2; c < outputChannels; ++c)
            frame[c] = 0.0f;
    }
    return true;
}
