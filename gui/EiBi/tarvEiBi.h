#pragma once

#include "Station.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class QTextStream;

// The broadcast schedule: reads a semicolon-separated schedule file (one
// broadcast a line: frequency, UTC time span, days, country, station,
// language, target area, remarks; the first line is a header whose first
// field names the frequency unit), keeps the records sorted by frequency and
// answers which stations are on air now. Used by one thread at a time.
class tarvEiBi
{
public:
    struct EiBi_Item
    {
        double frequency = 0.0; // Hz
        int startTime = 0;      // hours * 100 + minutes, UTC
        int endTime = 2400;     // same form; 2400..2499 is the end of the day
        bool days[7] = {true, true, true, true, true, true, true}; // 0 Sunday .. 6 Saturday
        QString itu;
        QString station;
        QString language;
        QString target;
        QString remarks;
    };

    // verbose: load failures are logged as warnings. The second flag has no
    // effect.
    explicit tarvEiBi(bool verbose = false, bool unused = false);

    // Reads the file into the record list (appending) and sorts it; false
    // when the path is not a file or cannot be opened. Reading stops early
    // when cancel is set.
    bool load(const QString& path, const std::atomic<bool>* cancel = nullptr);
    // The parser behind load(): reads every line of the stream, appends its
    // records and sorts the list. Stops early (keeping what it read) when
    // cancel is set.
    void read(QTextStream& stream, const std::atomic<bool>* cancel = nullptr);

    // The stations on air now, merged by frequency.
    QList<Station> eibiList() const;
    QList<Station> getListStations(const QList<EiBi_Item>& items) const;

    // Decodes a days text ("Mo-Fr", "SaSu", "1.Sa", "irr", "We-Mo", ...) into
    // seven flags, index 0 Sunday. An empty text means every day; a range
    // that runs past Saturday goes on from Sunday.
    static void eibiDaysDecode(const QString& days, bool* flags);

    void quickSortEiBiList(int first, int last);
    void insertionSortEiBiList(int first, int last);

    const QList<EiBi_Item>& records() const { return m_list; }
    // The UTC clock of the on-air filter; the system clock by default.
    void setClock(std::function<QDateTime()> clock);

private:
    void parseLine(const QStringList& fields, double unit);
    void sortList();
    // Whether the record is on air at the given UTC moment.
    static bool onAir(const EiBi_Item& item, const QDateTime& now);

    bool m_verbose = false;
    bool m_unused = false;
    QList<EiBi_Item> m_list;
    std::function<QDateTime()> m_clock;
};
