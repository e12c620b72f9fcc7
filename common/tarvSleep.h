#pragma once

#include <QThread>

// Sleeps of the calling thread in seconds, milliseconds or microseconds.
class tarvSleep : public QThread
{
    Q_OBJECT
public:
    static void sSleep(unsigned long seconds) { QThread::sleep(seconds); }
    static void mSleep(unsigned long ms) { QThread::msleep(ms); }
    static void uSleep(unsigned long us) { QThread::usleep(us); }
};
