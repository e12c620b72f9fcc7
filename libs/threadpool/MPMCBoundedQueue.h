#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tp {

// A bounded lock-free queue for any number of producers and consumers.
// Every cell carries a sequence number that tells producers and consumers
// whose turn it is; the two positions only grow and map to a cell by a mask.
// The cell buffer and the two positions each sit on a cache line of their own.
template <typename T>
class MPMCBoundedQueue
{
public:
    // size: number of cells, a power of two of at least 2.
    explicit MPMCBoundedQueue(std::size_t size) : m_buffer(size), m_mask(size - 1)
    {
        if (size < 2 || (size & (size - 1)) != 0)
            throw std::invalid_argument("buffer size should be a power of 2");
        for (std::size_t i = 0; i < size; ++i)
            m_buffer[i].sequence.store(i, std::memory_order_relaxed);
        m_enqueuePos.store(0, std::memory_order_relaxed);
        m_dequeuePos.store(0, std::memory_order_relaxed);
    }

    MPMCBoundedQueue(const MPMCBoundedQueue&) = delete;
    MPMCBoundedQueue& operator=(const MPMCBoundedQueue&) = delete;

    std::size_t capacity() const noexcept { return m_mask + 1; }

    // Moves the task into a free cell; false when the queue is full.
    template <typename U>
    bool push(U&& task)
    {
        Cell* cell;
        std::uint64_t pos = m_enqueuePos.load(std::memory_order_relaxed);
        for (;;) {
            cell = &m_buffer[pos & m_mask];
            const std::uint64_t seq = cell->sequence.load(std::memory_order_acquire);
            const std::int64_t diff = static_cast<std::int64_t>(seq) - static_cast<std::int64_t>(pos);
            if (diff == 0) {
                // Sequentially consistent: a pool's sleep handshake orders
                // this claim against a sleeper's announcement (see pending()).
                if (m_enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_seq_cst,
                                                       std::memory_order_relaxed))
                    break;
            } else if (diff < 0) {
                return false;
            } else {
                pos = m_enqueuePos.load(std::memory_order_relaxed);
            }
        }
        // The next cell of this queue is written by a later push: ask for
        // its line now, while this one is filled (it was last written by the
        // consumer, many cells ago).
        __builtin_prefetch(&m_buffer[(pos + 1) & m_mask], 1);
        cell->data = std::forward<U>(task);
        cell->sequence.store(pos + 1, std::memory_order_release);
        return true;
    }

    // True when a push has claimed a cell that no pop has claimed yet (the
    // task may still be being written into it). A thread that made a
    // sequentially consistent store or read-modify-write before this call
    // and a pusher that reads that variable (sequentially consistent) after
    // its claim cannot both miss each other: either this sees the claim or
    // the pusher sees the other variable. On x86 this costs the pusher
    // nothing: its claim is a locked instruction anyway.
    bool pending() const noexcept
    {
        return m_enqueuePos.load(std::memory_order_seq_cst) != m_dequeuePos.load(std::memory_order_seq_cst);
    }

    // Moves the oldest task into `task`; false when the queue is empty.
    bool pop(T& task)
    {
        Cell* cell;
        std::uint64_t pos = m_dequeuePos.load(std::memory_order_relaxed);
        for (;;) {
            cell = &m_buffer[pos & m_mask];
            const std::uint64_t seq = cell->sequence.load(std::memory_order_acquire);
            const std::int64_t diff = static_cast<std::int64_t>(seq) - static_cast<std::int64_t>(pos + 1);
            if (diff == 0) {
                if (m_dequeuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (diff < 0) {
                return false;
            } else {
                pos = m_dequeuePos.load(std::memory_order_relaxed);
            }
        }
        task = std::move(cell->data);
        cell->sequence.store(pos + m_mask + 1, std::memory_order_release);
        return true;
    }

private:
    // Each cell on cache lines of its own: a worker taking one cell does not
    // pull the line its poster is writing the next one into.
    struct alignas(64) Cell
    {
        std::atomic<std::uint64_t> sequence{0};
        T data;
    };

    static constexpr std::size_t CacheLine = 64;
    using Spacer = char[CacheLine];

    Spacer m_pad0;
    std::vector<Cell> m_buffer;
    const std::uint64_t m_mask;
    Spacer m_pad1;
    std::atomic<std::uint64_t> m_enqueuePos;
    Spacer m_pad2;
    std::atomic<std::uint64_t> m_dequeuePos;
    Spacer m_pad3;
};

} // namespace tp
