#include "HighResTimer.h"

#include <QCoreApplication>
#include <QtDebug>

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <ctime>
#include <exception>

namespace {
// Set while this thread runs the callbacks of a timer: attach from a callback
// must not spin on the lock that the pass itself holds.
thread_local const HighResTimer* t_runningTimer = nullptr;
// The timer whose attach() calls from this thread attach on demand.
thread_local const HighResTimer* t_onDemandTimer = nullptr;

constexpr long long kNsPerSecond = 1000000000LL;
// The tick thread's real-time priority: above every normal thread, below the
// sound servers' threads (JACK's run at 60 to 70 and more).
constexpr int kRealtimePriority = 10;

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

timespec toTimespec(long long ns)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
    t.tv_nsec = static_cast<long>(ns % kNsPerSecond);
    return t;
}
} // namespace

HighResTimer* HighResTimer::instance()
{
    static HighResTimer* timer = new HighResTimer(QCoreApplication::instance());
    return timer;
}

HighResTimer::HighResTimer(QObject* parent) : QThread(parent)
{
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
    return true;
}

void HighResTimer::close()
{
    if (!m_open)
        return;
    m_stopTicks.store(true, std::memory_order_release);
    wakeTickThread();
    wait();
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
    append(std::move(callback), t_onDemandTimer != this);
}

void HighResTimer::attachOnDemand(std::function<void()> callback)
{
    append(std::move(callback), false);
}

void HighResTimer::append(std::function<void()> callback, bool asksForTicks)
{
    if (!callback) {
        qWarning() << "void HighResTimer::attach(std::function<void ()>): empty callback refused";
        return;
    }
    if (t_runningTimer == this) {
        SpinLocker locker(m_deferredLock);
        m_deferred.push_back(std::move(callback));
    } else {
        SpinLocker locker(m_lock);
        m_callbacks.push_back(std::move(callback));
    }
    // Asked for once the callback is in place, so its first tick finds it.
    if (asksForTicks)
        requestTicks();
}

void HighResTimer::deattach(std::function<void()> callback)
{
    Q_UNUSED(callback)
}

void HighResTimer::requestTicks()
{
    if (m_demand.fetch_add(1, std::memory_order_acq_rel) == 0)
        wakeTickThread();
}

void HighResTimer::releaseTicks()
{
    long demand = m_demand.load(std::memory_order_acquire);
    while (demand > 0 && !m_demand.compare_exchange_weak(demand, demand - 1, std::memory_order_acq_rel)) {
    }
}

bool HighResTimer::ticksWanted() const
{
    return m_demand.load(std::memory_order_acquire) > 0;
}

void HighResTimer::wakeTickThread()
{
    // Taking the mutex orders the change before the tick thread's recheck:
    // either it sees the change, or it is already waiting and gets the call.
    { std::lock_guard<std::mutex> lock(m_restMutex); }
    m_restWake.notify_all();
}

bool HighResTimer::waitForDemand()
{
    std::unique_lock<std::mutex> lock(m_restMutex);
    m_restWake.wait(lock, [this] {
        return m_stopTicks.load(std::memory_order_acquire) || m_demand.load(std::memory_order_acquire) > 0;
    });
    return !m_stopTicks.load(std::memory_order_acquire);
}

std::uint64_t HighResTimer::skippedTicks() const
{
    std::lock_guard<std::mutex> lock(m_skipMutex);
    std::uint64_t skipped = m_skipped;
    if (m_passDueNs != 0)
        skipped += covered(m_passDueNs, m_passStartNs, monotonicNs(), static_cast<long long>(m_interval.load()) * 1000000LL);
    return skipped;
}

std::uint64_t HighResTimer::covered(long long dueNs, long long startNs, long long nowNs, long long intervalNs)
{
    // The deadlines due + k * interval (k >= 1) in (start, now]: the ones a
    // late wake-up missed before the pass began are not the pass's.
    if (nowNs <= dueNs)
        return 0;
    const long long before = startNs > dueNs ? (startNs - dueNs) / intervalNs : 0;
    return static_cast<std::uint64_t>((nowNs - dueNs) / intervalNs - before);
}

std::uint64_t HighResTimer::passes() const
{
    return m_passes.load(std::memory_order_relaxed);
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
                // A failing callback must neither end the tick thread nor
                // keep the others from running; the first one is logged.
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
    // Ticks on absolute deadlines of the monotonic clock, so they do not
    // drift: a Qt timer of 1 ms delivers only about 0.9 ticks per
    // millisecond here, because each wake-up is a little late and the next
    // one is counted from it. A pass that ends after the next deadline has
    // skipped the ticks it covered; the deadlines restart from its end
    // instead of firing a burst. With no ticks wanted the thread rests on a
    // condition variable, and the deadlines restart when it is woken.
    //
    // Time-critical priority means nothing to Linux's normal scheduler (Qt
    // maps it onto the one priority of SCHED_OTHER): on a busy machine a
    // tick then came 10 to 14 ms late now and then, a CW macro's key-up as
    // late, and its element that much longer on the air and in the
    // sidetone. So the thread asks for the real-time FIFO policy; without
    // the right to it, it runs on as it was.
    sched_param realtime{};
    realtime.sched_priority = kRealtimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime);
    //
    // The deadlines lie on whole intervals of the monotonic clock: the
    // callbacks time their work by the millisecond of that clock (the macro
    // keyer plays what has come due by the current one), so a tick placed
    // anywhere else within its millisecond made every key change of a macro
    // late by that offset, by as much as a whole interval.
    const long long intervalNs = static_cast<long long>(m_interval.load()) * 1000000LL;
    const auto nextWhole = [intervalNs](long long t) { return (t / intervalNs + 1) * intervalNs; };
    while (waitForDemand()) {
        long long deadline = nextWhole(monotonicNs());
        while (!m_stopTicks.load(std::memory_order_acquire)) {
            const timespec due = toTimespec(deadline);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
            }
            if (m_stopTicks.load(std::memory_order_acquire))
                break;
            // The last request went while this thread slept: rest.
            if (m_demand.load(std::memory_order_acquire) <= 0)
                break;
            const long long start = monotonicNs();
            {
                std::lock_guard<std::mutex> lock(m_skipMutex);
                m_passDueNs = deadline;
                m_passStartNs = start;
            }
            onCallSlots();
            m_passes.fetch_add(1, std::memory_order_relaxed);
            const long long now = monotonicNs();
            {
                std::lock_guard<std::mutex> lock(m_skipMutex);
                m_skipped += covered(deadline, start, now, intervalNs);
                m_passDueNs = 0;
            }
            deadline += intervalNs;
            if (now >= deadline)
                deadline = nextWhole(now);
        }
    }
}

HighResTimer::OnDemandScope::OnDemandScope(HighResTimer* timer) : m_previous(t_onDemandTimer)
{
    t_onDemandTimer = timer;
}

HighResTimer::OnDemandScope::~OnDemandScope()
{
    t_onDemandTimer = m_previous;
}
