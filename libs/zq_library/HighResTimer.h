#pragma once

#include "SpinLock.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The process-wide millisecond tick. One thread of its own (time-critical
// priority) sleeps to absolute deadlines of the monotonic clock and calls the
// attached callbacks in the order of attachment, on that thread, never on
// the GUI thread. A pass that outlasts its interval makes the timer skip the
// ticks it covered instead of queuing them up: the next pass comes on the
// first deadline after it ended. The deadlines lie on whole intervals of the
// monotonic clock (whole milliseconds at 1 ms).
//
// The timer ticks only while it is asked to. A callback attached with
// attach() asks for every tick for as long as the timer lives. A callback
// attached with attachOnDemand() runs on every tick the timer makes, but
// asks for none: its owner asks with requestTicks() while it needs ticks (a
// port is open, a keying is under way) and releases them again. With nothing
// asked for, the open timer's thread sleeps until a request comes and costs
// no wake-up at all. Callbacks stay attached for the life of the object.
class HighResTimer : public QThread
{
    Q_OBJECT
public:
    // Process-wide timer, a child of the application object.
    static HighResTimer* instance();

    explicit HighResTimer(QObject* parent = nullptr);
    ~HighResTimer() override;

    // Starts ticking every `ms` milliseconds (values below 1 give 1) while
    // ticks are asked for. An open timer stays as it is. Always true.
    bool open(int ms);
    // Stops ticking and joins the thread; the callbacks' last pass has
    // ended when it returns. A closed timer can be opened again.
    void close();
    bool isOpen() const;
    // Interval in milliseconds of the last open (1 before any open).
    int interval() const;

    // Appends a callback that asks for every tick. An empty function is
    // refused. From inside a callback the new one joins after the current
    // pass. Any thread.
    void attach(std::function<void()> callback);
    // Appends a callback that runs on the ticks others ask for (see
    // requestTicks). Otherwise as attach().
    void attachOnDemand(std::function<void()> callback);
    // Callbacks cannot be removed: does nothing.
    void deattach(std::function<void()> callback);

    // Asks for ticks until the matching releaseTicks(): the requests are
    // counted. A closed timer keeps the count and ticks once opened. The
    // first tick after a request from rest comes on the next whole
    // interval, at most one interval after it.
    // Any thread, from inside a callback too; never waits on a pass.
    void requestTicks();
    // Gives back one request; more releases than requests are ignored.
    void releaseTicks();
    // True while something asks for ticks (attach() callbacks included).
    bool ticksWanted() const;

    // Ticks dropped because a pass still ran when they came due, the ones a
    // pass still running has covered so far included.
    std::uint64_t skippedTicks() const;
    // Passes over the callbacks made since construction.
    std::uint64_t passes() const;

    // While one lives, the attach() calls of the thread that made it, to
    // the timer it names, attach on demand instead: for the owner of a
    // component that attaches its own callback with attach(), when the owner
    // knows better when that callback has work and asks for ticks itself.
    // Scopes nest; destroy them in reverse order on the same thread.
    class OnDemandScope
    {
    public:
        explicit OnDemandScope(HighResTimer* timer);
        ~OnDemandScope();
        OnDemandScope(const OnDemandScope&) = delete;
        OnDemandScope& operator=(const OnDemandScope&) = delete;

    private:
        const HighResTimer* m_previous;
    };

public slots:
    // Calls every attached callback once, in order.
    void onCallSlots();

protected:
    void run() override;

private:
    void append(std::function<void()> callback, bool asksForTicks);
    // Waits (tick thread) until ticks are wanted or the timer closes; false
    // when it closes.
    bool waitForDemand();
    // Wakes the tick thread out of waitForDemand().
    void wakeTickThread();
    // Ticks a pass due at dueNs, begun at startNs, has covered by nowNs.
    static std::uint64_t covered(long long dueNs, long long startNs, long long nowNs, long long intervalNs);

    bool m_open = false;
    std::atomic<int> m_interval{1};
    std::atomic<bool> m_stopTicks{false};
    // Requests for ticks, attach() callbacks counted as one each.
    std::atomic<long> m_demand{0};
    // Guards the tick thread's rest: demand and stop are rechecked under it.
    std::mutex m_restMutex;
    std::condition_variable m_restWake;

    std::vector<std::function<void()>> m_callbacks;
    SpinLock m_lock;
    // Callbacks attached from inside a pass, appended after that pass.
    std::vector<std::function<void()>> m_deferred;
    SpinLock m_deferredLock;
    std::atomic<bool> m_failureLogged{false};

    // Skipped ticks: the ones of finished passes, and while a pass runs its
    // deadline (ns of the monotonic clock, 0 when none runs), so that the
    // ticks it covers count at once. Guarded by m_skipMutex.
    mutable std::mutex m_skipMutex;
    std::uint64_t m_skipped = 0;
    long long m_passDueNs = 0;
    long long m_passStartNs = 0;
    std::atomic<std::uint64_t> m_passes{0};
};
