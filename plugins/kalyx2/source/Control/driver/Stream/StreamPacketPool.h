#pragma once

#include "Control/driver/Stream/StreamPackets.h"

#include <atomic>
#include <memory>

// The buffers that packets travel in from the stream thread to the workers:
// a fixed number of 1210-byte buffers, allocated once and taken in turn.
// A buffer stays taken until its reader gives it back, and a taken buffer is
// never handed out again: when the next buffer in turn is still being read
// (a worker stalled for a whole round of the pool) the new packet is refused
// instead of overwriting the one in use.
//
// One thread takes buffers (the stream thread); any thread gives them back.
class StreamPacketPool
{
public:
    static constexpr int defaultBuffers = 4096;

    explicit StreamPacketPool(int buffers = defaultBuffers);
    StreamPacketPool(const StreamPacketPool&) = delete;
    StreamPacketPool& operator=(const StreamPacketPool&) = delete;

    // Copies `size` bytes (at most 1210; the rest of the buffer is zeroed)
    // into the next buffer and marks it taken. Null when that buffer is still
    // taken; the running index then stays where it is.
    _STRHDR* take(const void* data, int size);
    // Gives a buffer back; pointers that are not the start of one of this
    // pool's buffers are ignored.
    void release(const _STRHDR* packet);

    int size() const { return m_count; }
    int taken() const;              // buffers not given back
    quint64 refused() const { return m_refused.load(std::memory_order_relaxed); }

private:
    struct Slot
    {
        std::atomic<bool> busy{false};
        alignas(8) quint8 data[kalyx2::stream::packetBytes];
    };
    std::unique_ptr<Slot[]> m_slots;
    int m_count;
    unsigned m_index = 0;
    std::atomic<quint64> m_refused{0};
};
