#include "CardClockController.h"

#include <algorithm>
#include <cmath>

double CardClockController::update(double fill, std::size_t frames)
{
    const Settings& s = m_settings;
    const double dt = double(frames) / s.cardRate;
    if (!m_started) {
        m_smoothed = fill;
        m_started = true;
        m_sinceStart = 0.0;
    } else {
        m_smoothed += std::min(1.0, dt / s.smoothingSeconds) * (fill - m_smoothed);
    }
    if (m_sinceStart < s.settleSeconds) {
        m_sinceStart += dt;
        if (m_sinceStart < s.settleSeconds) {
            m_ratio = std::clamp(1.0 + m_integral, 1.0 - s.bound, 1.0 + s.bound);
            return m_ratio;
        }
        m_target = std::clamp(m_smoothed, m_nominal - s.belowSeconds * s.cardRate,
                              m_nominal + s.aboveSeconds * s.cardRate);
    }
    const double error = (m_smoothed - m_target) / s.cardRate;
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
}

void CardClockController::clear()
{
    m_started = false;
    m_target = m_nominal;
    m_smoothed = 0.0;
    m_integral = 0.0;
    m_ratio = 1.0;
}
