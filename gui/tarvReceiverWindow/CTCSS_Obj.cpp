/*
 * Serves tone lookups from one fixed table whose order gives the ids, so inserting or moving an
 * entry changes what every id already held elsewhere refers to.
 */
#include "CTCSS_Obj.h"

namespace Kestrova {

namespace {
constexpr double tones[CTCSS_Obj::toneCount] = {
    67.0,  69.3,  71.9,  74.4,  77.0,  79.7,  82.5,  85.4,  88.5,  91.5,  94.8,  97.4,  100.0, 103.5,
    107.2, 110.9, 114.8, 118.8, 123.0, 127.3, 131.8, 136.5, 141.3, 146.2, 151.4, 156.7, 162.2, 167.9,
    173.8, 179.9, 186.2, 192.8, 203.5, 206.5, 210.7, 218.1, 225.7, 229.1, 233.6, 241.8, 250.3, 254.1};
} // namespace

double CTCSS_Obj::tone(int id)
{
    return id >= 0 && id < toneCount ? tones[id] : 0.0;
}

QStringList CTCSS_Obj::getListCTCSS()
{
    QStringList list;
    // One fixed decimal keeps the ".0", so 100.0 reads "100.0" and not "100".
    for (double t : tones)
        list << QString::number(t, 'f', 1);
    return list;
}

} // namespace Kestrova
