#pragma once

// The panel's ring containers. A write stores the whole span or nothing, a
// read fills the whole span or takes nothing; positions advance modulo the
// capacity. ring_buffer keeps its storage in a vector sized once when it is
// made; ring_array keeps it in place. Both take a lock policy: the panel's
// spin lock where two threads meet, zq::thread::fake where one thread owns
// the ring.

#include "zq_spinlock.h"

#include <gsl/span>

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

namespace zq {
namespace thread {

// A lock that does not lock, for a ring that one thread owns.
struct fake
{
    void lock() noexcept {}
    bool try_lock() noexcept { return true; }
    void unlock() noexcept {}
};

} // namespace thread

namespace containers {

namespace detail {

// The bookkeeping shared by both rings over `capacity` elements at `data`.
struct ring_state
{
    std::size_t read = 0;  // next element to read
    std::size_t write = 0; // next place to write
    std::size_t stored = 0;
    std::size_t free = 0;

    template <typename T>
    bool put(T* data, std::size_t capacity, gsl::span<const T> in)
    {
        const std::size_t n = std::size_t(in.size());
        if (n == 0 || n > free)
            return false;
        const std::size_t first = std::min(n, capacity - write);
        std::copy_n(in.data(), first, data + write);
        std::copy_n(in.data() + first, n - first, data);
        write = (write + n) % capacity;
        stored += n;
        free -= n;
        return true;
    }

    template <typename T>
    bool take(const T* data, std::size_t capacity, gsl::span<T> out)
    {
        const std::size_t n = std::size_t(out.size());
        if (n == 0 || n > stored)
            return false;
        const std::size_t first = std::min(n, capacity - read);
        std::copy_n(data + read, first, out.data());
        std::copy_n(data, n - first, out.data() + first);
        read = (read + n) % capacity;
        stored -= n;
        free += n;
        return true;
    }

    void clear(std::size_t capacity)
    {
        read = 0;
        write = 0;
        stored = 0;
        free = capacity;
    }
};

} // namespace detail

// A ring over a vector of `capacity` elements, allocated (and value
// initialised) once when it is made.
template <typename T, typename Lock = zq::thread::spinlock>
class ring_buffer
{
public:
    explicit ring_buffer(std::size_t capacity) : m_data(capacity) { m_state.clear(capacity); }
    ring_buffer(const ring_buffer&) = delete;
    ring_buffer& operator=(const ring_buffer&) = delete;

    // All of `in` or nothing: false for an empty span or one larger than
    // the free count.
    bool write(gsl::span<const T> in)
    {
        std::lock_guard<Lock> lock(m_lock);
        return m_state.put(m_data.data(), m_data.size(), in);
    }
    // All of `out` or nothing: false for an empty span or one larger than
    // the stored count.
    bool read(gsl::span<T> out)
    {
        std::lock_guard<Lock> lock(m_lock);
        return m_state.take(m_data.data(), m_data.size(), out);
    }
    // Nothing stored, every place free, both positions 0.
    void clear()
    {
        std::lock_guard<Lock> lock(m_lock);
        m_state.clear(m_data.size());
    }

    std::size_t capacity() const { return m_data.size(); }
    std::size_t stored()
    {
        std::lock_guard<Lock> lock(m_lock);
        return m_state.stored;
    }
    std::size_t available()
    {
        std::lock_guard<Lock> lock(m_lock);
        return m_state.free;
    }

private:
    std::vector<T> m_data;
    detail::ring_state m_state;
    Lock m_lock;
};

// The same ring over an in-place array of N elements.
template <typename T, std::size_t N, typename Lock = zq::thread::fake>
class ring_array
{
    static_assert(N > 0, "a ring holds something");

public:
    ring_array() { m_state.clear(N); }
    ring_array(const ring_array&) = delete;
    ring_array& operator=(const ring_array&) = delete;

    bool write(gsl::span<const T> in)
    {
        std::lock_guard<Lock> lock(m_lock);
        return m_state.put(m_data.data(), N, in);
    }
    bool read(gsl::span<T> out)
    {
        std::lock_guard<Lock> lock(m_lock);
        return m_state.take(m_data.data(), N, out);
    }
    void clear()
    {
        std::lock_guard<Lock> lock(m_lock);
        m_state.clear(N);
    }

    static constexpr std::size_t capacity() { return N; }
    std::size_t stored()
    {
        std::lock_guard<Lock> lock(m_lock);
        return m_state.stored;
    }
    std::size_t available()
    {
        std::lock_guard<Lock> lock(m_lock);
        return m_state.free;
    }

private:
    std::array<T, N> m_data{};
    detail::ring_state m_state;
    Lock m_lock;
};

} // namespace containers
} // namespace zq
