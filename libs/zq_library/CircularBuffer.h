#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <thread>
#include <type_traits>
#include <vector>

// A ring of samples (or bytes) between one writer thread and one reader
// thread that never blocks either of them and never overwrites: a block that
// does not fit is dropped whole, and a read of more than is stored takes
// nothing. The capacity is a power of two and positions are masked.
//
// No lock: the writer owns `writePos`, the reader owns `readPos`, and the two
// meet only through the atomic counts `count` (items the reader may take) and
// `free` (places the writer may fill). The writer publishes a block by
// raising `count` after its copy (release); the reader hands places back by
// raising `free` after its copy. So an audio callback on the reader side
// never waits for a writer thread that the scheduler has put aside, however
// long that thread is held up.
//
// clear() may come from any thread while both sides run: it keeps the reader
// out for its few steps (the reader then finds nothing, it does not wait) and
// hands every stored item back to the writer. resize() is for set-up, while
// neither side runs.
template <typename T>
class CircularBuffer
{
    static_assert(std::is_trivially_copyable<T>::value, "ring items are copied as memory");

public:
    CircularBuffer() = default;
    explicit CircularBuffer(unsigned n) { resize(n); }
    CircularBuffer(const CircularBuffer&) = delete;
    CircularBuffer& operator=(const CircularBuffer&) = delete;

    // A time-stamped account of the ring's traffic, for finding where a
    // sound path loses audio: each write (and each refused one), each read
    // (taken, run dry, waiting for the cushion or met by a clear) and each
    // clear, with the time (CLOCK_MONOTONIC, ns), the items asked for and
    // what was stored before the step. Off unless enabled.
    enum class Step : unsigned char { Write, WriteRefused, Read, ReadDry, ReadWaiting, ReadCleared, Clear };
    struct TraceEntry
    {
        long long ns;
        Step step;
        unsigned items;
        unsigned stored;
    };
    // Keeps the first `entries` steps from now on. Set-up only, while
    // neither side runs.
    void enableTrace(size_t entries)
    {
        m_trace.assign(entries, TraceEntry{0, Step::Clear, 0, 0});
        m_traceNext.store(0);
    }
    bool tracing() const { return !m_trace.empty(); }
    // The steps kept so far, in order. Once neither side runs.
    std::vector<TraceEntry> trace() const
    {
        const size_t n = m_traceNext.load() < m_trace.size() ? m_traceNext.load() : m_trace.size();
        return std::vector<TraceEntry>(m_trace.begin(), m_trace.begin() + static_cast<std::ptrdiff_t>(n));
    }
    static const char* stepName(Step step)
    {
        switch (step) {
        case Step::Write: return "write";
        case Step::WriteRefused: return "write-refused";
        case Step::Read: return "read";
        case Step::ReadDry: return "read-dry";
        case Step::ReadWaiting: return "read-waiting";
        case Step::ReadCleared: return "read-cleared";
        case Step::Clear: return "clear";
        }
        return "?";
    }

    // Capacity: n rounded up to a power of two (0 stays 0). Empties the ring
    // and puts both positions at 0. Not while a writer or reader runs.
    void resize(unsigned n)
    {
        capacity = roundUp(n);
        mask = capacity == 0 ? 0 : capacity - 1;
        buffer.assign(capacity, T{});
        readPos = 0;
        writePos = 0;
        count.store(0);
        free.store(capacity);
        underflow.store(true);
        if (m_prime > capacity)
            m_prime = capacity;
        m_priming = m_prime > 0;
    }

    // Empties the ring: every stored item is dropped and its place given back
    // to the writer. Safe beside a running writer and reader.
    void clear()
    {
        m_clearing.fetch_add(1, std::memory_order_seq_cst);
        // A read that began before the request ends within its copy.
        while (m_reading.load(std::memory_order_seq_cst))
            std::this_thread::yield();
        const unsigned n = count.load(std::memory_order_acquire);
        record(Step::Clear, n, n);
        readPos = (readPos + n) & mask;
        count.fetch_sub(n, std::memory_order_relaxed);
        free.fetch_add(n, std::memory_order_release);
        underflow.store(true);
        m_clears.fetch_add(1, std::memory_order_release);
        m_clearing.fetch_sub(1, std::memory_order_seq_cst);
    }

    // Writer side. Stores all n items, or none when n < 1 or fewer than n
    // places are free.
    bool write(const T* data, int n)
    {
        if (n < 1 || data == nullptr)
            return false;
        const unsigned un = static_cast<unsigned>(n);
        if (free.load(std::memory_order_acquire) < un) {
            record(Step::WriteRefused, un, count.load(std::memory_order_relaxed));
            return false;
        }
        record(Step::Write, un, count.load(std::memory_order_relaxed));
        copyIn(data, un);
        writePos = (writePos + un) & mask;
        free.fetch_sub(un, std::memory_order_relaxed);
        count.fetch_add(un, std::memory_order_release);
        return true;
    }

    bool write(const std::vector<T>& block) { return write(block.data(), static_cast<int>(block.size())); }

    // Reader side, set before the reader runs: once the ring has run dry (or
    // was emptied), reads take nothing until `items` are stored again, so a
    // writer that is late now and then meets a cushion instead of a reader
    // waiting at the bottom. 0 (the default): a read takes what is there.
    void setPrime(unsigned items)
    {
        m_prime = items < capacity ? items : capacity;
        m_priming = m_prime > 0;
    }
    unsigned prime() const { return m_prime; }

    // Reader side. Takes exactly n items; false, taking nothing, when n < 1,
    // fewer are stored, a clear() is under way or the ring fills up again
    // after running dry (see setPrime). A read that finds the ring run dry
    // is counted in `underruns` (those that then wait for the cushion are
    // not).
    bool read(T* out, int n)
    {
        if (n < 1 || out == nullptr) {
            underflow = true;
            return false;
        }
        m_reading.store(true, std::memory_order_seq_cst);
        const unsigned un = static_cast<unsigned>(n);
        const bool clearing = m_clearing.load(std::memory_order_seq_cst) != 0;
        const unsigned clears = m_clears.load(std::memory_order_acquire);
        if (clears != m_clearSeen) {
            // Emptied since the last read: the cushion builds up anew.
            m_clearSeen = clears;
            m_priming = m_prime > 0;
        }
        const unsigned stored = count.load(std::memory_order_acquire);
        if (m_priming && stored >= m_prime && stored >= un)
            m_priming = false;
        if (clearing || m_priming || stored < un) {
            m_reading.store(false, std::memory_order_release);
            if (!clearing && !m_priming) {
                // Run dry.
                underruns.fetch_add(1, std::memory_order_relaxed);
                m_priming = m_prime > 0;
                record(Step::ReadDry, un, stored);
            } else {
                record(clearing ? Step::ReadCleared : Step::ReadWaiting, un, stored);
            }
            underflow = true;
            return false;
        }
        record(Step::Read, un, stored);
        copyOut(out, un);
        readPos = (readPos + un) & mask;
        count.fetch_sub(un, std::memory_order_relaxed);
        free.fetch_add(un, std::memory_order_release);
        m_reading.store(false, std::memory_order_release);
        underflow = false;
        return true;
    }

    // Reader side. exact: takes out.size() items (false when fewer are
    // stored). Otherwise takes everything stored, resizing out to it; false,
    // with out empty, when nothing is stored.
    bool read(std::vector<T>& out, bool exact)
    {
        if (exact)
            return read(out.data(), static_cast<int>(out.size()));
        const unsigned stored = count.load(std::memory_order_acquire);
        out.resize(stored);
        if (stored == 0) {
            underflow = true;
            return false;
        }
        return read(out.data(), static_cast<int>(stored));
    }

    unsigned stored() const { return count.load(std::memory_order_acquire); }
    unsigned space() const { return free.load(std::memory_order_acquire); }

    unsigned capacity = 0;
    unsigned mask = 0;
    // The reader's position (moved by read and clear only).
    unsigned readPos = 0;
    // The writer's position (moved by write only).
    unsigned writePos = 0;
    std::atomic<unsigned> count{0};
    std::atomic<unsigned> free{0};
    // Set when the ring was emptied or a read found too few items; cleared by
    // the next successful read.
    std::atomic<bool> underflow{false};
    // Reads that found too few items (or met a clear) since construction.
    std::atomic<unsigned long> underruns{0};
    std::vector<T> buffer;

private:
    void record(Step step, unsigned items, unsigned stored)
    {
        if (m_trace.empty())
            return;
        const size_t at = m_traceNext.fetch_add(1, std::memory_order_relaxed);
        if (at >= m_trace.size())
            return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        m_trace[at] = TraceEntry{static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, step, items, stored};
    }

    static unsigned roundUp(unsigned n)
    {
        if (n == 0)
            return 0;
        unsigned c = 1;
        while (c < n)
            c <<= 1;
        return c;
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

    std::atomic<bool> m_reading{false};
    std::atomic<int> m_clearing{0};
    // Clears so far, and as the reader last saw them: a clear makes a
    // priming reader wait for its cushion again.
    std::atomic<unsigned> m_clears{0};
    unsigned m_clearSeen = 0;
    // Reader side only.
    unsigned m_prime = 0;
    bool m_priming = false;
    // Sized before either side runs; each step takes the next entry.
    std::vector<TraceEntry> m_trace;
    std::atomic<size_t> m_traceNext{0};
};
