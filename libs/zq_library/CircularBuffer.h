#pragma once

#include "SpinLock.h"

#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>

// A ring of samples (or bytes) between one writer thread and one reader
// thread that never blocks and never overwrites: a block that does not fit is
// dropped whole, and a read of more than is stored takes nothing. The
// capacity is a power of two and positions are masked. `count` and `free` are
// atomic so either side may test for data or room without the lock; copies
// and position updates run under the ring's spin lock.
//
// The fields are public because the CW-skimmer link and the stream shell
// empty and read the ring under its lock themselves.
template <typename T>
class CircularBuffer
{
    static_assert(std::is_trivially_copyable<T>::value, "ring items are copied as memory");

public:
    CircularBuffer() = default;
    explicit CircularBuffer(unsigned n) { resize(n); }
    CircularBuffer(const CircularBuffer&) = delete;
    CircularBuffer& operator=(const CircularBuffer&) = delete;

    // Capacity: n rounded up to a power of two (0 stays 0). Empties the ring.
    void resize(unsigned n)
    {
        SpinLocker locker(lock);
        capacity = roundUp(n);
        mask = capacity == 0 ? 0 : capacity - 1;
        buffer.assign(capacity, T{});
        resetLocked();
    }

    // Empties the ring: no samples stored, both positions 0.
    void clear()
    {
        SpinLocker locker(lock);
        resetLocked();
    }

    // Stores all n items, or none when n < 1 or fewer than n places are free.
    bool write(const T* data, int n)
    {
        if (n < 1 || data == nullptr || free.load() < static_cast<unsigned>(n))
            return false;
        SpinLocker locker(lock);
        const unsigned un = static_cast<unsigned>(n);
        copyIn(data, un);
        writePos = (writePos + un) & mask;
        count += un;
        free -= un;
        return true;
    }

    bool write(const std::vector<T>& block) { return write(block.data(), static_cast<int>(block.size())); }

    // Takes exactly n items; false, taking nothing, when n < 1 or fewer are stored.
    bool read(T* out, int n)
    {
        if (n < 1 || out == nullptr || count.load() < static_cast<unsigned>(n)) {
            underflow = true;
            return false;
        }
        SpinLocker locker(lock);
        const unsigned un = static_cast<unsigned>(n);
        copyOut(out, un);
        readPos = (readPos + un) & mask;
        count -= un;
        free += un;
        underflow = false;
        return true;
    }

    // exact: takes out.size() items (false when fewer are stored). Otherwise
    // takes everything stored, resizing out to it; false, with out empty,
    // when nothing is stored.
    bool read(std::vector<T>& out, bool exact)
    {
        if (exact)
            return read(out.data(), static_cast<int>(out.size()));
        const unsigned stored = count.load();
        out.resize(stored);
        if (stored == 0) {
            underflow = true;
            return false;
        }
        return read(out.data(), static_cast<int>(stored));
    }

    unsigned stored() const { return count.load(); }
    unsigned space() const { return free.load(); }

    unsigned capacity = 0;
    unsigned mask = 0;
    unsigned readPos = 0;
    unsigned writePos = 0;
    std::atomic<unsigned> count{0};
    std::atomic<unsigned> free{0};
    // Set when the ring was emptied or a read found too few items; cleared by
    // the next successful read.
    std::atomic<bool> underflow{false};
    std::vector<T> buffer;
    SpinLock lock;

private:
    static unsigned roundUp(unsigned n)
    {
        if (n == 0)
            return 0;
        unsigned c = 1;
        while (c < n)
            c <<= 1;
        return c;
    }

    void resetLocked()
    {
        readPos = 0;
        writePos = 0;
        count = 0;
        free = capacity;
        underflow = true;
    }

    // A copy that crosses the end of the storage is split in two.
    void copyIn(const T* data, unsigned n)
    {
        const unsigned first = n < capacity - writePos ? n : capacity - writePos;
        std::memcpy(buffer.data() + writePos, data, first * sizeof(T));
        if (n > first)
            std::memcpy(buffer.data(), data + first, (n - first) * sizeof(T));
    }

    void copyOut(T* out, unsigned n) const
    {
        const unsigned first = n < capacity - readPos ? n : capacity - readPos;
        std::memcpy(out, buffer.data() + readPos, first * sizeof(T));
        if (n > first)
            std::memcpy(out + first, buffer.data(), (n - first) * sizeof(T));
    }
};
