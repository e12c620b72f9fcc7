#include "Waiter.h"

#include <QEventLoop>
#include <QTimer>

void Waiter::wait(int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; a wait is at least as long as
    // asked (the pause between a program's stop and its new start).
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms > 0 ? ms : 1);
    loop.exec();
}
