#pragma once

#include "Spot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>

#include <atomic>

class QColor;
class QSettings;
class QWidget;
class SpotSettings;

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

    // A new lifetime (seconds) goes to every stored spot (changed()).
    void setLifeTime(int seconds);
    int lifeTime() const { return lifetime(); }

    // The options page of the spots and cluster servers (SpotSettings), made
    // on first use without a parent (GUI thread); the options dialog it is
    // placed in owns it, and a call after that dialog is gone makes a fresh
    // one. The store follows the page's lifetime and maximum.
    QWidget* options();
    // The page's default spot colour (that of a fresh page without one).
    QColor defaultColor() const;
    // Group "Spots settings" with the page's keys; reading sets the
    // lifetime and maximum through the page. GUI thread.
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

public slots:
    // Drops the oldest spots above the new maximum (changed() when any went).
    void setMaximumSpots(int maximum);

signals:
    void changed();

private:
    SpotServer() = default;

    mutable QRecursiveMutex m_mutex;
    QList<Spot> m_spots;
    std::atomic<int> m_lifetime{DefaultLifetimeS};
    int m_maximum = DefaultMaximum;
    QPointer<SpotSettings> m_options;
};
