#pragma once

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cmath>

// Reading one key of a transmit profile file. A missing key gives the value
// the caller names for it; a present key is converted and checked by the
// rule of the reader called. Every number that reaches a record is finite.
namespace ProfileValues {

// What an integer key does with a text like "7.9": counts as 0, or has its
// fraction cut off toward zero.
enum class Fraction
{
    Zero,
    Cut
};

// A key of a numbered record: "name" and 3 give "name3".
inline QString indexed(const char* key, int i)
{
    return QLatin1String(key) + QString::number(i);
}

inline int cutToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// The settings library's conversion: false for "", "0" and "false" in any
// letter case, true for any other text.
inline bool readBool(const QSettings& s, const QString& key, bool missing)
{
    const QVariant v = s.value(key);
    return v.isValid() ? v.toBool() : missing;
}

// UTF-8 bytes up to the first zero byte.
inline QString readText(const QSettings& s, const QString& key, const QString& missing)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return missing;
    QByteArray bytes = v.toByteArray();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

// A number, or false when the text is none (or not finite).
inline bool number(const QVariant& v, double* out)
{
    bool ok = false;
    *out = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(*out);
}

inline bool integer(const QVariant& v, int* out)
{
    bool ok = false;
    *out = v.toString().trimmed().toInt(&ok);
    return ok;
}

// Integer, limited to lo .. hi; a text that is no integer counts as 0 (or
// as its whole part, with Fraction::Cut).
inline int readClamped(const QSettings& s, const QString& key, int missing, int lo, int hi,
                       Fraction fraction = Fraction::Zero)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return missing;
    int value = 0;
    double real = 0.0;
    if (!integer(v, &value))
        value = fraction == Fraction::Cut && number(v, &real) ? cutToInt(real) : 0;
    return std::min(std::max(value, lo), hi);
}

// Real within lo .. hi, otherwise (also for a text that is no number) the
// fallback, which need not be the nearest bound.
inline double readRanged(const QSettings& s, const QString& key, double missing, double lo, double hi,
                         double fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return missing;
    double value = 0.0;
    return number(v, &value) && value >= lo && value <= hi ? value : fallback;
}

// Real limited to lo .. hi; a text that is no number counts as 0.
inline double readLimited(const QSettings& s, const QString& key, double missing, double lo, double hi)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return missing;
    double value = 0.0;
    if (!number(v, &value))
        value = 0.0;
    return std::min(std::max(value, lo), hi);
}

// Integer without bounds, as a real; a text that is no integer counts as 0.
inline double readWhole(const QSettings& s, const QString& key, double missing)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return missing;
    int value = 0;
    return integer(v, &value) ? double(value) : 0.0;
}

// The record groups of a store's file, in index order: the groups named by a
// decimal index below the count key's value ("0", "1", ...). A count that is
// missing, no integer or not above 0 gives none; a count larger than the
// groups present gives only those present, so a damaged count costs no more
// than the file's own groups.
inline QStringList numberedGroups(const QSettings& s, const QString& countKey)
{
    int count = 0;
    const QVariant v = s.value(countKey);
    if (!v.isValid() || !integer(v, &count) || count <= 0)
        return {};
    QList<int> present;
    for (const QString& group : s.childGroups()) {
        bool ok = false;
        const int i = group.toInt(&ok, 10);
        if (ok && i >= 0 && i < count && QString::number(i) == group)
            present << i;
    }
    std::sort(present.begin(), present.end());
    QStringList groups;
    for (int i : present)
        groups << QString::number(i);
    return groups;
}

} // namespace ProfileValues
