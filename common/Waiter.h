#pragma once

#include <QObject>

// Blocking wait that keeps the calling thread's event loop running.
class Waiter : public QObject
{
    Q_OBJECT
public:
    // Returns after `ms` milliseconds (0 or less counts as 1); events, timers
    // and queued signals of the calling thread are delivered meanwhile.
    static void wait(int ms);
};
