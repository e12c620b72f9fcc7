#include "CwCoreProcessor.h"

#include <algorithm>
#include <cmath>
#include <complex>

CwCoreProcessor::CwCoreProcessor(QObject* parent) : CwCoreAbstract(parent) {}

CwCoreProcessor::~CwCoreProcessor() = default;

bool CwCoreProcessor::process(gsl::span<float> block)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable())
        return true;
    // Interleaved stereo pairs seen as complex samples: real part left,
    // imaginary part right.
    const auto frames = static_cast<std::size_t>(block.size()) / 2;
    m_engine.process(gsl::span<std::complex<float>>(reinterpret_cast<std::complex<float>*>(block.data()), frames));
    return true;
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
    if (!m_engine.enable() || state == m_dash)
        return;
    m_dash = state;
    m_engine.setKey(m_dash, m_dot);
}

void CwCoreProcessor::dot(bool state)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable() || state == m_dot)
        return;
    m_dot = state;
    m_engine.setKey(m_dash, m_dot);
}

void CwCoreProcessor::key(bool state)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable() || state == m_key)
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
