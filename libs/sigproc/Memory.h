#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace sigproc {

// Every array handed to the vector and FFT routines should start on this
// boundary, so that the compiler's and FFTW's vector code runs at full width.
constexpr std::size_t alignment = 64;

// An aligned, zero-filled block of at least `bytes` bytes (a zero size still
// returns a valid, freeable pointer); null only when memory runs out.
void* allocateBytes(std::size_t bytes);
void release(void* p) noexcept;

// Room for `count` values of T; null when their size in bytes does not fit
// a size_t (never a block of the wrapped-around size) or memory runs out.
template <typename T>
T* allocate(std::size_t count)
{
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
        return nullptr;
    return static_cast<T*>(allocateBytes(count * sizeof(T)));
}

// An owned aligned array of trivially copyable values, zero at creation.
template <typename T>
class Buffer
{
public:
    Buffer() = default;
    explicit Buffer(std::size_t count) : m_data(allocate<T>(count)), m_size(m_data ? count : 0) {}
    ~Buffer() { release(m_data); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept { swap(other); }
    Buffer& operator=(Buffer&& other) noexcept
    {
        swap(other);
        return *this;
    }

    // Replaces the contents by `count` zero values.
    void reset(std::size_t count)
    {
        Buffer fresh(count);
        swap(fresh);
    }

    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    std::size_t size() const noexcept { return m_size; }
    T& operator[](std::size_t i) noexcept { return m_data[i]; }
    const T& operator[](std::size_t i) const noexcept { return m_data[i]; }

private:
    void swap(Buffer& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
};

// An allocator of such blocks, for standard containers of values that go
// through the vector routines.
template <typename T>
struct AlignedAllocator
{
    using value_type = T;

    AlignedAllocator() noexcept = default;
    template <typename U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        T* p = sigproc::allocate<T>(count);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
    void deallocate(T* p, std::size_t) noexcept { release(p); }

    template <typename U>
    bool operator==(const AlignedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const AlignedAllocator<U>&) const noexcept
    {
        return false;
    }
};

// A std::vector whose values start on the alignment boundary.
template <typename T>
using AlignedVector = std::vector<T, AlignedAllocator<T>>;

} // namespace sigproc
