#include "SampleClockEstimate.h"

#include <algorithm>
#include <cmath>

namespace {
// A point this far above the line (and more than the points' own spread)
// was held up: it stays out of the line.
constexpr double heldUpSeconds = 200e-6;
// The least uncertainty claimed: the host's clock itself.
constexpr double leastSpread = 1e-6;
} // namespace

SampleClockEstimate::SampleClockEstimate(double nominalRate, double binSeconds, std::size_t bins, double gapSeconds)
    : m_nominal(nominalRate), m_binSeconds(binSeconds), m_bins(std::max<std::size_t>(bins, 4)), m_gapSeconds(gapSeconds)
{
    m_points.reserve(m_bins + 1);
}

void SampleClockEstimate::clear()
{
    m_points.clear();
    m_open = false;
    m_any = false;
    m_ready = false;
    m_rate = 1.0;
    m_spread = 0.0;
}

double SampleClockEstimate::span() const
{
    return m_points.size() < 2 ? 0.0 : m_points.back().t - m_points.front().t;
}

void SampleClockEstimate::add(double seconds, double samples)
{
    if (m_any && (seconds - m_lastSeconds > m_gapSeconds || samples < m_lastSamples || seconds < m_lastSeconds))
        clear();
    m_any = true;
    m_lastSeconds = seconds;
    m_lastSamples = samples;
    // Against the nominal rate, a count's moment runs ahead of the host's
    // clock by the source's drift; delays only add to it.
    const Point p{seconds, seconds - samples / m_nominal};
    if (m_open && seconds >= m_binStart + m_binSeconds)
        close();
    if (!m_open) {
        m_open = true;
        m_binStart = seconds;
        m_best = p;
    } else if (p.offset < m_best.offset) {
        m_best = p;
    }
}

void SampleClockEstimate::close()
{
    m_open = false;
    m_points.push_back(m_best);
    if (m_points.size() > m_bins)
        m_points.erase(m_points.begin());
    fit();
}

void SampleClockEstimate::fit()
{
    const std::size_t n = m_points.size();
    if (n < 4)
        return;
    // Least squares, then again without the points held up above the line.
    std::vector<bool> use(n, true);
    double slope = 0, intercept = 0, spread = 0, stt = 0;
    std::size_t used = 0;
    for (int pass = 0; pass < 3; ++pass) {
        double sn = 0, st = 0, so = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (use[i]) {
                sn += 1;
                st += m_points[i].t;
                so += m_points[i].offset;
            }
        }
        if (sn < 4)
            return;
        const double tm = st / sn, om = so / sn;
        double sto = 0;
        stt = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (use[i]) {
                const double dt = m_points[i].t - tm;
                stt += dt * dt;
                sto += dt * (m_points[i].offset - om);
            }
        }
        if (stt <= 0)
            return;
        slope = sto / stt;
        intercept = om - slope * tm;
        double sr = 0;
        used = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (use[i]) {
                const double r = m_points[i].offset - (intercept + slope * m_points[i].t);
                sr += r * r;
                ++used;
            }
        }
        spread = std::sqrt(sr / double(std::max<std::size_t>(used - 2, 1)));
        if (pass == 2)
            break;
        const double above = std::max(heldUpSeconds, 2.0 * spread);
        for (std::size_t i = 0; i < n; ++i)
            use[i] = m_points[i].offset - (intercept + slope * m_points[i].t) <= above;
    }
    m_rate = 1.0 - slope;
    m_spread = std::max(leastSpread, spread / std::sqrt(stt));
    m_ready = span() >= readySeconds && used >= 4;
}
