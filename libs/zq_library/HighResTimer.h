#pragma once

#include "SpinLock.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The process-wide millisecond tick. A thread of its own (time-critical
// priority) sleeps to absolute deadlines of the monotonic clock and only
// wakes a second thread, which calls the attached callbacks in the order of
// attachment. Ticks that arrive while the
// callbacks still run are dropped, so a slow callback makes the timer skip
// ticks instead of queuing them up. Callbacks stay attached for the life of
// the object; they run on the callback thread, never on the GUI thread.
class HighResTimer : public QThread
{
    Q_OBJECT
public:
    // Process-wide timer, a child of the application object.
    static HighResTimer* instance();

    explicit HighResTimer(QObject* parent = nullptr);
    ~HighResTimer() override;

    // Starts ticking every `ms` milliseconds (values below 1 give 1). An open
    // timer stays as it is. Always true.
    bool open(int ms);
    // Stops ticking and joins both threads; the callbacks' last pass has
    // ended when it returns. A closed timer can be opened again.
    void close();
    bool isOpen() const;
    // Interval in milliseconds of the last open (1 before any open).
    int interval() const;

    // Appends a callback. An empty function is refused. From inside a
    // callback the new one joins after the current pass.
    void attach(std::function<void()> callback);
    // Callbacks cannot be removed: does nothing.
    void deattach(std::function<void()> callback);

    // Ticks that reached the callback thread while it was busy and were dropped.
    std::uint64_t skippedTicks() const;

public slots:
    // Calls every attached callback once, in order.
    void onCallSlots();

protected:
    void run() override;

private:
    // The callback thread: waits for a tick, then runs its function.
    class ThreadTimer
    {
    public:
        ~ThreadTimer() { close(); }
        void open(std::function<void()> fn);
        void close();
        // Called on the tick thread: never waits longer than a flag update.
        void tick();
        // Takes and releases the mutex: orders what one thread did before
        // against what another does after.
        void fence();
        std::uint64_t skipped() const { return m_skipped.load(std::memory_order_relaxed); }

    private:
        void process();

        std::condition_variable m_wake;
        std::atomic<bool> m_running{false};
        std::function<void()> m_fn;
        std::thread m_thread;
        std::mutex m_mutex;
        bool m_tickPending = false; // guarded by m_mutex
        bool m_busy = false;        // guarded by m_mutex
        std::atomic<std::uint64_t> m_skipped{0};
    };

    bool m_open = false;
    std::atomic<int> m_interval{1};
    std::atomic<bool> m_stopTicks{false};
    std::vector<std::function<void()>> m_callbacks;
    std::function<void()> m_tickCallback;
    ThreadTimer m_threadTimer;
    SpinLock m_lock;
    // Callbacks attached from inside a pass, appended after that pass.
    std::vector<std::function<void()>> m_deferred;
    SpinLock m_deferredLock;
    std::atomic<bool> m_failureLogged{false};
};
