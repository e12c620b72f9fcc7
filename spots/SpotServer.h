#pragma once

#include "Spot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>

#include <atomic>

class QColor;
class QSettings;
class QTimer;
class QWidget;
class SpotSettings;

// The program-wide store of DX spots: TCI clients, the DX-cluster client and
// the skimmer link fill it, the panoramas draw from it. One spot per
// callsign, at most maximum() spots (the oldest goes first), each given the
// store's lifetime; once a second every spot grows a second older and the
// spots at the end of their life are dropped.
//
// Threads: every operation may be called from any thread; they all take the
// store's lock. changed() is emitted on the calling thread after the lock is
// released, so a slot may read the store or wait for another thread that
// does. The store and its ageing timer belong to the thread that made the
// store (the GUI thread: the main window makes the first call).
//
// What draws the spots follows refreshed() instead: it comes on the store's
// thread at most once per RefreshMs however fast spots arrive (a DX cluster
// may send thousands a second), one queued event at a time.
class SpotServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultLifetimeS = Spot::DefaultLifetimeS;
    static constexpr int DefaultMaximum = 50;
    // Milliseconds between two ageing ticks.
    static constexpr int AgeingIntervalMs = 1000;
    // The shortest time between two refreshed(), ms: a view's frame.
    static constexpr int RefreshMs = 18;

    // The one store, made on first use (no parent); never null.
    static SpotServer* instance();

    // A spot whose callsign is none (Spot::isCallsign) is dropped. A spot of
    // exactly the same callsign text stored already is removed
    // first (remove(const Spot&), which tells changed()); the spot goes to
    // the end with the store's lifetime and its own age, the oldest spot
    // beyond the maximum is dropped, and changed() follows.
    void append(Spot&& spot);
    // The spots of a batch (one read of a link) in order, as append() each,
    // under one lock and with one changed() when any came.
    void append(QList<Spot>&& spots);
    // Whether a stored spot has exactly the callsign text of `spot` (its
    // padding included).
    bool avalible(const Spot& spot) const;
    // A copy of the spots, oldest first.
    QList<Spot> spots() const;
    int count() const;

    // Seconds a stored spot is kept, and the most spots kept.
    int lifetime() const;
    int maximum() const;

    // A new lifetime (seconds) goes to every stored spot (changed()); the
    // next tick drops the spots that outlived it.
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
    // When a spot of exactly its callsign text is stored: removes every
    // spot of the same station (Spot::operator==) and tells changed().
    void remove(const Spot& spot);
    // Removes every spot whose callsign, upper-cased and with blanks
    // simplified, equals callsign treated the same way; changed() only when
    // a spot went.
    void remove(const QString& callsign);
    // Removes all spots; changed() always.
    void clear();
    // Drops the oldest spots above the new maximum (changed() when any went).
    void setMaximumSpots(int maximum);
    // One ageing tick (the timer's): every spot a second older, those at the
    // end of their life dropped; changed() when any went.
    void ageSpots();

signals:
    void changed();
    // Something changed since the last refreshed(); store's thread, at most
    // once per RefreshMs.
    void refreshed();

private:
    SpotServer();
    // Under the lock: removes the stored spots equal to `spot`.
    bool removeLocked(const Spot& spot);
    // Under the lock: the oldest spots above the maximum go.
    void trimLocked();
    // changed() now, refreshed() once the refresh period is over.
    void tell();

    mutable QRecursiveMutex m_mutex;
    QList<Spot> m_spots;
    std::atomic<int> m_lifetime{DefaultLifetimeS};
    int m_maximum = DefaultMaximum;
    QTimer* m_ageing = nullptr;
    QTimer* m_refresh = nullptr;
    // A refresh is on its way (posted or its timer runs).
    std::atomic<bool> m_refreshPending{false};
    QPointer<SpotSettings> m_options;
};
