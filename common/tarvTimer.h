#pragma once

#include <QElapsedTimer>

// Stopwatch that runs from construction or the last start().
class tarvTimer
{
public:
    tarvTimer();

    void start();
    double getMicroSeconds() const;
    double getMilliSeconds() const;
    double getSeconds() const;

private:
    QElapsedTimer m_timer;
};
