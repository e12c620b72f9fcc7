#include "SpotServer.h"

#include "SpotSettings.h"

#include <QColor>
#include <QMutexLocker>
#include <QSettings>
#include <QTimer>

#include <algorithm>

SpotServer* SpotServer::instance()
{
    // Lives for the whole process: panoramas and the TCI server thread may
    // still reach it while static objects are destroyed.
    static SpotServer* const store = new SpotServer;
    return store;
}

SpotServer::SpotServer()
    : m_ageing(new QTimer(this))
    , m_refresh(new QTimer(this))
{
    m_ageing->setInterval(AgeingIntervalMs);
    connect(m_ageing, &QTimer::timeout, this, &SpotServer::ageSpots);
    m_ageing->start();
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(RefreshMs);
    connect(m_refresh, &QTimer::timeout, this, [this] {
        // Cleared first: a change from now on asks for the next refresh.
        m_refreshPending = false;
        emit refreshed();
    });
}

void SpotServer::tell()
{
    emit changed();
    if (m_refreshPending.exchange(true))
        return;
    // The timer belongs to the store's thread; one event on its way at most.
    QMetaObject::invokeMethod(
        m_refresh, [this] { m_refresh->start(); }, Qt::QueuedConnection);
}

bool SpotServer::avalible(const Spot& spot) const
{
    QMutexLocker lock(&m_mutex);
    return std::any_of(m_spots.cbegin(), m_spots.cend(),
                       [&](const Spot& s) { return s.callsign() == spot.callsign(); });
}

bool SpotServer::removeLocked(const Spot& spot)
{
    if (!avalible(spot))
        return false;
    m_spots.erase(std::remove_if(m_spots.begin(), m_spots.end(), [&](const Spot& s) { return s == spot; }),
                  m_spots.end());
    return true;
}

void SpotServer::append(Spot&& spot)
{
    // Whatever sent it: a callsign no station has would only cover the
    // panoramas.
    if (!Spot::isCallsign(spot.callsign()))
        return;
    bool replaced = false;
    {
        QMutexLocker lock(&m_mutex);
        replaced = removeLocked(spot);
        spot.setLifetime(m_lifetime);
        m_spots.append(std::move(spot));
        if (m_spots.size() > m_maximum)
            m_spots.removeFirst();
    }
    if (replaced)
        tell();
    tell();
}

void SpotServer::append(QList<Spot>&& spots)
{
    spots.erase(std::remove_if(spots.begin(), spots.end(), [](const Spot& s) { return !Spot::isCallsign(s.callsign()); }),
                spots.end());
    if (spots.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        for (Spot& spot : spots) {
            removeLocked(spot);
            spot.setLifetime(m_lifetime);
            m_spots.append(std::move(spot));
            if (m_spots.size() > m_maximum)
                m_spots.removeFirst();
        }
    }
    tell();
}

void SpotServer::trimLocked()
{
    if (m_spots.size() > m_maximum)
        m_spots.erase(m_spots.begin(), m_spots.begin() + (m_spots.size() - m_maximum));
}

void SpotServer::remove(const Spot& spot)
{
    bool removed = false;
    {
        QMutexLocker lock(&m_mutex);
        removed = removeLocked(spot);
    }
    if (removed)
        tell();
}

void SpotServer::remove(const QString& callsign)
{
    bool removed = false;
    {
        QMutexLocker lock(&m_mutex);
        const QString key = Spot::key(callsign);
        const int before = m_spots.size();
        m_spots.erase(std::remove_if(m_spots.begin(), m_spots.end(),
                                     [&](const Spot& s) { return Spot::key(s.callsign()) == key; }),
                      m_spots.end());
        removed = m_spots.size() != before;
    }
    if (removed)
        tell();
}

void SpotServer::clear()
{
    {
        QMutexLocker lock(&m_mutex);
        m_spots.clear();
    }
    tell();
}

void SpotServer::ageSpots()
{
    bool dropped = false;
    {
        QMutexLocker lock(&m_mutex);
        const int before = m_spots.size();
        for (auto it = m_spots.begin(); it != m_spots.end();) {
            if ((++*it).lifeProgress() >= 1.0f)
                it = m_spots.erase(it);
            else
                ++it;
        }
        dropped = m_spots.size() != before;
    }
    if (dropped)
        tell();
}

QList<Spot> SpotServer::spots() const
{
    QMutexLocker lock(&m_mutex);
    return m_spots;
}

int SpotServer::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_spots.size();
}

int SpotServer::lifetime() const
{
    return m_lifetime;
}

int SpotServer::maximum() const
{
    QMutexLocker lock(&m_mutex);
    return m_maximum;
}

void SpotServer::setLifeTime(int seconds)
{
    {
        QMutexLocker lock(&m_mutex);
        if (seconds == m_lifetime)
            return;
        m_lifetime = seconds;
        for (Spot& spot : m_spots)
            spot.setLifetime(seconds);
    }
    tell();
}

void SpotServer::setMaximumSpots(int maximum)
{
    bool dropped = false;
    {
        QMutexLocker lock(&m_mutex);
        m_maximum = qMax(0, maximum);
        dropped = m_spots.size() > m_maximum;
        trimLocked();
    }
    if (dropped)
        tell();
}

QWidget* SpotServer::options()
{
    if (!m_options) {
        m_options = new SpotSettings(nullptr);
        connect(m_options, &SpotSettings::lifeTimeChanged, this, [this](int minutes) { setLifeTime(minutes * 60); });
        connect(m_options, &SpotSettings::maxSpotsChanged, this, &SpotServer::setMaximumSpots);
    }
    return m_options;
}

QColor SpotServer::defaultColor() const
{
    return m_options ? m_options->color() : SpotSettings::defaultColor();
}

void SpotServer::writeSettings(QSettings* settings)
{
    options();
    settings->beginGroup(QStringLiteral("Spots settings"));
    m_options->writeSettings(settings);
    settings->endGroup();
}

void SpotServer::readSettings(QSettings* settings)
{
    options();
    settings->beginGroup(QStringLiteral("Spots settings"));
    m_options->readSettings(settings);
    settings->endGroup();
}
