#pragma once

#include <QSettings>
#include <QVariant>

#include <cmath>

// Reading one key of a profile file: a key that is missing or whose text does
// not convert to the wanted type (a damaged or hand-edited file) gives the
// default instead; doubles must also be finite.
namespace ProfileValues {

inline bool readBool(const QSettings& s, const QString& key, bool fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

inline int readInt(const QSettings& s, const QString& key, int fallback)
{
    bool ok = false;
    const int value = s.value(key).toInt(&ok);
    return ok ? value : fallback;
}

inline unsigned int readUInt(const QSettings& s, const QString& key, unsigned int fallback)
{
    bool ok = false;
    const unsigned int value = s.value(key).toUInt(&ok);
    return ok ? value : fallback;
}

inline double readDouble(const QSettings& s, const QString& key, double fallback)
{
    bool ok = false;
    const double value = s.value(key).toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

} // namespace ProfileValues
