#pragma once

#include "Control/driver/Stream/StreamPackets.h"

#include <condition_variable>
#include <mutex>

class StreamPacketPool;

// A bounded first-in-first-out queue of packet pointers from the stream
// thread to one worker: 255 places, 8-bit read and write indexes. A push
// into a full queue is refused; a read waits up to its time-out, or until a
// packet arrives, and returns at once once the queue is stopped, so a
// worker sleeps while nothing comes and still ends promptly.
class HeaderRingBufferKalyx2
{
public:
    static constexpr int capacity = 255;

    HeaderRingBufferKalyx2() = default;
    HeaderRingBufferKalyx2(const HeaderRingBufferKalyx2&) = delete;
    HeaderRingBufferKalyx2& operator=(const HeaderRingBufferKalyx2&) = delete;

    // The pool that discarded packets are given back to (null: none).
    void setPool(StreamPacketPool* pool);

    // False, storing nothing, when the queue is full.
    bool push(_STRHDR* packet);
    // The oldest packet, or null when none arrived within `timeoutMs`
    // (negative: no limit). A stopped queue never waits: it gives what is
    // waiting, or null at once.
    _STRHDR* read(int timeoutMs);
    // Wakes every waiting read; reads no longer wait until restart().
    void stop();
    void restart();
    // Discards everything waiting (and gives it back to the pool).
    void reset();

    int waiting() const;
    int freeCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    _STRHDR* m_items[256] = {};
    quint8 m_read = 0;
    quint8 m_write = 0;
    int m_waiting = 0;
    int m_free = capacity;
    bool m_stopped = false;
    StreamPacketPool* m_pool = nullptr;
};
