#include "Spot.h"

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
