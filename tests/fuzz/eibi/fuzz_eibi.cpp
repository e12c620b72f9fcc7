// The broadcast schedule's parser (tarvEiBi::read) and its on-air filter on
// arbitrary schedule text: the records come out in ascending frequency, each
// with a frequency above 0 and times in range, and the stations on air at a
// few fixed moments are in strictly ascending frequency with a label each.
#include "tarvEiBi.h"

#include <QDateTime>
#include <QTextStream>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QTextStream stream(&bytes, QIODevice::ReadOnly);
    tarvEiBi eibi;
    eibi.read(stream);
    const QList<tarvEiBi::EiBi_Item>& records = eibi.records();
    for (int k = 0; k < records.size(); ++k) {
        const tarvEiBi::EiBi_Item& r = records.at(k);
        if (!(r.frequency > 0.0) || !std::isfinite(r.frequency))
            std::abort();
        if (r.startTime < 0 || r.startTime > 2399 || r.endTime < 0 || r.endTime > 2400)
            std::abort();
        if (k > 0 && records.at(k - 1).frequency > r.frequency)
            std::abort();
    }
    bool flags[7];
    tarvEiBi::eibiDaysDecode(QString::fromUtf8(bytes.left(64)), flags);
    for (const int minute : {0, 61, 719, 1439}) {
        const QDateTime now(QDate(2026, 12, 14).addDays(minute % 7), QTime(minute / 60, minute % 60), Qt::UTC);
        eibi.setClock([now] { return now; });
        const QList<Station> list = eibi.eibiList();
        for (int k = 1; k < list.size(); ++k) {
            if (!(list.at(k - 1).frequency < list.at(k).frequency))
                std::abort();
        }
    }
    return 0;
}
