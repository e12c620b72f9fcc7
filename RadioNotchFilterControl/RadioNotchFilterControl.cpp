/*
 * Keeps one shared table of notch filters per band under a mutex and announces changes by signal.
 * Methods that emit first change the table in a locked scope and emit after it, so a directly
 * connected slot can call back into the store without deadlocking on the non-recursive mutex. The
 * table starts empty, so setBands has to come first: until then setters store nothing and
 * readSettings has no band to loop over.
 */
#include "RadioNotchFilterControl.h"

#include <QSettings>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {
// Relative comparison; zero equals only zero.
bool sameValue(double a, double b)
{
    // The tolerance scales with the smaller value: at 14074000 Hz, differences up to about
    // 0.000014 Hz count as equal. Written as a product, it needs no division by zero.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

constexpr double ResetFrequency = 200.0;
} // namespace

RadioNotchFilterControl* RadioNotchFilterControl::instance()
{
    static RadioNotchFilterControl control;
    return &control;
}

RadioNotchFilterControl::~RadioNotchFilterControl() = default;

void RadioNotchFilterControl::setBands(size_t count)
{
    Q_ASSERT_X(count > 0u, "RadioNotchFilterControl::setBands", "value > 0u");
    if (count == 0u)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Repeating the current count keeps the stored filters; only a different count resets them.
    if (count == m_bands.size())
        return;
    m_bands.resize(count);
    // Covers the old bands too: growing from 11 to 12 also switches off and retunes the first 11.
    for (Band& band : m_bands) {
        band.enable = false;
        for (Notch& notch : band.notches) {
            notch.enable = false;
            notch.freq = ResetFrequency;
        }
    }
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
        // Dropping an unchanged state also ends the echo when a listener answers the signal by
        // setting the same state again.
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
        // Copied under the lock because the signal below goes out after it is released, when
        // another thread may already have changed the table.
        bandState = m_bands[band].enable;
    }
    emit paramChanged(band, id, enable, freq, width);
    emit enableFiltersChanged(band, bandState);
}

RadioNotchFilterControl::NotchFilterParam RadioNotchFilterControl::param(size_t band, size_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (band >= m_bands.size() || id >= FiltersPerBand)
        return {false, 0.0, 0.0};
    const Notch& notch = m_bands[band].notches[id];
    return {notch.enable, notch.freq, notch.width};
}

void RadioNotchFilterControl::writeSettings(QSettings* pS) const
{
    Q_ASSERT_X(pS != nullptr, "RadioNotchFilterControl::writeSettings", "pS != nullptr");
    if (!pS)
        return;
    // Works on a copy, so the lock is not held during the settings calls and the stored bands all
    // come from one moment.
    std::vector<Band> copy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy = m_bands;
    }
    pS->beginGroup(QStringLiteral("RadioNotchFilter"));
    for (size_t i = 0; i < copy.size(); ++i) {
        pS->beginGroup(QStringLiteral("band%1").arg(i));
        pS->setValue(QStringLiteral("active"), copy[i].enable ? 1 : 0);
        for (size_t j = 0; j < FiltersPerBand; ++j) {
            const Notch& n = copy[i].notches[j];
            pS->setValue(QStringLiteral("enable%1").arg(j), n.enable ? 1 : 0);
            // The cast cuts the fraction: 7100.9 is stored as 7100.
            pS->setValue(QStringLiteral("frequency%1").arg(j), static_cast<qint64>(n.freq));
            pS->setValue(QStringLiteral("width%1").arg(j), static_cast<qint64>(n.width));
        }
        pS->endGroup();
    }
    pS->endGroup();
}

void RadioNotchFilterControl::readSettings(QSettings* pS)
{
    Q_ASSERT_X(pS != nullptr, "RadioNotchFilterControl::readSettings", "pS != nullptr");
    if (!pS)
        return;
    // bands() takes the lock itself, so it must not be called with the mutex held.
    const size_t count = bands();
    pS->beginGroup(QStringLiteral("RadioNotchFilter"));
    for (size_t i = 0; i < count; ++i) {
        pS->beginGroup(QStringLiteral("band%1").arg(i));
        for (size_t j = 0; j < FiltersPerBand; ++j) {
            const bool enable = pS->value(QStringLiteral("enable%1").arg(j), 0).toInt() != 0;
            // A missing frequency reads as -1 and fails the test below, so the notch keeps its
            // current one. A missing width reads as -200 and is raised to 50.
            const qint64 freq = pS->value(QStringLiteral("frequency%1").arg(j), -1).toLongLong();
            const qint64 width =
                qBound<qint64>(50, pS->value(QStringLiteral("width%1").arg(j), -200).toLongLong(), 5000);
            Notch stored;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The lock is taken anew for each notch, so the table may have shrunk since the
                // count was read. The break leaves only the inner loop, and the endGroup below
                // still matches its beginGroup.
                if (i >= m_bands.size())
                    break;
                Notch& n = m_bands[i].notches[j];
                n.enable = enable;
                if (freq > 0)
                    n.freq = static_cast<double>(freq);
                n.width = static_cast<double>(width);
                stored = n;
            }
            // Sent even when the values equal the old ones, unlike in setParam.
            emit paramChanged(i, j, stored.enable, stored.freq, stored.width);
        }
        const bool active = pS->value(QStringLiteral("active"), 0).toInt() != 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (i < m_bands.size())
                m_bands[i].enable = active;
        }
        emit enableFiltersChanged(i, active);
        pS->endGroup();
    }
    pS->endGroup();
}
