#include "SpotManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

#include <cmath>

SpotManager* SpotManager::INSTANCE = nullptr;

SpotManager* SpotManager::instance()
{
    if (!INSTANCE)
        INSTANCE = new SpotManager(QCoreApplication::instance());
    return INSTANCE;
}

SpotManager::SpotManager(QObject* parent)
    : QObject(parent)
{
}

SpotManager::~SpotManager()
{
    qDebug() << Q_FUNC_INFO << __LINE__;
    qDeleteAll(m_spots);
    m_spots.clear();
    if (INSTANCE == this)
        INSTANCE = nullptr;
    qDebug() << Q_FUNC_INFO << __LINE__;
}

void SpotManager::addString(const QString& line)
{
    const QString text = line.toLower();
    if (!text.contains(QLatin1String("dx")) || !text.contains(QLatin1String("de")))
        return;
    const QStringList parts = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return;
    const QStringList words = parts.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() <= 2)
        return;
    bool ok = false;
    const double hz = words.at(0).toDouble(&ok) * 1000.0;
    // Beyond what a 64-bit count of Hz holds is no frequency either.
    if (!ok || !std::isfinite(hz) || hz < 0.0 || hz >= 18446744073709551616.0) {
        qWarning().noquote() << Q_FUNC_INFO << __LINE__ << " Incorrect frequency!";
        return;
    }
    auto* spot = new Spot;
    spot->frequency = static_cast<unsigned long long>(hz);
    spot->callsign = words.at(1).toUpper();
    spot->timer.start();
    append(spot);
}

void SpotManager::append(Spot* spot)
{
    for (Spot* listed : qAsConst(m_spots)) {
        if (listed->frequency != spot->frequency && listed->callsign != spot->callsign)
            continue;
        listed->frequency = spot->frequency;
        listed->callsign = spot->callsign;
        listed->timer.start();
        // The spot itself, handed in again, stays listed.
        if (listed != spot)
            delete spot;
        emit spotsChanged();
        return;
    }
    m_spots.prepend(spot);
    emit spotsChanged();
}

void SpotManager::remove(Spot* spot)
{
    m_spots.removeOne(spot);
}

void SpotManager::setTimeout(qint64 ms)
{
    m_timeout = qBound(MinimumTimeoutMs, ms, MaximumTimeoutMs);
}
