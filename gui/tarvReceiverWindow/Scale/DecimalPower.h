#pragma once

#include <QtGlobal>

// 10 to the power k for the digit places of a frequency scale (k >= 0).
inline qint64 power10(int k)
{
    qint64 p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}
