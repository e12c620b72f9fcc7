#pragma once

// The device's list of amateur bands as the tests of a transceiver window
// hand it to the window.

#include "DeviceFunctionsAbstract.h"

#include <QList>

namespace AmateurBands {

inline DeviceFunctionsAbstract::AmatureBand band(const char* name, quint64 begin, quint64 end)
{
    DeviceFunctionsAbstract::AmatureBand b;
    b.begin = begin;
    b.end = end;
    b.name = QLatin1String(name);
    return b;
}

// The device's 14 amateur bands: 40 m is index 3, 20 m index 5, 2 m index
// 12; the window adds "GEN" as index 14.
inline QList<DeviceFunctionsAbstract::AmatureBand> fourteen()
{
    return {band("160M", 1810000, 2000000),   band("80M", 3500000, 3800000),   band("60M", 5351500, 5366500),
            band("40M", 7000000, 7200000),    band("30M", 10100000, 10150000), band("20M", 14000000, 14350000),
            band("17M", 18068000, 18168000),  band("15M", 21000000, 21450000), band("12M", 24890000, 24990000),
            band("11M", 26965000, 27405000),  band("10M", 28000000, 29700000), band("6M", 50000000, 54000000),
            band("2M", 144000000, 146000000), band("0.7M", 430000000, 440000000)};
}

} // namespace AmateurBands
