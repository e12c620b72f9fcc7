#include "CwCoreProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>

namespace {

std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A span of time in frames at `rate` Hz, to the nearest frame.
std::int64_t framesOf(std::int64_t ns, double rate)
{
    return std::llround(double(ns) * rate / 1e9);
}

} // namespace

CwCoreProcessor::CwCoreProcessor(QObject* parent) : CwCoreAbstract(parent) {}

CwCoreProcessor::~CwCoreProcessor() = default;

std::int64_t CwCoreProcessor::leadNs(std::size_t frames, double sampleRate)
{
    const double block = double(std::min(frames, MaxLeadFrames)) / sampleRate;
    return std::int64_t(2.0 * block * 1e9) + 2000000;
}

bool CwCoreProcessor::process(gsl::span<float> block)
{
    return process(block, steadyNs());
}

bool CwCoreProcessor::process(gsl::span<float> block, std::int64_t nowNs)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable())
        return true;
    // Interleaved stereo pairs seen as complex samples: real part left,
    // imaginary part right.
    const auto frames = static_cast<std::size_t>(block.size()) / 2;
    auto* samples = reinterpret_cast<std::complex<float>*>(block.data());
    m_blockFrames = std::max(m_blockFrames, std::min(frames, MaxLeadFrames));
    const double rate = m_engine.sampleRate();
    const std::int64_t lead = leadNs(m_blockFrames, rate);
    const std::int64_t leadFrames = framesOf(lead, rate);
    const std::int64_t behindFrames = framesOf(MaxBehindNs, rate);
    // Frames counted from the core's first block: this block is [start, end).
    const auto start = static_cast<std::int64_t>(m_frame);
    const std::int64_t end = start + static_cast<std::int64_t>(frames);
    std::int64_t at = start;
    while (m_timedCount > 0) {
        const Timed change = m_timed[m_timedHead];
        // By the clock, the block's first frame sounds `lead` after nowNs;
        // blocks made faster than they are played (a burst, a file) do not
        // put a change off beyond the lead from the frame that was next when
        // it came.
        // A change told ahead needs only what its advance leaves of the lead.
        const std::int64_t late = change.planned ? std::max<std::int64_t>(0, lead - change.ahead) : lead;
        std::int64_t target = std::min(start + framesOf(change.ns + late - nowNs, rate),
                                       static_cast<std::int64_t>(change.frame) + leadFrames +
                                           (change.planned ? framesOf(change.ahead, rate) : 0));
        // Within a keying, the distance from the change before it; behind
        // the clock (a late change, a stalled sound) by at most MaxBehindNs.
        if (m_anchored && change.ns - m_anchorNs <= KeyingNs) {
            const std::int64_t kept = static_cast<std::int64_t>(m_anchorFrame) + framesOf(change.ns - m_anchorNs, rate);
            if (kept >= target - leadFrames && kept <= target + behindFrames)
                target = kept;
        }
        target = std::max(target, at);
        if (target >= end)
            break;
        if (target > at)
            m_engine.process(gsl::span<std::complex<float>>(samples + (at - start), std::size_t(target - at)));
        at = target;
        apply(change);
        m_anchored = true;
        m_anchorFrame = static_cast<std::uint64_t>(target);
        m_anchorNs = change.ns;
        m_timedHead = (m_timedHead + 1) % TimedCapacity;
        --m_timedCount;
    }
    if (end > at)
        m_engine.process(gsl::span<std::complex<float>>(samples + (at - start), std::size_t(end - at)));
    m_frame = static_cast<std::uint64_t>(end);
    return true;
}

void CwCoreProcessor::apply(const Timed& change)
{
    if (change.paddle) {
        if (change.a != m_dash) {
            m_dash = change.a;
            m_engine.setKey(m_dash, m_dot);
        }
        if (change.b != m_dot) {
            m_dot = change.b;
            m_engine.setKey(m_dash, m_dot);
        }
    } else if (change.a != m_key) {
        m_key = change.a;
        m_engine.setKey(m_key);
    }
}

void CwCoreProcessor::queue(const Timed& change)
{
    if (m_timedCount == TimedCapacity) {
        apply(m_timed[m_timedHead]);
        m_timedHead = (m_timedHead + 1) % TimedCapacity;
        --m_timedCount;
    }
    m_timed[(m_timedHead + m_timedCount) % TimedCapacity] = change;
    ++m_timedCount;
}

void CwCoreProcessor::flush()
{
    if (m_timedCount == 0)
        return;
    while (m_timedCount > 0) {
        apply(m_timed[m_timedHead]);
        m_timedHead = (m_timedHead + 1) % TimedCapacity;
        --m_timedCount;
    }
    m_anchored = false;
}

void CwCoreProcessor::keyAt(bool state, qint64 atNs)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable())
        return;
    queue({std::int64_t(atNs), m_frame, false, state, false});
}

void CwCoreProcessor::keyPlanned(bool state, qint64 dueNs, qint64 aheadNs)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable())
        return;
    // A plan told again from dueNs on replaces what it said for then and
    // after.
    while (m_timedCount > 0) {
        const Timed& last = m_timed[(m_timedHead + m_timedCount - 1) % TimedCapacity];
        if (!last.planned || last.ns < dueNs)
            break;
        --m_timedCount;
    }
    Timed change{std::int64_t(dueNs), m_frame, false, state, false};
    change.planned = true;
    change.ahead = std::max<std::int64_t>(0, aheadNs);
    queue(change);
}

void CwCoreProcessor::paddleAt(bool dashState, bool dotState, qint64 atNs)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable())
        return;
    queue({std::int64_t(atNs), m_frame, true, dashState, dotState});
}

void CwCoreProcessor::open()
{
    SpinLocker locker(m_lock);
    m_engine.setEnable(true);
}

void CwCoreProcessor::close()
{
    // Released inputs and an idle machine: a reopened core is silent and its
    // first press keys.
    SpinLocker locker(m_lock);
    m_engine.setEnable(false);
    m_engine.reset();
    m_engine.setKey(false, false);
    m_engine.setKey(false);
    m_dash = false;
    m_dot = false;
    m_key = false;
    m_timedHead = 0;
    m_timedCount = 0;
    m_anchored = false;
}

bool CwCoreProcessor::isOpen()
{
    SpinLocker locker(m_lock);
    return m_engine.enable();
}

void CwCoreProcessor::setBufferSize(size_t frames)
{
    Q_UNUSED(frames)
}

void CwCoreProcessor::rebuild()
{
    zq::cw_engine::tables built = zq::cw_engine::tables::build(m_settings);
    {
        SpinLocker locker(m_lock);
        m_engine.apply(m_settings, built);
    }
    // `built` holds the old tables now; they are freed here, unlocked.
}

void CwCoreProcessor::setVolume(float volume)
{
    const float db = 20.0f * std::log10(volume + 0.000001f);
    SpinLocker locker(m_lock);
    m_engine.setVolume(static_cast<double>(db));
}

namespace {

unsigned long countOf(size_t value)
{
    return static_cast<unsigned long>(std::min<size_t>(value, 1000000));
}

} // namespace

void CwCoreProcessor::setRamp(size_t ms)
{
    std::lock_guard<std::mutex> setup(m_setup);
    if (m_settings.setRamp(static_cast<double>(countOf(ms))))
        rebuild();
}

void CwCoreProcessor::setDash(size_t percent)
{
    std::lock_guard<std::mutex> setup(m_setup);
    if (m_settings.setDash(countOf(percent)))
        rebuild();
}

void CwCoreProcessor::setDot(size_t percent)
{
    std::lock_guard<std::mutex> setup(m_setup);
    if (m_settings.setDot(countOf(percent)))
        rebuild();
}

void CwCoreProcessor::setPause(size_t percent)
{
    std::lock_guard<std::mutex> setup(m_setup);
    if (m_settings.setPause(countOf(percent)))
        rebuild();
}

void CwCoreProcessor::setPitch(size_t hz)
{
    std::lock_guard<std::mutex> setup(m_setup);
    if (m_settings.setPitch(static_cast<double>(countOf(hz))))
        rebuild();
}

void CwCoreProcessor::setIambic(bool on)
{
    std::lock_guard<std::mutex> setup(m_setup);
    if (m_settings.setIambic(on))
        rebuild();
}

void CwCoreProcessor::setBreakIn(bool on)
{
    Q_UNUSED(on)
}

void CwCoreProcessor::setTypeB(bool on)
{
    SpinLocker locker(m_lock);
    m_engine.setMode(on ? zq::cw_engine::ModeB : zq::cw_engine::ModeA);
}

void CwCoreProcessor::setBreakInTimeout(size_t ms)
{
    Q_UNUSED(ms)
}

void CwCoreProcessor::setSpeed(size_t wpm)
{
    std::lock_guard<std::mutex> setup(m_setup);
    if (m_settings.setSpeed(countOf(wpm)))
        rebuild();
}

void CwCoreProcessor::setReversePaddle(bool on)
{
    std::lock_guard<std::mutex> setup(m_setup);
    if (m_settings.setReversePaddle(on))
        rebuild();
}

void CwCoreProcessor::dash(bool state)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable())
        return;
    flush();
    if (state == m_dash)
        return;
    m_dash = state;
    m_engine.setKey(m_dash, m_dot);
}

void CwCoreProcessor::dot(bool state)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable())
        return;
    flush();
    if (state == m_dot)
        return;
    m_dot = state;
    m_engine.setKey(m_dash, m_dot);
}

void CwCoreProcessor::key(bool state)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable())
        return;
    flush();
    if (state == m_key)
        return;
    m_key = state;
    m_engine.setKey(state);
}

void CwCoreProcessor::setCwParam(const SDR::CwParam& param)
{
    std::lock_guard<std::mutex> setup(m_setup);
    // In this order: dash, dot, pause, ramp, pitch, speed, mode, iambic,
    // reverse paddle; the tables are built once for all of them.
    bool changed = m_settings.setDash(param.dash);
    changed = m_settings.setDot(param.dot) || changed;
    changed = m_settings.setPause(param.pause) || changed;
    changed = m_settings.setRamp(param.ramp) || changed;
    changed = m_settings.setPitch(param.pitch) || changed;
    changed = m_settings.setSpeed(param.speed) || changed;
    {
        SpinLocker locker(m_lock);
        m_engine.setMode(param.typeB ? zq::cw_engine::ModeB : zq::cw_engine::ModeA);
    }
    changed = m_settings.setIambic(param.iambic) || changed;
    changed = m_settings.setReversePaddle(param.reversePaddle) || changed;
    if (changed)
        rebuild();
}
