#include "Waiter.h"

#include <QEventLoop>
#include <QTimer>

void Waiter::wait(int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms > 0 ? ms : 1);
    loop.exec();
}
