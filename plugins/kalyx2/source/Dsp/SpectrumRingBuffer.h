#pragma once

#include "SpinLock.h"

#include <QVector>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Kestrova {

// The newest samples of a stream for a spectrum: a power-of-two ring that a
// write never waits on and that overwrites its oldest samples. Every
// operation holds the ring's spin lock only for its own copy. A write that
// finds the lock taken (a reader copying its frame, or a reader that lost
// its processor in the middle of a chunk) does not spin: it keeps the block
// aside, and the next write that gets the lock puts the kept blocks into the
// ring first, in their order. A reader then sees those samples one block
// later; nothing is lost but what the ring would have overwritten anyway.
template <typename T>
class SpectrumRingBuffer
{
    static_assert(std::is_trivially_copyable<T>::value, "ring samples are copied as bytes");

public:
    SpectrumRingBuffer() = default;
    SpectrumRingBuffer(const SpectrumRingBuffer&) = delete;
    SpectrumRingBuffer& operator=(const SpectrumRingBuffer&) = delete;

    // n: wanted capacity, rounded up to a power of two. Empties the ring;
    // the same capacity does nothing.
    void resize(unsigned int n)
    {
        SpinLocker locker(m_lock);
        if (n == m_size)
            return;
        unsigned int p = n == 0 ? 0 : n - 1;
        p |= p >> 1;
        p |= p >> 2;
        p |= p >> 4;
        p |= p >> 8;
        p |= p >> 16;
        p = n == 0 ? 0 : p + 1;
        m_data.resize(static_cast<int>(p));
        m_size = p;
        m_mask = p == 0 ? 0 : p - 1;
        m_writePos = 0;
        m_count = 0;
        m_written = 0;
        ++m_generation;
    }

    // Appends len samples, overwriting the oldest. A block longer than the
    // ring keeps only its newest size() samples. False only when both len
    // and the capacity are 0.
    bool write(const T* data, unsigned int len)
    {
        if (!m_lock.tryLock()) {
            keepAside(data, len);
            return true;
        }
        {
            SpinLocker kept(m_keptLock);
            if (m_keptCount > 0 || m_keptDropped > 0) {
                put(m_kept.data(), m_keptCount, m_keptDropped);
                m_keptCount = 0;
                m_keptDropped = 0;
            }
        }
        const bool written = put(data, len, 0);
        m_lock.unlock();
        return written;
    }

    // Samples a write kept aside because a reader held the ring, not yet in
    // the ring.
    unsigned int keptAside() const
    {
        SpinLocker kept(m_keptLock);
        return m_keptCount;
    }

private:
    // The block goes after the ones kept before it; of more than keptLimit
    // samples only the newest stay, the others count as written and
    // overwritten.
    void keepAside(const T* data, unsigned int len)
    {
        if (len == 0)
            return;
        SpinLocker kept(m_keptLock);
        if (m_kept.size() < keptLimit)
            m_kept.resize(keptLimit); // once, on the first collision
        if (len >= keptLimit) {
            m_keptDropped += m_keptCount + (len - keptLimit);
            std::memcpy(m_kept.data(), data + (len - keptLimit), keptLimit * sizeof(T));
            m_keptCount = keptLimit;
            return;
        }
        if (m_keptCount + len > keptLimit) {
            const unsigned int drop = m_keptCount + len - keptLimit;
            std::memmove(m_kept.data(), m_kept.data() + drop, (m_keptCount - drop) * sizeof(T));
            m_keptCount -= drop;
            m_keptDropped += drop;
        }
        std::memcpy(m_kept.data() + m_keptCount, data, len * sizeof(T));
        m_keptCount += len;
    }

    // The write proper, under the ring's lock; `skipped` samples came before
    // data and were overwritten while kept aside.
    bool put(const T* data, unsigned int len, std::uint64_t skipped)
    {
        if (len == 0 && m_size == 0)
            return false;
        m_written += skipped;
        if (len > m_size) {
            data += len - m_size;
            m_written += len - m_size;
            len = m_size;
        }
        // The sample written as the k-th since the last resize or clear lies
        // at k & mask, which the chunked reads rely on: samples passed over
        // move the write position too.
        m_writePos = static_cast<unsigned int>(m_written) & m_mask;
        if (m_size == 0 || len == 0)
            return true;
        const unsigned int first = std::min(len, m_size - m_writePos);
        std::memcpy(m_data.data() + m_writePos, data, first * sizeof(T));
        if (len > first)
            std::memcpy(m_data.data(), data + first, (len - first) * sizeof(T));
        m_writePos = (m_writePos + len) & m_mask;
        m_written += len;
        const unsigned int c = std::min(m_count.load() + len, m_size);
        m_count = c;
        m_full = c == m_size;
        return true;
    }

public:

    // Copies the whole ring, oldest sample first, when n equals the capacity
    // and the ring was written full since the last readAll.
    bool readAll(T* dst, unsigned int n)
    {
        SpinLocker locker(m_lock);
        if (n != m_size || !m_full)
            return false;
        m_full = false;
        const unsigned int first = m_size - m_writePos;
        std::memcpy(dst, m_data.constData() + m_writePos, first * sizeof(T));
        if (m_writePos > 0)
            std::memcpy(dst + first, m_data.constData(), m_writePos * sizeof(T));
        return true;
    }

    // Copies the newest n samples, oldest first, holding the lock for at most
    // `chunk` samples at a time, so that a write between two chunks finds the
    // lock free and a block kept aside is short, however long the frame is.
    // False when fewer than n samples are held, or when
    // the writer overwrote part of the frame (or the ring was emptied) during
    // the copy; dst may then be partly written.
    bool readLatest(T* dst, unsigned int n, unsigned int chunk = 512)
    {
        return visitLatest(n, chunk, [dst](const T* piece, unsigned int offset, unsigned int len) {
            std::memcpy(dst + offset, piece, len * sizeof(T));
        });
    }

    // The same walk over the newest n samples, but each contiguous piece is
    // handed to take(const T* piece, unsigned int offset, unsigned int len)
    // under the lock instead of being copied (offset counts from the frame's
    // oldest sample; at most `chunk` samples per lock, in two pieces where
    // the ring wraps), so a reader can convert the samples on the way out.
    // take must be as short as a copy of its piece: a write meanwhile keeps
    // its block aside. The answer is that of readLatest; on false, take may have seen
    // part of the frame.
    template <typename Take>
    bool visitLatest(unsigned int n, unsigned int chunk, Take&& take)
    {
        if (n == 0 || chunk == 0)
            return false;
        std::uint64_t start = 0;
        std::uint64_t generation = 0;
        {
            SpinLocker locker(m_lock);
            if (n > m_count)
                return false;
            start = m_written - n;
            generation = m_generation;
        }
        for (unsigned int done = 0; done < n;) {
            const unsigned int len = std::min(chunk, n - done);
            const std::uint64_t from = start + done;
            SpinLocker locker(m_lock);
            // The writer may have moved on since the snapshot; the chunk is
            // still intact while it lies within the newest size() samples.
            if (generation != m_generation || m_written - from > m_size)
                return false;
            const unsigned int pos = static_cast<unsigned int>(from) & m_mask;
            const unsigned int first = std::min(len, m_size - pos);
            take(m_data.constData() + pos, done, first);
            if (len > first)
                take(m_data.constData(), done + first, len - first);
            done += len;
        }
        return true;
    }

    // Empties the ring (the capacity stays).
    void clear()
    {
        SpinLocker locker(m_lock);
        m_count = 0;
        m_writePos = 0;
        m_full = false;
        m_written = 0;
        ++m_generation;
    }

    unsigned int size() const
    {
        SpinLocker locker(m_lock);
        return m_size;
    }
    unsigned int count() const { return m_count; }
    bool isFull() const { return m_full; }
    unsigned int writePos() const
    {
        SpinLocker locker(m_lock);
        return m_writePos;
    }

private:
    unsigned int m_size = 0;
    unsigned int m_writePos = 0;
    unsigned int m_mask = 0;
    std::atomic<bool> m_full{false};
    std::atomic<unsigned int> m_count{0};
    QVector<T> m_data;
    mutable SpinLock m_lock;
    // Samples written since the last resize or clear, and a counter of those
    // events, so that a chunked read notices when its frame was overwritten.
    std::uint64_t m_written = 0;
    std::uint64_t m_generation = 0;
    // Blocks kept aside by writes that found the lock taken (keepAside).
    static constexpr unsigned int keptLimit = 1u << 15;
    mutable SpinLock m_keptLock;
    std::vector<T> m_kept;
    unsigned int m_keptCount = 0;
    std::uint64_t m_keptDropped = 0;
};

} // namespace Kestrova
