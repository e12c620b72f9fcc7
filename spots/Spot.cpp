#include "Spot.h"

#include <algorithm>

Spot::Spot(QString&& callsign, QString mode, unsigned long long frequency, QColor&& colour, QString&& text)
    : m_callsign(QStringLiteral("  ") + callsign + QStringLiteral("  "))
    , m_mode(std::move(mode))
    , m_frequency(frequency)
    , m_colour(std::move(colour))
    , m_text(std::move(text))
{
}

QString Spot::key(const QString& callsign)
{
    return callsign.toUpper().simplified();
}

float Spot::lifeProgress() const
{
    if (m_lifetime <= 0)
        return m_age > 0 ? 1.0f : 0.0f;
    return std::clamp(float(m_age) / float(m_lifetime), 0.0f, 1.0f);
}
