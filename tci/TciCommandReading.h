#pragma once

#include "TciParserCommandAbsract.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Reading the items of a TCI message for the transmit, switch, level, CW,
// spot and panel commands: an item belongs to a command when, split at ':'
// with empty parts dropped, it has at most a given number of parts and the
// first is the command's word; its arguments are the last part split at ','
// (empty parts dropped), none for the word alone.
namespace Kestrova {
namespace TciReading {

// The parts of item when it belongs to word (at most maxParts of them);
// empty otherwise.
inline QStringList partsOf(const QString& item, const QString& word, int maxParts)
{
    if (!item.contains(word))
        return {};
    const QStringList parts = item.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > maxParts || parts.first() != word)
        return {};
    return parts;
}

inline QStringList argsOf(const QStringList& parts)
{
    if (parts.size() < 2)
        return {};
    return parts.last().split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Every item that belongs to word is removed and handed to handle with its
// parts, in one pass. Returns whether one was.
template <typename Handle>
bool takeParts(QStringList& list, const QString& word, int maxParts, Handle handle)
{
    return takeEachItem(list, [&](const QString& item) {
        const QStringList parts = partsOf(item, word, maxParts);
        if (parts.isEmpty())
            return false;
        handle(parts);
        return true;
    });
}

// "true" and "false" exactly; false for any other word.
inline bool readBool(const QString& text, bool* value)
{
    if (text == QLatin1String("true"))
        *value = true;
    else if (text == QLatin1String("false"))
        *value = false;
    else
        return false;
    return true;
}

// An unsigned decimal number of 32 bits.
inline bool readUInt(const QString& text, unsigned int* value)
{
    bool ok = false;
    const unsigned int v = text.toUInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

// A signed decimal number of 32 bits.
inline bool readInt(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

} // namespace TciReading
} // namespace Kestrova
