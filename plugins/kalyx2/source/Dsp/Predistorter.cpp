#include "Predistorter.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

void Predistorter::setEnable(bool on)
{
    QMutexLocker locker(&m_mutex);
    m_enable = on;
}

void Predistorter::setAlpha(double value)
{
    {
        QMutexLocker locker(&m_mutex);
        if (value == m_alpha) // not-a-number compares unequal and is taken
            return;
    }
    const double limited = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    qDebug() << "void Predistorter::setAlpha(double)" << 30 << "(" << limited << ")";
    QMutexLocker locker(&m_mutex);
    m_alpha = limited;
}

void Predistorter::setPow(quint32 value)
{
    {
        QMutexLocker locker(&m_mutex);
        if (value == m_power)
            return;
    }
    quint32 p = value == 0 ? 1 : (value > 100 ? 101 : value);
    if (p % 2 == 0)
        ++p;
    qDebug() << "void Predistorter::setPow(quint32)" << 49 << "(" << p << ")";
    QMutexLocker locker(&m_mutex);
    m_power = p;
}

void Predistorter::setDrive(double value)
{
    QMutexLocker locker(&m_mutex);
    if (value == m_drive)
        return;
    m_drive = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

bool Predistorter::enable() const
{
    QMutexLocker locker(&m_mutex);
    return m_enable;
}

double Predistorter::alpha() const
{
    QMutexLocker locker(&m_mutex);
    return m_alpha;
}

quint32 Predistorter::pow() const
{
    QMutexLocker locker(&m_mutex);
    return m_power;
}

double Predistorter::drive() const
{
    QMutexLocker locker(&m_mutex);
    return m_drive;
}

void Predistorter::process(COMPLEX*, unsigned) {}
