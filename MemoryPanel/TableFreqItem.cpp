/*
 * Orders frequency cells by their digits read as one whole number, so "7.100.000" (7100000) sorts
 * before "14.074.000" (14074000), which a text comparison would reverse.
 */
#include "TableFreqItem.h"

#include <limits>

TableFreqItem::TableFreqItem(const QString& text)
    : QTableWidgetItem(text)
{
}

qint64 TableFreqItem::digitsOf(const QString& text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        // More digits than a 64-bit integer holds keep the largest value.
        const int digit = c.unicode() - '0';
        // Tested before multiplying because signed overflow is undefined: 922337203685477580 still
        // takes a 7, but not an 8.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return value;
}

bool TableFreqItem::operator<(const QTableWidgetItem& other) const
{
    return digitsOf(text()) < digitsOf(other.text());
}
