#include "HighResTimer.h"

#include <QCoreApplication>
#include <QtDebug>

#include <cerrno>
#include <ctime>
#include <exception>

namespace {
// Set while this thread runs the callbacks of a timer: attach from a callback
// must not spin on the lock that the pass itself holds.
thread_local const HighResTimer* t_runningTimer = nullptr;
} // namespace

HighResTimer* HighResTimer::instance()
{
    static HighResTimer* timer = new HighResTimer(QCoreApplication::instance());
    return timer;
}

HighResTimer::HighResTimer(QObject* parent) : QThread(parent)
{
    m_tickCallback = [this] { onCallSlots(); };
}

HighResTimer::~HighResTimer()
{
    close();
}

bool HighResTimer::open(int ms)
{
    if (m_open)
        return true;
    m_interval.store(ms < 1 ? 1 : ms);
    m_stopTicks.store(false);
    start(QThread::TimeCriticalPriority);
    m_open = true;
    m_threadTimer.open(m_tickCallback);
    return true;
}

void HighResTimer::close()
{
    if (!m_open)
        return;
    m_threadTimer.close();
    m_stopTicks.store(true, std::memory_order_release);
    wait();
    m_threadTimer.fence();
    m_open = false;
}

bool HighResTimer::isOpen() const
{
    return m_open;
}

int HighResTimer::interval() const
{
    return m_interval.load();
}

void HighResTimer::attach(std::function<void()> callback)
{
    if (!callback) {
        qWarning() << "void HighResTimer::attach(std::function<void ()>): empty callback refused";
        return;
    }
    if (t_runningTimer == this) {
        SpinLocker locker(m_deferredLock);
        m_deferred.push_back(std::move(callback));
        return;
    }
    SpinLocker locker(m_lock);
    m_callbacks.push_back(std::move(callback));
}

void HighResTimer::deattach(std::function<void()> callback)
{
    Q_UNUSED(callback)
}

std::uint64_t HighResTimer::skippedTicks() const
{
    return m_threadTimer.skipped();
}

void HighResTimer::onCallSlots()
{
    {
        SpinLocker locker(m_lock);
        const HighResTimer* outer = t_runningTimer;
        t_runningTimer = this;
        for (auto& callback : m_callbacks) {
            try {
                callback();
            } catch (const std::exception& e) {
                // A failing callback must neither end the callback thread
                // nor keep the others from running; the first one is logged.
                if (!m_failureLogged.exchange(true))
                    qWarning() << "void HighResTimer::onCallSlots(): callback failed:" << e.what();
            }
        }
        t_runningTimer = outer;
    }
    std::vector<std::function<void()>> deferred;
    {
        SpinLocker locker(m_deferredLock);
        deferred.swap(m_deferred);
    }
    if (!deferred.empty()) {
        SpinLocker locker(m_lock);
        for (auto& callback : deferred)
            m_callbacks.push_back(std::move(callback));
    }
}

void HighResTimer::run()
{
    // Ticks on absolute deadlines of the monotonic clock, so they do not drift:
    // a Qt timer of 1 ms delivers only about 0.9 ticks per millisecond here,
    // because each wake-up is a little late and the next one is counted from
    // it. A tick more than one interval late is not made up for: the
    // deadlines restart from now instead of firing a burst.
    const long intervalNs = static_cast<long>(m_interval.load()) * 1000000L;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    auto advance = [](timespec& t, long ns) {
        t.tv_nsec += ns;
        while (t.tv_nsec >= 1000000000L) {
            t.tv_nsec -= 1000000000L;
            ++t.tv_sec;
        }
    };
    advance(deadline, intervalNs);
    while (!m_stopTicks.load(std::memory_order_acquire)) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        if (m_stopTicks.load(std::memory_order_acquire))
            break;
        m_threadTimer.tick();
        advance(deadline, intervalNs);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long lateNs = (static_cast<long long>(now.tv_sec) - deadline.tv_sec) * 1000000000LL
            + (now.tv_nsec - deadline.tv_nsec);
        if (lateNs > 0) {
            deadline = now;
            advance(deadline, intervalNs);
        }
    }
    // Publishes the end of the last tick through the mutex close() takes next.
    m_threadTimer.fence();
}

void HighResTimer::ThreadTimer::open(std::function<void()> fn)
{
    if (m_running.load())
        return;
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tickPending = false;
        m_busy = false;
    }
    m_fn = std::move(fn);
    m_running.store(true);
    m_thread = std::thread(&ThreadTimer::process, this);
}

void HighResTimer::ThreadTimer::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running.store(false);
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void HighResTimer::ThreadTimer::fence()
{
    std::lock_guard<std::mutex> lock(m_mutex);
}

void HighResTimer::ThreadTimer::tick()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_busy) {
            // The callbacks of the previous tick still run: drop this one.
            m_skipped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        m_tickPending = true;
    }
    m_wake.notify_one();
}

void HighResTimer::ThreadTimer::process()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_tickPending || !m_running.load(); });
        if (!m_running.load())
            return;
        m_tickPending = false;
        m_busy = true;
        lock.unlock();
        m_fn();
        lock.lock();
        m_busy = false;
    }
}
