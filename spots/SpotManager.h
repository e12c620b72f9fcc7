#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

// An older, simpler list of DX spots that reads cluster lines itself: a
// frequency and a callsign per spot, newest first, no ageing of its own.
// Nothing in the program feeds it or draws it (the panoramas draw the
// SpotServer's spots); it is kept for outside code that still asks for it.
//
// Threads: none of its own and no lock; one caller at a time, on the
// caller's thread.
class SpotManager : public QObject
{
    Q_OBJECT
public:
    struct Spot
    {
        unsigned long long frequency = 0;  // Hz
        QString callsign;                  // upper case, no padding
        QElapsedTimer timer;               // since it was added or updated
    };

    // The bounds of timeout(), in milliseconds.
    static constexpr qint64 MinimumTimeoutMs = 60000;
    static constexpr qint64 MaximumTimeoutMs = 600000;

    // The one list, made on first use with the application object as its
    // parent (not guarded against two first calls at once).
    static SpotManager* instance();
    ~SpotManager() override;

    // Reads one cluster line ("DX de <spotter>: <kHz> <callsign> ...") and
    // adds its spot; a line that is none adds nothing (a frequency that is
    // no number is logged).
    void addString(const QString& line);
    // Adds a spot, taking ownership: a listed spot of the same frequency or
    // callsign takes the new one's frequency and callsign, restarts its
    // timer and the new one is deleted; otherwise it goes to the front.
    // A spot that is listed already stays (its timer restarts). Tells
    // spotsChanged() either way.
    void append(Spot* spot);
    // Takes the spot out of the list without deleting it (no signal).
    void remove(Spot* spot);
    // The listed spots, newest first (shared with the list).
    QList<Spot*> spots() const { return m_spots; }

    // Milliseconds, kept within MinimumTimeoutMs..MaximumTimeoutMs.
    void setTimeout(qint64 ms);
    qint64 timeout() const { return m_timeout; }

signals:
    void spotsChanged();

private:
    explicit SpotManager(QObject* parent);

    static SpotManager* INSTANCE;
    QList<Spot*> m_spots;
    qint64 m_timeout = MaximumTimeoutMs;
};
