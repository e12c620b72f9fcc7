#pragma once

#include "SpinLock.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace Kestrova {

// A fixed-capacity ring (capacity a power of two, positions masked) guarded
// by a spin lock for one writer and one reader. A write that does not fit
// and a read of more than is stored both fail and change nothing; an empty
// block fails too. Every field is touched only under `lock`; they are public
// because the audio routes and the stream clients also move blocks through
// them directly, under the same lock.
template <typename T>
class RingBuffer
{
    static_assert(std::is_trivially_copyable<T>::value, "ring items are copied as memory");

public:
    RingBuffer() = default;
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // When n differs from the capacity: capacity = the smallest power of two
    // not below n (0 stays 0), the ring emptied. Positions go back to 0 as
    // well, so a shrinking ring never keeps a position beyond its end.
    void resize(unsigned n)
    {
        SpinLocker locker(lock);
        if (n == capacity)
            return;
        unsigned c = 0;
        if (n > 0) {
            c = 1;
            while (c < n)
                c <<= 1;
        }
        buffer.assign(c, T{});
        capacity = c;
        mask = c == 0 ? 0 : c - 1;
        resetLocked();
    }

    // Empties the ring.
    void clear()
    {
        SpinLocker locker(lock);
        resetLocked();
    }

    bool write(const T* data, unsigned n)
    {
        if (data == nullptr || n == 0)
            return false;
        SpinLocker locker(lock);
        if (n > free)
            return false;
        const unsigned first = n < capacity - writePos ? n : capacity - writePos;
        std::memcpy(buffer.data() + writePos, data, first * sizeof(T));
        if (n > first)
            std::memcpy(buffer.data(), data + first, (n - first) * sizeof(T));
        writePos = (writePos + n) & mask;
        count += n;
        free -= n;
        return true;
    }

    bool write(const std::vector<T>& block) { return write(block.data(), static_cast<unsigned>(block.size())); }

    bool read(T* out, unsigned n)
    {
        if (out == nullptr || n == 0)
            return false;
        SpinLocker locker(lock);
        if (n > count)
            return false;
        const unsigned first = n < capacity - readPos ? n : capacity - readPos;
        std::memcpy(out, buffer.data() + readPos, first * sizeof(T));
        if (n > first)
            std::memcpy(out + first, buffer.data(), (n - first) * sizeof(T));
        readPos = (readPos + n) & mask;
        count -= n;
        free += n;
        return true;
    }

    // Takes exactly out.size() items.
    bool read(std::vector<T>& out) { return read(out.data(), static_cast<unsigned>(out.size())); }

    unsigned stored()
    {
        SpinLocker locker(lock);
        return count;
    }

    unsigned capacity = 0;
    unsigned readPos = 0;
    unsigned writePos = 0;
    unsigned mask = 0;
    unsigned count = 0;
    unsigned free = 0;
    std::vector<T> buffer;
    SpinLock lock;

private:
    void resetLocked()
    {
        readPos = 0;
        writePos = 0;
        count = 0;
        free = capacity;
    }
};

} // namespace Kestrova
