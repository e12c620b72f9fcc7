#pragma once

#include "AudioDeviceAbstract.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// The watch over one sound stream that may fail on its own (a device
// unplugged, a sound server that went away or blocks): check() notices
// the failure and says it in the log, once; the owner then closes its
// stream and is asked to open it again a second after the failure, then
// twice as late each time, at most every 30 s, until it works, which is
// said too. GUI thread only.
class StreamRetry : public QObject
{
    Q_OBJECT
public:
    // `what` names the stream in the log ("sound", "VAC 1", "line out");
    // `reopen` opens the stream again and says whether it worked.
    StreamRetry(QString what, std::function<bool()> reopen, QObject* parent = nullptr);

    // True once `stream` has failed: the failure is logged and the tries
    // begin. `device()` names the device in the log; it is asked only then,
    // as the check runs on the owners' level timers.
    template <typename Name>
    bool check(const AudioDeviceAbstract& stream, Name&& device)
    {
        if (isActive() || !stream.hasFailed())
            return false;
        begin(device());
        return true;
    }
    // The stream did not open at all (`reason` says why, where the device
    // said): logged, and the tries begin as after a failure.
    void beginAfterFailedOpen(const QString& device, const QString& reason);
    // A try that failed for `reason`: logged when it is not the last one
    // said (a server that came back at another rate). True then.
    bool tellReason(const QString& reason);
    // The next try now rather than at its time (the device lists show a
    // change, so the device may be back).
    void tryNow();
    // No more tries (the stream was closed on purpose, or opened anew).
    void stop();
    // Between a failure and the try that works.
    bool isActive() const { return m_delayMs > 0; }
    // "The sound on <device> stopped; trying to open it again".
    static QString stoppedText(const QString& device);
    // "The sound on <device> did not open (<reason>); trying to open it
    // again"; without a reason, stoppedText's.
    static QString failedText(const QString& device, const QString& reason);

    static constexpr int firstDelayMs = 1000;
    static constexpr int longestDelayMs = 30000;

private:
    void begin(const QString& device);
    void tryOpen();

    QString m_what;
    QString m_device;
    QString m_reason;
    std::function<bool()> m_reopen;
    QTimer m_timer;
    int m_delayMs = 0;
};
