/*
 * Keeps a list of absolute notch frequencies beside a bank of notch blocks that work relative to
 * the DDS frequency. A change of one notch retunes that block alone, while a DDS change goes
 * through update and retunes the whole bank. Processing passes the samples through the blocks one
 * after another, each working on the output of the one before.
 */
#include "IQNotchFilter.h"

#include "TrackingNotchFilter.h"

#include <algorithm>
#include <cmath>

namespace {

// Qt's fuzzy comparison of doubles.
bool same(double a, double b)
{
    // The tolerance is relative: at 7100000 Hz it is 0.0000071 Hz. Against 0 only an exact 0
    // matches, since the smaller magnitude is then 0.
    return std::fabs(a - b) * 1000000000000.0 <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace

IQNotchFilter::IQNotchFilter(size_t n) : m_frequencies(n, 0.0), m_notches(n)
{
    for (size_t i = 0; i < n; ++i) {
        m_notches[i].setSampleRate(m_sampleRate);
        m_notches[i].setFrequency(m_frequencies[i] - m_dds);
    }
}

// Defined here because the header only forward-declares TrackingNotchFilter, and destroying the
// vector needs the complete type.
IQNotchFilter::~IQNotchFilter() = default;

void IQNotchFilter::setSampleRate(double rate)
{
    // The negated comparison also rejects a rate that is not a number.
    if (!(rate > 0.0) || !std::isfinite(rate) || same(rate, m_sampleRate))
        return;
    m_sampleRate = rate;
    for (auto& notch : m_notches)
        notch.setSampleRate(rate);
}

void IQNotchFilter::setDds(double hz)
{
    if (!std::isfinite(hz) || same(hz, m_dds))
        return;
    m_dds = hz;
    update();
}

void IQNotchFilter::setFrequency(size_t id, double hz)
{
    if (id >= m_notches.size() || !std::isfinite(hz) || same(hz, m_frequencies[id]))
        return;
    m_frequencies[id] = hz;
    // With the DDS at 7100000 Hz, a notch at 7101000 Hz is given 1000 Hz.
    m_notches[id].setFrequency(hz - m_dds);
}

void IQNotchFilter::setWidth(size_t id, double hz)
{
    if (id < m_notches.size() && std::isfinite(hz))
        m_notches[id].setWidth(hz);
}

void IQNotchFilter::setEnable(size_t id, bool state)
{
    if (id < m_notches.size())
        m_notches[id].setEnable(state);
}

void IQNotchFilter::update()
{
    for (size_t i = 0; i < m_notches.size(); ++i)
        m_notches[i].setFrequency(m_frequencies[i] - m_dds);
}

void IQNotchFilter::process(COMPLEX* samples, int count)
{
    if (!m_active || samples == nullptr || count < 1)
        return;
    for (auto& notch : m_notches)
        notch.process(samples, count);
}

void IQNotchFilter::processPair(IQNotchFilter& a, COMPLEX* samplesA, IQNotchFilter& b, COMPLEX* samplesB, int count)
{
    // One bank passed twice has a single set of notch states, so its streams must run one after
    // the other. In the other cases process skips the bank that cannot run and still serves the
    // other.
    if (&a == &b || !a.m_active || !b.m_active || samplesA == nullptr || samplesB == nullptr || count < 1) {
        a.process(samplesA, count);
        b.process(samplesB, count);
        return;
    }
    // Each bank's blocks stay in index order; the two banks' blocks of the
    // same index run side by side.
    const size_t both = std::min(a.m_notches.size(), b.m_notches.size());
    for (size_t i = 0; i < both; ++i)
        kalyx2::TrackingNotchFilter::processPair(a.m_notches[i], samplesA, b.m_notches[i], samplesB, count);
    // At most one of the two remaining loops runs: with 3 and 5 blocks, indices 0 to 2 are paired
    // and b finishes 3 and 4 alone.
    for (size_t i = both; i < a.m_notches.size(); ++i)
        a.m_notches[i].process(samplesA, count);
    for (size_t i = both; i < b.m_notches.size(); ++i)
        b.m_notches[i].process(samplesB, count);
}

double IQNotchFilter::frequency(size_t id) const
{
    return id < m_frequencies.size() ? m_frequencies[id] : 0.0;
}

bool IQNotchFilter::enable(size_t id) const
{
    return id < m_notches.size() && m_notches[id].enable();
}

double IQNotchFilter::width(size_t id) const
{
    return id < m_notches.size() ? m_notches[id].width() : 0.0;
}

double IQNotchFilter::relativeFrequency(size_t id) const
{
    return id < m_notches.size() ? m_notches[id].frequency() : 0.0;
}
