#pragma once

#include "Spot.h"

#include <QList>
#include <QObject>
#include <QRecursiveMutex>

// The program-wide store of DX spots: TCI clients and the DX-cluster client
// fill it, the panoramas draw from it. One spot per callsign, at most
// maximum() spots (the oldest goes first), each given the store's lifetime.
// Every operation may be called from any thread; changed() is emitted on the
// calling thread after the store's lock is released.
class SpotServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultLifetimeS = Spot::DefaultLifetimeS;
    static constexpr int DefaultMaximum = 50;

    // The one store, made on first use (no parent); never null.
    static SpotServer* instance();

    // Replaces a stored spot of the same callsign, appends the spot at the
    // end with the store's lifetime and drops the oldest beyond the maximum.
    void append(Spot&& spot);
    // Removes every spot whose callsign, upper-cased and with blanks
    // simplified, equals callsign treated the same way; changed() only when
    // a spot went.
    void remove(const QString& callsign);
    // Removes all spots; changed() always.
    void clear();

    // A copy of the spots, oldest first.
    QList<Spot> spots() const;
    int count() const;

    // Seconds a stored spot is kept, and the most spots kept.
    int lifetime() const;
    int maximum() const;

signals:
    void changed();

private:
    SpotServer() = default;

    mutable QRecursiveMutex m_mutex;
    QList<Spot> m_spots;
    const int m_lifetime = DefaultLifetimeS;
    const int m_maximum = DefaultMaximum;
};
