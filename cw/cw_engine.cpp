#include "cw_engine.h"

#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}
} // namespace

cw_engine::cw_engine()
{
    derive();
}

void cw_engine::setKey(bool dash, bool dot)
{
    if (m_reverse)
        std::swap(dash, dot);
    m_dashPaddle = dash;
    m_dotPaddle = dot;
    m_dashMemory = m_dashMemory || dash;
    m_dotMemory = m_dotMemory || dot;
}

void cw_engine::setKey(bool key)
{
    m_straight = key;
}

void cw_engine::setSpeed(unsigned wpm)
{
    wpm = std::clamp(wpm, 1u, 60u);
    if (wpm == m_speed)
        return;
    m_speed = wpm;
    derive();
}

void cw_engine::setDot(unsigned percent)
{
    percent = std::clamp(percent, 60u, 200u);
    if (percent == m_dot)
        return;
    m_dot = percent;
    derive();
}

void cw_engine::setPause(unsigned percent)
{
    percent = std::clamp(percent, 60u, 200u);
    if (percent == m_pause)
        return;
    m_pause = percent;
    derive();
}

void cw_engine::setDash(unsigned percent)
{
    percent = std::clamp(percent, 200u, 500u);
    if (percent == m_dash)
        return;
    m_dash = percent;
    derive();
}

void cw_engine::setRamp(double ms)
{
    ms = std::clamp(ms, 1.0, 25.0);
    if (fuzzyEqual(ms, m_ramp))
        return;
    m_ramp = ms;
    derive();
}

void cw_engine::setPitch(double hz)
{
    hz = std::clamp(hz, 200.0, 1500.0);
    if (fuzzyEqual(hz, m_pitch))
        return;
    m_pitch = hz;
    derive();
}

void cw_engine::setIambic(bool state)
{
    if (state == m_iambic)
        return;
    m_iambic = state;
    derive();
}

void cw_engine::setReversePaddle(bool state)
{
    if (state == m_reverse)
        return;
    m_reverse = state;
    derive();
}

void cw_engine::setVolume(double db)
{
    m_volumeDb = std::clamp(db, -60.0, 0.0);
    m_gain = std::pow(10.0, m_volumeDb / 20.0);
}

void cw_engine::setSampleRate(double hz)
{
    if (!(hz > 0.0) || fuzzyEqual(hz, m_sampleRate))
        return;
    m_sampleRate = hz;
    derive();
}

void cw_engine::derive()
{
    // One unit is a dot at 100 %: 1.2 s / words per minute (PARIS timing).
    const double unit = 1.2 / m_speed * m_sampleRate;
    m_dotSamples = static_cast<std::uint32_t>(std::lround(unit * m_dot / 100.0));
    m_dashSamples = static_cast<std::uint32_t>(std::lround(unit * m_dash / 100.0));
    m_pauseSamples = static_cast<std::uint32_t>(std::lround(unit * m_pause / 100.0));
    m_rampStep = 1.0 / std::max(1.0, m_ramp * 0.001 * m_sampleRate);
    m_phaseStep = 2.0 * sigproc::pi * m_pitch / m_sampleRate;
    // A running element keeps its length; the next one uses the new timing.
    if (m_state != State::Idle) {
        const std::uint32_t limit = m_state == State::Gap
            ? m_pauseSamples
            : (m_element == Element::Dash ? m_dashSamples : m_dotSamples);
        m_remaining = std::min(m_remaining, limit);
    }
}

bool cw_engine::keyed() const
{
    return m_straight || m_state == State::Element;
}

void cw_engine::startElement(Element element)
{
    m_element = element;
    m_state = State::Element;
    m_remaining = element == Element::Dash ? m_dashSamples : m_dotSamples;
    // Memory collects what the operator does from here on.
    m_dotMemory = m_dotPaddle;
    m_dashMemory = m_dashPaddle;
    if (element == Element::Dot)
        m_dotMemory = false;
    else
        m_dashMemory = false;
}

cw_engine::Element cw_engine::nextElement() const
{
    const bool dotWanted = m_mode == ModeB ? (m_dotMemory || m_dotPaddle) : m_dotPaddle;
    const bool dashWanted = m_mode == ModeB ? (m_dashMemory || m_dashPaddle) : m_dashPaddle;
    if (m_iambic) {
        // Squeezed paddles alternate.
        if (m_element == Element::Dot) {
            if (dashWanted)
                return Element::Dash;
            if (m_dotPaddle)
                return Element::Dot;
        } else {
            if (dotWanted)
                return Element::Dot;
            if (m_dashPaddle)
                return Element::Dash;
        }
        return Element::None;
    }
    // Without iambic keying the held paddle repeats; the dot wins a squeeze.
    if (m_dotPaddle)
        return Element::Dot;
    if (m_dashPaddle)
        return Element::Dash;
    return Element::None;
}

void cw_engine::stepKeyer()
{
    switch (m_state) {
    case State::Idle:
        if (m_dotPaddle)
            startElement(Element::Dot);
        else if (m_dashPaddle)
            startElement(Element::Dash);
        break;
    case State::Element:
        if (m_dotPaddle && m_element == Element::Dash)
            m_dotMemory = true;
        if (m_dashPaddle && m_element == Element::Dot)
            m_dashMemory = true;
        if (m_remaining > 0)
            --m_remaining;
        if (m_remaining == 0) {
            m_state = State::Gap;
            m_remaining = m_pauseSamples;
        }
        break;
    case State::Gap:
        if (m_remaining > 0)
            --m_remaining;
        if (m_remaining == 0) {
            const Element next = nextElement();
            if (next == Element::None) {
                m_state = State::Idle;
                m_element = Element::None;
            } else {
                startElement(next);
            }
        }
        break;
    }
}

void cw_engine::process(gsl::span<std::complex<float>> block)
{
    for (auto& sample : block) {
        stepKeyer();
        if (keyed())
            m_envelope = std::min(1.0, m_envelope + m_rampStep);
        else
            m_envelope = std::max(0.0, m_envelope - m_rampStep);
        if (m_envelope > 0.0) {
            // Raised-cosine edges keep the keying free of clicks.
            const double shaped = 0.5 - 0.5 * std::cos(sigproc::pi * m_envelope);
            const float value = static_cast<float>(m_gain * shaped * std::sin(m_phase));
            sample = std::complex<float>(sample.real() + value, sample.imag() + value);
        }
        m_phase += m_phaseStep;
        if (m_phase >= 2.0 * sigproc::pi)
            m_phase -= 2.0 * sigproc::pi;
    }
}

} // namespace zq
