#pragma once

#include "Station.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class tarvEiBi;

// Runs the broadcast schedule on a thread of its own at the lowest priority:
// loads the file once, waits 5 s, announces the (still empty) list, then
// computes the stations on air once a second and publishes each list that
// differs from the last one. stations() is emitted from that thread, so it
// reaches GUI objects queued; stationsList() is called on the GUI thread.
class EiBiControl : public QThread
{
    Q_OBJECT
public:
    // Starts the thread at once. clock: the UTC clock of the on-air filter
    // (the system clock when empty).
    explicit EiBiControl(const QString& fileName, std::function<QDateTime()> clock = {});
    // Stops and joins the thread.
    ~EiBiControl() override;

    // Ends the thread and waits for it; every wait of the thread ends on the
    // flag, so this returns within a fraction of a second at any time.
    void Stop();
    // A copy of the published list.
    QList<Station> stationsList() const;
    // The first "*.csv" file (any letter case) in the application folder,
    // else the built-in schedule "://resource/eibi.csv".
    static QString defaultFile();
    // The same search in a given folder.
    static QString defaultFile(const QString& folder);

    static constexpr int kStartDelayMs = 5000;
    static constexpr int kStepMs = 1000;

signals:
    void stations();

protected:
    void run() override;

private:
    // Waits up to ms or until stopped; false when stopped.
    bool pause(int ms);
    static bool sameList(const QList<Station>& a, const QList<Station>& b);

    mutable std::mutex m_lock;
    const QString m_fileName;
    std::unique_ptr<tarvEiBi> m_parser;
    QList<Station> m_published;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_cancel{false};
    std::mutex m_waitLock;
    std::condition_variable m_wake;
};
