/*
 * A one-shot timer ends a nested event loop; slots run meanwhile, so the caller may be re-entered.
 */
#include "QtWait.h"

#include <QEventLoop>
#include <QTimer>

void Qt::qWait(std::chrono::milliseconds ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms.count() > 0 ? static_cast<int>(ms.count()) : 1);
    loop.exec();
}
