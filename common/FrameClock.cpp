/*
 * Holds repaint calls back so that they run together with a view's next frame. align() queues a
 * call with a deadline, frame() runs the whole queue, and the timer runs what no frame has picked
 * up in time. Both ways go through runDue(), and armTimer() keeps a single timer set for the
 * earliest deadline.
 */
#include "FrameClock.h"

#include <QTimerEvent>
#include <QWidget>

#include <algorithm>

FrameClock* FrameClock::of(QWidget* widget)
{
    if (FrameClock* clock = find(widget))
        return clock;
    return new FrameClock(widget->window());
}

FrameClock* FrameClock::find(const QWidget* widget)
{
    // Direct children only, so a clock deeper in the object tree is not taken for this window's.
    return widget->window()->findChild<FrameClock*>(QString(), Qt::FindDirectChildrenOnly);
}

FrameClock::FrameClock(QWidget* window)
    : QObject(window)
{
    m_clock.start();
}

FrameClock::~FrameClock() = default;

void FrameClock::frame()
{
    m_lastFrame = m_clock.elapsed();
    ++m_frames;
    if (m_waiting.empty())
        return;
    runDue(m_lastFrame, true);
}

bool FrameClock::running() const
{
    // m_lastFrame starts at 0, so without the count a new clock would seem to run for its first 54
    // ms.
    return m_frames > 0 && m_clock.elapsed() - m_lastFrame < 3 * tickMs;
}

void FrameClock::align(QObject* owner, std::function<void()> call)
{
    if (!running()) {
        // An older call of this owner may still wait from when the clock ran; it must not run
        // after the newer one.
        cancel(owner);
        call();
        return;
    }
    for (Waiting& w : m_waiting) {
        if (w.owner == owner) {
            w.call = std::move(call);
            return;
        }
    }
    const qint64 now = m_clock.elapsed();
    m_waiting.push_back({owner, std::move(call), now + tickMs});
    armTimer(now);
}

bool FrameClock::waiting(const QObject* owner) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [owner](const Waiting& w) { return w.owner == owner; });
}

void FrameClock::cancel(const QObject* owner)
{
    const auto of = [owner](const Waiting& w) { return w.owner == owner; };
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(), of), m_waiting.end());
    if (m_waiting.empty())
        m_timer.stop();
}

void FrameClock::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // QBasicTimer repeats, and armTimer() does nothing while it is active.
    m_timer.stop();
    // The clock's milliseconds and the timer's may round apart: what is
    // due within one runs now rather than on a timer of its own a moment
    // later.
    const qint64 now = m_clock.elapsed();
    // A call due at 118 runs when the clock reads 117.
    runDue(now + 1, false);
    armTimer(now);
}

void FrameClock::runDue(qint64 now, bool all)
{
    // The calls may align again (on this clock or another): they join the
    // list that is left, not the one that runs.
    std::vector<Waiting> due;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (all || it->due <= now) {
            due.push_back(std::move(*it));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (m_waiting.empty())
        m_timer.stop();
    for (Waiting& w : due) {
        // The owner may have been deleted while waiting, or by a call earlier in this loop.
        if (w.owner)
            w.call();
    }
}

void FrameClock::armTimer(qint64 now)
{
    if (m_waiting.empty() || m_timer.isActive())
        return;
    qint64 next = m_waiting.front().due;
    for (const Waiting& w : m_waiting)
        next = std::min(next, w.due);
    // A deadline already past gives 0, which fires at the next pass of the event loop.
    m_timer.start(int(std::max<qint64>(0, next - now)), Qt::PreciseTimer, this);
}
