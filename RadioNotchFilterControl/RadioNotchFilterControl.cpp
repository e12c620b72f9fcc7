#include "RadioNotchFilterControl.h"

#include <QtGlobal>

namespace {
bool sameValue(double a, double b)
{
    // Qt's fuzzy comparison fails for zero against zero-ish values.
    if (qFuzzyIsNull(a) && qFuzzyIsNull(b))
        return true;
    return qFuzzyCompare(a, b);
}
} // namespace

RadioNotchFilterControl* RadioNotchFilterControl::instance()
{
    static RadioNotchFilterControl control;
    return &control;
}

RadioNotchFilterControl::~RadioNotchFilterControl() = default;

void RadioNotchFilterControl::setBands(size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bands.resize(count);
}

size_t RadioNotchFilterControl::bands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bands.size();
}

size_t RadioNotchFilterControl::filters() const
{
    return FiltersPerBand;
}

void RadioNotchFilterControl::setEnableFilters(size_t band, bool state)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (band >= m_bands.size() || m_bands[band].enable == state)
            return;
        m_bands[band].enable = state;
    }
    emit enableFiltersChanged(band, state);
}

bool RadioNotchFilterControl::enableFilters(size_t band) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return band < m_bands.size() && m_bands[band].enable;
}

void RadioNotchFilterControl::setParam(size_t band, size_t id, bool enable, double freq, double width)
{
    bool bandState = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (band >= m_bands.size() || id >= FiltersPerBand)
            return;
        Notch& notch = m_bands[band].notches[id];
        if (notch.enable == enable && sameValue(notch.freq, freq) && sameValue(notch.width, width))
            return;
        notch.enable = enable;
        notch.freq = freq;
        notch.width = width;
        bandState = m_bands[band].enable;
    }
    emit paramChanged(band, id, enable, freq, width);
    emit enableFiltersChanged(band, bandState);
}

std::tuple<bool, double, double> RadioNotchFilterControl::param(size_t band, size_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (band >= m_bands.size() || id >= FiltersPerBand)
        return {false, 0.0, 0.0};
    const Notch& notch = m_bands[band].notches[id];
    return {notch.enable, notch.freq, notch.width};
}
