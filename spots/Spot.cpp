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

Spot::Spot(const Spot& other)
    : m_callsign(other.m_callsign)
    , m_mode(other.m_mode)
    , m_frequency(other.m_frequency)
    , m_colour(other.m_colour)
    , m_text(other.m_text)
    , m_lifetime(other.m_lifetime)
    , m_age(other.m_age)
{
}

Spot::Spot(Spot&& other) noexcept
    : m_callsign(std::move(other.m_callsign))
    , m_mode(std::move(other.m_mode))
    , m_frequency(other.m_frequency)
    , m_colour(std::move(other.m_colour))
    , m_text(std::move(other.m_text))
    , m_lifetime(other.m_lifetime)
    , m_age(other.m_age)
{
}

Spot& Spot::operator=(const Spot& other)
{
    if (this != &other) {
        m_callsign = other.m_callsign;
        m_mode = other.m_mode;
        m_frequency = other.m_frequency;
        m_colour = other.m_colour;
        m_text = other.m_text;
        m_lifetime = other.m_lifetime;
        m_age = other.m_age;
    }
    return *this;
}

Spot& Spot::operator=(Spot&& other) noexcept
{
    if (this != &other) {
        m_callsign = std::move(other.m_callsign);
        m_mode = std::move(other.m_mode);
        m_frequency = other.m_frequency;
        m_colour = std::move(other.m_colour);
        m_text = std::move(other.m_text);
        m_lifetime = other.m_lifetime;
        m_age = other.m_age;
    }
    return *this;
}

bool Spot::operator==(const Spot& other) const
{
    return m_callsign.simplified() == other.m_callsign.simplified();
}

QString Spot::key(const QString& callsign)
{
    return callsign.toUpper().simplified();
}

bool Spot::isCallsign(const QString& text)
{
    const QString call = text.trimmed();
    if (call.isEmpty() || call.size() > MaxCallsignChars)
        return false;
    return std::all_of(call.cbegin(), call.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

float Spot::lifeProgress() const
{
    if (m_lifetime <= 0)
        return m_age > 0 ? 1.0f : 0.0f;
    return std::clamp(float(m_age) / float(m_lifetime), 0.0f, 1.0f);
}
