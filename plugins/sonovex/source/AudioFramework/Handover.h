#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace AudioFramework {

// What a caller that waits a bounded time shares with the thread doing the
// work: whether the work is done, and whether the caller stopped waiting.
struct Handover
{
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    bool abandoned = false;

    // True when done within `ms`; else marks the work abandoned (under the
    // lock, so the worker sees one or the other).
    bool waitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!doneChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; }))
            abandoned = true;
        return done;
    }
    // Marks the work done; true when the caller had stopped waiting.
    bool finish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        doneChanged.notify_all();
        return abandoned;
    }
    bool isDone()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

} // namespace AudioFramework
