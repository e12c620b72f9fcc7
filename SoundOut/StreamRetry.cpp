#include "StreamRetry.h"

#include <QCoreApplication>

#include <algorithm>

StreamRetry::StreamRetry(QString what, std::function<bool()> reopen, QObject* parent)
    : QObject(parent)
    , m_what(std::move(what))
    , m_reopen(std::move(reopen))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StreamRetry::tryOpen);
}

void StreamRetry::begin(const QString& device)
{
    m_device = device;
    qWarning("%s: the stream on %s stopped (the device went away or blocks); trying to open it again",
             qUtf8Printable(m_what), qUtf8Printable(device));
    m_delayMs = firstDelayMs;
    m_timer.start(m_delayMs);
}

void StreamRetry::stop()
{
    m_timer.stop();
    m_delayMs = 0;
}

QString StreamRetry::stoppedText(const QString& device)
{
    return QCoreApplication::translate("SoundOut", "The sound on %1 stopped; trying to open it again").arg(device);
}

void StreamRetry::tryOpen()
{
    if (!isActive())
        return;
    if (m_reopen && m_reopen()) {
        qInfo("%s: the stream on %s is open again", qUtf8Printable(m_what), qUtf8Printable(m_device));
        stop();
        return;
    }
    if (!isActive())
        return;
    m_delayMs = std::min(m_delayMs * 2, longestDelayMs);
    m_timer.start(m_delayMs);
}
