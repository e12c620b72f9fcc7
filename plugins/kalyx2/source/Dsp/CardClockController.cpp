#include "CardClockController.h"

#include <algorithm>
#include <cmath>

double CardClockController::update(double fill, std::size_t frames)
{
    const Settings& s = m_settings;
    const double dt = double(frames) / s.cardRate;
    if (!m_started) {
        m_fast = m_first = m_smoothed = fill;
        m_started = true;
    } else {
        const double before = m_fast;
        m_fast += std::min(1.0, dt / s.fastSeconds) * (fill - m_fast);
        // A fill that moves faster than any clock within the bound could
        // move it is a stall and its catching up (of the producer or of
        // the card), not a clock: the loop holds still through it.
        if (std::abs(m_fast - before) > s.stallFactor * s.bound * double(frames))
            m_holdLeft = s.holdSeconds;
        // Two stages of half the time each: as slow as one, but the ratio
        // they steer bends smoothly instead of stepping with every block.
        const double a = std::min(1.0, 2.0 * dt / s.smoothingSeconds);
        m_first += a * (fill - m_first);
        m_smoothed += a * (m_first - m_smoothed);
    }
    if (!m_adopted) {
        m_sinceStart += dt;
        if (m_sinceStart >= s.settleSeconds) {
            m_target = std::clamp(m_smoothed, m_nominal - s.belowSeconds * s.cardRate,
                                  m_nominal + s.aboveSeconds * s.cardRate);
            m_adopted = true;
        }
    }
    if (m_holdLeft > 0.0) {
        m_holdLeft -= dt;
        return m_ratio;
    }
    // Far from the target the loop steers by the fast low-pass: a large
    // offset or a stall is met before the slow one has seen it.
    const double fastError = (m_fast - m_target) / s.cardRate;
    const double error =
        std::abs(fastError) > s.farSeconds ? fastError : (m_smoothed - m_target) / s.cardRate;
    const double relative = std::abs(error) / s.lockSeconds;
    const double boost = std::clamp(relative * relative, 1.0, s.maxBoost);
    m_integral = std::clamp(m_integral + s.ki * boost * boost * error * dt, -s.bound, s.bound);
    double wanted = std::clamp(1.0 + m_integral + s.kp * boost * error, 1.0 - s.bound, 1.0 + s.bound);
    const double step = s.slewPerSecond * boost * dt;
    m_ratio = std::clamp(wanted, m_ratio - step, m_ratio + step);
    return m_ratio;
}

void CardClockController::restart()
{
    m_started = false;
    m_holdLeft = 0.0;
}

void CardClockController::clear()
{
    m_started = false;
    m_holdLeft = 0.0;
    m_adopted = false;
    m_sinceStart = 0.0;
    m_target = m_nominal;
    m_smoothed = 0.0;
    m_integral = 0.0;
    m_ratio = 1.0;
}
