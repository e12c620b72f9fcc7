#pragma once

#include <QTableWidgetItem>

// The frequency cell of the memory table: rows sort by the number the text
// holds (every character but 0-9 removed, the decimal point too), not by the
// text.
class TableFreqItem : public QTableWidgetItem
{
public:
    explicit TableFreqItem(const QString& text);
    bool operator<(const QTableWidgetItem& other) const override;

    // The digits of a text as one integer; 0 when there are none.
    static qint64 digitsOf(const QString& text);
};
