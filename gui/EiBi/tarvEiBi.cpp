/*
 * Turns a schedule text into records sorted by frequency and answers, for one UTC moment, which of
 * them are on air. Data runs from load() or read() through parseLine(), which drops a line without
 * a usable frequency and falls back to defaults for unreadable times, into m_list; sortList()
 * orders that after the last line. The order matters later, because getListStations() merges
 * broadcasts on one frequency by looking at the last station it added. Times keep their hours *
 * 100 + minutes form in the records and become milliseconds when onAir() compares them.
 */
#include "tarvEiBi.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A time of the form hours * 100 + minutes as milliseconds of the day; -1
// for an invalid one (60 or more minutes), which is earlier than every valid
// time.
int msOfDay(int hhmm)
{
    // 1330 splits into 13 and 30, so 810 minutes or 48,600,000 ms. The latest valid time, 2359,
    // gives 86,340,000, which fits an int.
    const int hours = hhmm / 100;
    const int minutes = hhmm % 100;
    if (minutes >= 60 || hours >= 24)
        return -1;
    return (hours * 60 + minutes) * 60 * 1000;
}

int endMsOfDay(int hhmm)
{
    // msOfDay() would refuse the default end, 2400, because its hour is 24; it is mapped into the
    // last second of the day instead.
    if (hhmm >= 2400 && hhmm <= 2499)
        return QTime(23, 59, 59, 59).msecsSinceStartOfDay();
    return msOfDay(hhmm);
}

bool sameFrequency(double a, double b)
{
    // The tolerance is relative: at 10 MHz the two may differ by 0.00001 Hz, enough to absorb
    // rounding.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// Reads a time field part: a decimal integer in 0..2399, else the fallback.
int timeOf(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // A written 2400 is out of range and yields the fallback, which for an end time is 2400 as
    // well. A value such as 1275 passes here and becomes -1 in msOfDay().
    return ok && value >= 0 && value <= 2399 ? value : fallback;
}

} // namespace

tarvEiBi::tarvEiBi(bool verbose, bool unused)
    : m_verbose(verbose)
    , m_unused(unused)
{
}

void tarvEiBi::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

bool tarvEiBi::load(const QString& path, const std::atomic<bool>* cancel)
{
    if (!QFileInfo(path).isFile()) {
        if (m_verbose)
            qWarning().noquote() << "tarvEiBi::load(" + path + "): This path isn't file!";
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (m_verbose)
            qWarning().noquote() << "tarvEiBi::load(" + path + "): " + file.errorString();
        return false;
    }
    QTextStream stream(&file);
    read(stream, cancel);
    return true;
}

void tarvEiBi::read(QTextStream& stream, const std::atomic<bool>* cancel)
{
    bool header = true;
    double unit = 1.0;
    QString line;
    while (stream.readLineInto(&line)) {
        // Leaving the loop, not the method, lets sortList() still run, so a list cut short is in
        // order too.
        if (cancel && cancel->load())
            break;
        // NUL is not white space, so blanks beside one outlast the first trim; the second removes
        // them, and a line of blanks and NULs counts as empty.
        line = line.trimmed();
        line.remove(QChar(0));
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts);
        if (header) {
            header = false;
            // The first line that is not empty is used up as the header, whatever it holds.
            // "kHz:75" is cut at the colon and gives a factor of 1000; an unknown name leaves the
            // factor at 1.
            const QString name = fields.value(0).section(QLatin1Char(':'), 0, 0).toLower();
            if (name == QLatin1String("hz"))
                unit = 1.0;
            else if (name == QLatin1String("khz"))
                unit = 1e3;
            else if (name == QLatin1String("mhz"))
                unit = 1e6;
            else if (name == QLatin1String("ghz"))
                unit = 1e9;
            continue;
        }
        parseLine(fields, unit);
    }
    sortList();
}

void tarvEiBi::parseLine(const QStringList& fields, double unit)
{
    EiBi_Item item;
    bool ok = false;
    // value() gives an empty string past the end of the list, so short lines need no length check.
    // The negated comparison below turns away NaN along with zero and negative numbers.
    const double frequency = fields.value(0).trimmed().toDouble(&ok);
    if (!ok || !(frequency > 0.0))
        return;
    item.frequency = frequency * unit;
    if (!std::isfinite(item.frequency))
        return;
    const QString span = fields.value(1);
    if (!span.isEmpty()) {
        const QStringList parts = span.split(QLatin1Char('-'));
        item.startTime = timeOf(parts.value(0), item.startTime);
        if (parts.size() > 1)
            item.endTime = timeOf(parts.at(1), item.endTime);
    }
    const QString days = fields.value(2);
    if (!days.isEmpty())
        eibiDaysDecode(days, item.days);
    item.itu = fields.value(3).toLower();
    item.station = fields.value(4).simplified();
    item.language = fields.value(5).toLower();
    item.target = fields.value(6).toLower();
    item.remarks = fields.value(7).simplified();
    m_list.append(item);
}

// Consumes the text from the left. A day name waits in pending until the next piece shows whether
// it stands alone or opens a range: in "mo-fr" Monday waits, the dash sets range and Friday
// completes it, while in "sasu" the arrival of Sunday sets Saturday. A text without a day name
// leaves the flags clear.
void tarvEiBi::eibiDaysDecode(const QString& days, bool* flags)
{
    QString text = days.toLower();
    if (text.isEmpty()) {
        std::fill(flags, flags + 7, true);
        return;
    }
    std::fill(flags, flags + 7, false);
    static const char* const names[7] = {"su", "mo", "tu", "we", "th", "fr", "sa"};
    int pending = -1;
    bool range = false;
    int rangeEnd = -1;
    // A range from one day to another; one that runs past Saturday goes on
    // from Sunday (We-Mo is Wednesday to Monday).
    auto setRange = [flags](int from, int to) {
        // The test follows the assignment, so a range from a day to itself sets that one day.
        // We-Mo visits 3, 4, 5, 6, 0, 1.
        for (int d = from;; d = (d + 1) % 7) {
            flags[d] = true;
            if (d == to)
                break;
        }
    };
    auto flushPending = [&] {
        if (pending >= 0)
            flags[pending] = true;
        pending = -1;
        range = false;
        rangeEnd = -1;
    };
    while (!text.isEmpty()) {
        int day = -1;
        for (int d = 0; d < 7; ++d) {
            if (text.startsWith(QLatin1String(names[d]))) {
                day = d;
                break;
            }
        }
        if (day >= 0) {
            if (range) {
                rangeEnd = day;
            } else {
                if (pending >= 0)
                    flags[pending] = true;
                pending = day;
            }
            text = text.mid(2).trimmed();
        } else if (text.startsWith(QLatin1Char('-'))) {
            text = text.mid(1).trimmed();
            if (pending >= 0)
                range = true;
        } else if (text.startsWith(QLatin1Char(','))) {
            text = text.mid(1).trimmed();
            flushPending();
        } else if (text.startsWith(QLatin1String("ram")) || text.startsWith(QLatin1String("alt"))
                   || text.startsWith(QLatin1String("irr"))) {
            text = text.mid(3).trimmed();
            flushPending();
        } else {
            // Other characters are skipped singly, so "1.sa" gives Saturday. Every branch shortens
            // the text, which is what ends the loop.
            text = text.mid(1).trimmed();
        }
        if (range && pending >= 0 && rangeEnd >= 0) {
            setRange(pending, rangeEnd);
            pending = -1;
            range = false;
            rangeEnd = -1;
        }
    }
    // A range without an end sets nothing, not even its start day.
    if (!range && pending >= 0)
        flags[pending] = true;
}

void tarvEiBi::sortList()
{
    const int n = m_list.size();
    if (n < 1)
        return;
    quickSortEiBiList(0, n - 1);
    insertionSortEiBiList(0, n - 1);
}

void tarvEiBi::quickSortEiBiList(int first, int last)
{
    // Stretches of up to five records stay unsorted here; the insertion pass in sortList()
    // finishes them, so this method alone does not give a sorted list.
    if (last - first <= 4)
        return;
    auto f = [this](int k) { return m_list.at(k).frequency; };
    const int mid = (first + last) / 2;
    if (f(first) > f(mid))
        m_list.swapItemsAt(first, mid);
    if (f(first) > f(last))
        m_list.swapItemsAt(first, last);
    if (f(mid) > f(last))
        m_list.swapItemsAt(mid, last);
    // The three swaps left the smallest of the three at first and the largest at last. With the
    // pivot parked at last - 1, the scan upwards stops there at the latest and the one downwards
    // stops at first, so neither needs a bounds check.
    m_list.swapItemsAt(mid, last - 1);
    const double pivot = f(last - 1);
    int i = first;
    int j = last - 1;
    for (;;) {
        do
            ++i;
        while (f(i) < pivot);
        do
            --j;
        while (f(j) > pivot);
        if (j < i)
            break;
        m_list.swapItemsAt(i, j);
    }
    m_list.swapItemsAt(i, last - 1);
    quickSortEiBiList(first, j);
    quickSortEiBiList(i + 1, last);
}

void tarvEiBi::insertionSortEiBiList(int first, int last)
{
    for (int k = first + 1; k <= last; ++k) {
        int p = k;
        while (p > first && m_list.at(p - 1).frequency > m_list.at(p).frequency) {
            m_list.swapItemsAt(p - 1, p);
            --p;
        }
    }
}

// For a Monday broadcast 2200-0200, Tuesday 01:00 is 3,600,000 ms, before the end at 7,200,000,
// and counts through yesterday's flag. An invalid end is -1, which takes the midnight branch and
// leaves the time from the start to the end of the day.
bool tarvEiBi::onAir(const EiBi_Item& item, const QDateTime& now)
{
    const int today = now.date().dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
    const int yesterday = (today + 6) % 7;
    const int time = now.time().msecsSinceStartOfDay();
    const int start = msOfDay(item.startTime);
    const int end = endMsOfDay(item.endTime);
    if (end < start) {
        // Across midnight: from the start until the end of the day, and on
        // the next day until the end, as a broadcast of the day it began.
        return (item.days[today] && time >= start) || (item.days[yesterday] && time <= end);
    }
    return item.days[today] && time >= start && time <= end;
}

QList<Station> tarvEiBi::getListStations(const QList<EiBi_Item>& items) const
{
    const QDateTime now = m_clock ? m_clock().toUTC() : QDateTime::currentDateTimeUtc();
    QList<Station> result;
    for (const EiBi_Item& item : items) {
        if (!onAir(item, now))
            continue;
        // Comparing with the last result suffices as long as the items come sorted by frequency;
        // records that are off air in between do not split a group.
        if (!result.isEmpty() && sameFrequency(result.last().frequency, item.frequency)) {
            result.last().name += QLatin1Char(';') + item.station;
            continue;
        }
        result.append(Station{item.frequency, item.station});
    }
    return result;
}

QList<Station> tarvEiBi::eibiList() const
{
    const QList<EiBi_Item> copy = m_list;
    return getListStations(copy);
}
