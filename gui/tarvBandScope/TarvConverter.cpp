/*
 * Reduces a frequency to whole digits first and then inserts the separators into that text from
 * the right.
 */
#include "TarvConverter.h"

#include <cmath>

QString TarvConverter::freqToStr(double value, bool withTenths, bool dotGroups)
{
    qint64 whole = 0;
    int tenths = 0;
    if (withTenths) {
        // Rounding before the split lets tenths carry: 999.96 becomes 10000 tenths and prints as 1
        // 000.0.
        const qint64 t = static_cast<qint64>(std::floor(value * 10.0 + 0.5));
        whole = t / 10;
        tenths = static_cast<int>(t % 10);
    } else {
        whole = static_cast<qint64>(value);
    }
    QString text = QString::number(whole);
    const QChar separator = dotGroups ? QLatin1Char('.') : QLatin1Char(' ');
    for (int pos = text.size() - 3; pos > 0; pos -= 3)
        text.insert(pos, separator);
    if (withTenths)
        text += QLatin1Char('.') + QString::number(tenths);
    return text;
}
