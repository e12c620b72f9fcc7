/*
 * Runs a back-off loop for one stream: either begin function logs the failure and starts a
 * single-shot timer, and each timeout calls the reopen callback until it returns true or stop() is
 * called. The delay doubles as the state flag, since isActive() is true just while m_delayMs is
 * above zero.
 */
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
    m_reason.clear();
    qWarning("%s: the stream on %s stopped (the device went away or blocks); trying to open it again",
             qUtf8Printable(m_what), qUtf8Printable(device));
    m_delayMs = firstDelayMs;
    m_timer.start(m_delayMs);
}

void StreamRetry::beginAfterFailedOpen(const QString& device, const QString& reason)
{
    m_device = device;
    m_reason = reason;
    qWarning("%s: the stream on %s did not open (%s); trying to open it again", qUtf8Printable(m_what),
             qUtf8Printable(device), reason.isEmpty() ? "the device refused it" : qUtf8Printable(reason));
    m_delayMs = firstDelayMs;
    m_timer.start(m_delayMs);
}

bool StreamRetry::tellReason(const QString& reason)
{
    // Repeats are dropped, so a cause that stays the same through many tries is logged once.
    if (!isActive() || reason.isEmpty() || reason == m_reason)
        return false;
    m_reason = reason;
    qWarning("%s: the stream on %s still does not open: %s", qUtf8Printable(m_what), qUtf8Printable(m_device),
             qUtf8Printable(reason));
    return true;
}

void StreamRetry::tryNow()
{
    // Restarting the timer leaves m_delayMs alone: called during an 8 s wait, a failed early try
    // is followed by a 16 s wait.
    if (isActive())
        m_timer.start(0);
}

void StreamRetry::stop()
{
    m_timer.stop();
    m_delayMs = 0;
    m_reason.clear();
}

QString StreamRetry::stoppedText(const QString& device)
{
    return QCoreApplication::translate("SoundOut", "The sound on %1 stopped; trying to open it again").arg(device);
}

QString StreamRetry::failedText(const QString& device, const QString& reason)
{
    if (reason.isEmpty())
        return stoppedText(device);
    return QCoreApplication::translate("SoundOut", "The sound on %1 did not open (%2); trying to open it again")
        .arg(device, reason);
}

void StreamRetry::tryOpen()
{
    if (!isActive())
        return;
    // An empty callback counts as a failed try.
    if (m_reopen && m_reopen()) {
        qInfo("%s: the stream on %s is open again", qUtf8Printable(m_what), qUtf8Printable(m_device));
        stop();
        return;
    }
    // The callback may itself have called stop(); a zero delay then means no further try is
    // wanted.
    if (!isActive())
        return;
    // Waits run 1, 2, 4, 8, 16 and then 30 s, as 32 s is capped.
    m_delayMs = std::min(m_delayMs * 2, longestDelayMs);
    m_timer.start(m_delayMs);
}
