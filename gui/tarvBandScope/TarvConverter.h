#pragma once

#include <QString>

// Frequency texts of the scopes and lists: digits grouped in threes.
class TarvConverter
{
public:
    // value in Hz (non-negative); withTenths rounds to 0.1 Hz and appends
    // ".d"; the groups are joined by "." with dotGroups, else by a blank.
    static QString freqToStr(double value, bool withTenths, bool dotGroups);
};
