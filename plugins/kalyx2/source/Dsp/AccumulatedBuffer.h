#pragma once

#include <mutex>
#include <vector>

// A power-of-two ring of the newest samples for a spectrum; writes wrap and
// overwrite the oldest. Every operation takes the ring's mutex.
template <typename T>
class AccumulatedBuffer
{
public:
    // n: wanted length, raised to at least 64 and rounded up to a power of two.
    explicit AccumulatedBuffer(int n) { resize(n); }

    // Keeps nothing of the old contents' order; new elements are zero.
    // Does nothing when n equals the present length.
    void resize(int n)
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (n == size)
            return;
        int p = 64;
        while (p < n)
            p <<= 1;
        size = p;
        mask = p - 1;
        writePos = 0;
        data.resize(static_cast<std::size_t>(p), T{});
    }

    // Stores len samples at the write position, advancing it.
    void write(const T* samples, int len)
    {
        if (samples == nullptr || len <= 0)
            return;
        std::lock_guard<std::mutex> guard(mutex);
        for (int i = 0; i < len; ++i) {
            data[static_cast<std::size_t>(writePos)] = samples[i];
            writePos = (writePos + 1) & mask;
        }
    }

    // Copies n samples starting at the write position (with a ring as long
    // as n: the whole ring, oldest first).
    void read(T* dst, int n)
    {
        std::lock_guard<std::mutex> guard(mutex);
        readPos = writePos;
        for (int i = 0; i < n; ++i) {
            dst[i] = data[static_cast<std::size_t>(readPos & mask)];
            ++readPos;
        }
        readPos &= mask;
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex);
        writePos = 0;
    }

    int length() const { return size; }

    std::mutex mutex;
    std::vector<T> data;
    int size = 0;
    int mask = 0;
    int writePos = 0;
    int readPos = 0;
};
