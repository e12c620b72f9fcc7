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
        // A fill that stepped by more than any clock within the bound could
        // move it in `stepWindowSeconds` (a stall, a late batch, a machine
        // that fell behind for a moment) says nothing of the clocks either:
        // the loop holds still, and where the fill has come to rest becomes
        // the target, so the step is not worked off by bending the pitch.
        const std::size_t back = std::clamp<std::size_t>(
            static_cast<std::size_t>(s.stepWindowSeconds / dt), 1, m_history.size() - 1);
        if (m_historyCount > back) {
            const double then = m_history[(m_historyAt + m_history.size() - back) % m_history.size()];
            if (std::abs(m_fast - then) > s.stepSeconds * s.cardRate) {
                m_holdLeft = s.holdSeconds;
                m_retarget = true;
            }
        }
        m_historyAt = (m_historyAt + 1) % m_history.size();
        m_history[m_historyAt] = m_fast;
        m_historyCount = std::min(m_historyCount + 1, m_history.size());
        // Two stages of half the time each: as slow as one, but the ratio
        // they steer bends smoothly instead of stepping with every block.
        const double a = std::min(1.0, 2.0 * dt / s.smoothingSeconds);
        m_first += a * (fill - m_first);
        m_smoothed += a * (m_first - m_smoothed);
    }
    if (!m_adopted) {
        // Settling: the ratio holds what was learnt (1 for a new source)
        // while the fill's course is measured, in two halves.
        const double t = m_sinceStart;
        m_sinceStart += dt;
        Line& half = t < 0.5 * s.settleSeconds ? m_firstHalf : m_secondHalf;
        half.add(t, fill);
        if (m_sinceStart < s.settleSeconds)
            return m_ratio;
        adopt();
    }
    if (m_holdLeft > 0.0) {
        m_holdLeft -= dt;
        return m_ratio;
    }
    if (m_retarget) {
        m_retarget = false;
        m_target = std::clamp(m_fast, m_nominal - s.stepBelowSeconds * s.cardRate,
                              m_nominal + s.stepAboveSeconds * s.cardRate);
        m_first = m_smoothed = m_fast;
        m_farFor = 0.0;
    }
    // Far from the target the loop steers by the fast low-pass: a large
    // offset or a stall is met before the slow one has seen it.
    const double fastError = (m_fast - m_target) / s.cardRate;
    m_farFor = std::abs(fastError) > s.farSeconds ? m_farFor + dt : 0.0;
    const double error = m_farFor >= s.farForSeconds ? fastError : (m_smoothed - m_target) / s.cardRate;
    const double relative = std::abs(error) / s.lockSeconds;
    const double boost = std::clamp(relative * relative, 1.0, s.maxBoost);
    // A measured clock bounds the loop: the ratio is the measurement and
    // the loop's correction, which stays within the band the measurement
    // allows; a fill the loop could only follow beyond it is a step. The
    // fill's loop, which then only has to work off what the measurement
    // misses, is slower by `measuredGain` (with the same damping), so the
    // fill's own unevenness moves the pitch less.
    // One beyond the bound, or too uncertain to bound anything, is no
    // clock (a source that is held up or bursts on a swamped machine).
    const bool measured = std::isfinite(m_measured) && std::abs(m_measured - 1.0) <= s.bound
                          && m_measuredUncertainty <= s.measuredUncertainty;
    if (measured && !m_hadMeasured)
        m_correction = 0.0;
    m_hadMeasured = measured;
    double wanted, unbounded;
    if (measured) {
        const double band = s.measuredMargin + 3.0 * m_measuredUncertainty;
        const double gain = s.measuredGain;
        m_correction = std::clamp(m_correction + gain * gain * s.ki * boost * boost * error * dt, -band, band);
        m_integral = std::clamp(m_measured - 1.0 + m_correction, -s.bound, s.bound);
        unbounded = m_measured + m_correction + gain * s.kp * boost * error;
        wanted = std::clamp(std::clamp(unbounded, m_measured - band, m_measured + band), 1.0 - s.bound,
                            1.0 + s.bound);
    } else {
        m_integral = std::clamp(m_integral + s.ki * boost * boost * error * dt, -s.bound, s.bound);
        unbounded = 1.0 + m_integral + s.kp * boost * error;
        wanted = std::clamp(unbounded, 1.0 - s.bound, 1.0 + s.bound);
    }
    if (measured && unbounded != wanted && std::abs(error) > s.lockSeconds) {
        m_pinnedFor += dt;
        if (m_pinnedFor >= s.pinnedSeconds) {
            m_pinnedFor = 0.0;
            m_retarget = true; // at the next block
            m_correction = 0.0;
        }
    } else {
        m_pinnedFor = 0.0;
    }
    // Catching a clock found at the settling moves as fast as the boost
    // allows, until the ratio has come to it.
    if (m_catching && std::abs(wanted - m_ratio) < 1e-4)
        m_catching = false;
    const double step = s.slewPerSecond * (m_catching ? s.maxBoost : boost) * dt;
    m_ratio = std::clamp(wanted, m_ratio - step, m_ratio + step);
    return m_ratio;
}

void CardClockController::Line::add(double t, double y)
{
    ++n;
    st += t;
    stt += t * t;
    sy += y;
    sty += t * y;
    syy += y * y;
}

CardClockController::Line& CardClockController::Line::operator+=(const Line& other)
{
    n += other.n;
    st += other.st;
    stt += other.stt;
    sy += other.sy;
    sty += other.sty;
    syy += other.syy;
    return *this;
}

double CardClockController::Line::slope() const
{
    const double d = n * stt - st * st;
    return n >= 3 && d > 0.0 ? (n * sty - st * sy) / d : 0.0;
}

double CardClockController::Line::fit() const
{
    const double tt = n * stt - st * st, yy = n * syy - sy * sy, ty = n * sty - st * sy;
    return n >= 3 && tt > 0.0 && yy > 0.0 ? ty * ty / (tt * yy) : 0.0;
}

void CardClockController::adopt()
{
    const Settings& s = m_settings;
    m_adopted = true;
    // The target becomes where the fill lies now (a start's timing leaves
    // some offset; working it off would cost a minute of wrong pitch), and
    // the slow low-pass starts from there rather than from the first fill.
    m_target = std::clamp(m_fast, m_nominal - s.belowSeconds * s.cardRate, m_nominal + s.aboveSeconds * s.cardRate);
    m_adoptedTarget = m_target;
    m_first = m_smoothed = m_fast;
    // A fill that rose or fell steadily through both halves, faster than a
    // start's own unevenness makes it, is a clock that differs from the
    // ratio by that much: taken into the ratio at once, as the integral.
    Line whole = m_firstHalf;
    whole += m_secondHalf;
    const double drift = whole.slope() / s.cardRate;
    const double a = m_firstHalf.slope() / s.cardRate, b = m_secondHalf.slope() / s.cardRate;
    const bool steady = a * b > 0.0 && std::abs(a - b) <= 0.5 * std::abs(drift);
    // A drift beyond the bound is no clock the loop could follow (a source
    // that fell behind, or ran ahead, as the route opened): it is a step,
    // handled as one when the settling ends.
    if (steady && std::abs(drift) > s.bound) {
        m_holdLeft = s.holdSeconds;
        m_retarget = true;
    } else if (steady && std::abs(drift) >= s.catchDrift && whole.fit() >= s.catchFit) {
        m_integral = std::clamp(m_integral + drift, -s.bound, s.bound);
        m_catching = true;
        m_caughtDrift = drift;
        ++m_catches;
    }
    m_firstHalf = m_secondHalf = Line();
}

void CardClockController::restart()
{
    // Set back to the target: where the fill came to rest after a step
    // no longer counts.
    m_target = m_adopted ? m_adoptedTarget : m_nominal;
    m_started = false;
    // What follows a reset (the producer's catching up, or its next stall)
    // says nothing of the clocks either.
    m_holdLeft = m_settings.holdSeconds;
    m_retarget = false;
    m_historyCount = 0;
}

void CardClockController::clear()
{
    m_started = false;
    m_holdLeft = 0.0;
    m_retarget = false;
    m_historyCount = 0;
    m_farFor = 0.0;
    m_pinnedFor = 0.0;
    m_hadMeasured = false;
    m_adopted = false;
    m_catching = false;
    m_sinceStart = 0.0;
    m_firstHalf = m_secondHalf = Line();
    m_target = m_nominal;
    m_smoothed = 0.0;
    m_integral = 0.0;
    m_ratio = 1.0;
}
