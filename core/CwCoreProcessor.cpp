#include "CwCoreProcessor.h"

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
    SpinLocker locker(m_lock);
    m_engine.setEnable(false);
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

void CwCoreProcessor::setVolume(float volume)
{
    const float db = 20.0f * std::log10(volume + 0.000001f);
    SpinLocker locker(m_lock);
    m_engine.setVolume(static_cast<double>(db));
}

void CwCoreProcessor::setRamp(size_t ms)
{
    SpinLocker locker(m_lock);
    m_engine.setRamp(static_cast<double>(ms));
}

void CwCoreProcessor::setDash(size_t percent)
{
    SpinLocker locker(m_lock);
    m_engine.setDash(static_cast<unsigned>(std::min<size_t>(percent, 100000)));
}

void CwCoreProcessor::setDot(size_t percent)
{
    SpinLocker locker(m_lock);
    m_engine.setDot(static_cast<unsigned>(std::min<size_t>(percent, 100000)));
}

void CwCoreProcessor::setPause(size_t percent)
{
    SpinLocker locker(m_lock);
    m_engine.setPause(static_cast<unsigned>(std::min<size_t>(percent, 100000)));
}

void CwCoreProcessor::setPitch(size_t hz)
{
    SpinLocker locker(m_lock);
    m_engine.setPitch(static_cast<double>(hz));
}

void CwCoreProcessor::setIambic(bool on)
{
    SpinLocker locker(m_lock);
    m_engine.setIambic(on);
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
    SpinLocker locker(m_lock);
    m_engine.setSpeed(static_cast<unsigned>(std::min<size_t>(wpm, 100000)));
}

void CwCoreProcessor::setReversePaddle(bool on)
{
    SpinLocker locker(m_lock);
    m_engine.setReversePaddle(on);
}

zq::cw_engine CwCoreProcessor::engine() const
{
    SpinLocker locker(m_lock);
    return m_engine;
}

void CwCoreProcessor::dash(bool state)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable() || state == m_dash)
        return;
    m_dash = state;
    paddle(m_dash, m_dot);
}

void CwCoreProcessor::dot(bool state)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable() || state == m_dot)
        return;
    m_dot = state;
    paddle(m_dash, m_dot);
}

void CwCoreProcessor::paddle(bool dash, bool dot)
{
    if (dash == m_sentDash && dot == m_sentDot)
        return;
    m_sentDash = dash;
    m_sentDot = dot;
    m_engine.setKey(dash, dot);
}

void CwCoreProcessor::key(bool state)
{
    SpinLocker locker(m_lock);
    if (!m_engine.enable() || state == m_key)
        return;
    m_key = state;
    if (state == m_sentKey)
        return;
    m_sentKey = state;
    m_engine.setKey(state);
}

void CwCoreProcessor::setCwParam(const SDR::CwParam& param)
{
    SpinLocker locker(m_lock);
    m_engine.setDash(param.dash);
    m_engine.setDot(param.dot);
    m_engine.setPause(param.pause);
    m_engine.setRamp(param.ramp);
    m_engine.setPitch(param.pitch);
    m_engine.setSpeed(param.speed);
    m_engine.setMode(param.typeB ? zq::cw_engine::ModeB : zq::cw_engine::ModeA);
    m_engine.setIambic(param.iambic);
    m_engine.setReversePaddle(param.reversePaddle);
}
