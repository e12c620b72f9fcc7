#pragma once

#include <QColor>
#include <QMetaType>

// The S-meter's colour record, handed from its options page to the meter by
// value. lastChanged is the number (1 to 11, in field order) of the colour
// last edited on the page; colorSmStyle the style index: 0 "Light",
// 1 "Green", 2 "Dark", 3 "User".
struct SM_PARAM
{
    quint32 lastChanged = 0;
    QColor colorSmLinesLow;
    QColor colorSmLinesHigh;
    QColor colorSmScaleNum;
    QColor colorSmDbmNum;
    QColor colorSmBackTopColor;
    QColor colorSmBackBottColor;
    QColor colorSmCursorColor;
    QColor colorSmCursorBorderColor;
    QColor colorSmSQLCursorColor;
    QColor colorSmSQLBorderColor;
    QColor colorSmLimitColor;
    quint32 colorSmStyle = 0;

    // The eleven colours in field order: colour(0) is colorSmLinesLow.
    static constexpr int colorCount = 11;
    QColor& color(int i);
    const QColor& color(int i) const;
    bool operator==(const SM_PARAM& other) const;
    bool operator!=(const SM_PARAM& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(SM_PARAM)
