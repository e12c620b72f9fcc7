/*
 * Runs a load-then-poll loop on a worker thread and hands results over through m_published,
 * guarded by m_lock. A second mutex, m_waitLock, serves only sleeping and stopping, so Stop()
 * never waits for a list being computed before it sets the flags. pause() is both the timer and
 * the stop check of run().
 */
#include "EiBiControl.h"

#include "tarvEiBi.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <utility>

EiBiControl::EiBiControl(const QString& fileName, std::function<QDateTime()> clock)
    : QThread(nullptr)
    , m_fileName(fileName)
    , m_parser(std::make_unique<tarvEiBi>(false, false))
{
    // Must come before start(), since from then on run() uses the parser without a lock.
    m_parser->setClock(std::move(clock));
    start(QThread::LowestPriority);
}

EiBiControl::~EiBiControl()
{
    Stop();
}

void EiBiControl::Stop()
{
    {
        // Without this lock the change could fall between the test and the sleep in pause(); the
        // wake-up would be lost and the wait would run its full time.
        std::lock_guard<std::mutex> guard(m_waitLock);
        m_running = false;
        m_cancel = true;
    }
    m_wake.notify_all();
    wait();
}

bool EiBiControl::pause(int ms)
{
    std::unique_lock<std::mutex> guard(m_waitLock);
    // wait_for() returns the predicate's value, true once stopped, hence the negation.
    return !m_wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return !m_running.load(); });
}

QList<Station> EiBiControl::stationsList() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_published;
}

QString EiBiControl::defaultFile()
{
    return defaultFile(QCoreApplication::applicationDirPath());
}

QString EiBiControl::defaultFile(const QString& folder)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.csv")},
                                            QDir::Files | QDir::NoDotAndDotDot,
                                            QDir::Unsorted);
    if (!files.isEmpty())
        return folder + QLatin1Char('/') + files.first();
    return QStringLiteral("://resource/eibi.csv");
}

bool EiBiControl::sameList(const QList<Station>& a, const QList<Station>& b)
{
    if (a.size() != b.size())
        return false;
    for (int k = 0; k < a.size(); ++k) {
        // Compares by position: the same stations in another order count as a change, while a
        // difference in other fields does not.
        if (a.at(k).frequency != b.at(k).frequency || a.at(k).name != b.at(k).name)
            return false;
    }
    return true;
}

void EiBiControl::run()
{
    // A file that cannot be read leaves the list empty; the (empty) list is
    // still announced once.
    m_parser->load(m_fileName, &m_cancel);
    if (!pause(kStartDelayMs))
        return;
    emit stations();
    while (m_running) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            QList<Station> now = m_parser->eibiList();
            if (!sameList(now, m_published)) {
                m_published = std::move(now);
                // m_lock is still held here, so a slot calling stationsList() needs a queued
                // connection; called directly, it would lock the same mutex twice.
                emit stations();
            }
        }
        if (!pause(kStepMs))
            return;
    }
}
