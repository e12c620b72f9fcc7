#include "zq_wait.h"

#include <QEventLoop>
#include <QTimer>

namespace zq {
namespace qt {

void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A precise timer never fires early, so the wait lasts at least as long
    // as asked.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds < 2 ? 1 : milliseconds);
    loop.exec();
}

} // namespace qt
} // namespace zq
