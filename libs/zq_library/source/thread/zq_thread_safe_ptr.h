#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace zq {
namespace memory {

// A shared object paired with a shared mutex. Every copy refers to the same
// object and the same mutex. `->` locks the mutex for the duration of one
// call (a temporary guard lives until the end of the full expression); for
// several calls in a row, lock the pointer itself with std::lock_guard or
// std::unique_lock (it is Lockable) and use get() inside. A recursive mutex
// lets the same thread nest such locks.
template <typename T, typename Mutex = std::recursive_mutex>
class safe_ptr
{
public:
    // Access through `->`: holds the lock while the call runs.
    class locked_ptr
    {
    public:
        locked_ptr(T* ptr, Mutex& mutex) : m_lock(mutex), m_ptr(ptr) {}
        T* operator->() const { return m_ptr; }
        T& operator*() const { return *m_ptr; }

    private:
        std::unique_lock<Mutex> m_lock;
        T* m_ptr;
    };

    safe_ptr() = default;
    safe_ptr(std::shared_ptr<T> object, std::shared_ptr<Mutex> mutex)
        : m_ptr(std::move(object)), m_mutex(std::move(mutex))
    {
    }

    locked_ptr operator->() const { return locked_ptr(get_for_write(), *m_mutex); }
    locked_ptr locked() const { return locked_ptr(get_for_write(), *m_mutex); }

    // Lockable, for std::lock_guard<safe_ptr> and std::unique_lock<safe_ptr>.
    void lock() const { mutex().lock(); }
    void unlock() const { mutex().unlock(); }
    bool try_lock() const { return mutex().try_lock(); }

    // The object without locking; the caller holds the lock.
    T* get() const { return get_for_write(); }
    std::shared_ptr<T> shared() const { return m_ptr; }
    Mutex& mutex() const
    {
        if (!m_mutex)
            fail("m_mutex", "mutex");
        return *m_mutex;
    }

    explicit operator bool() const { return static_cast<bool>(m_ptr); }
    bool operator==(const safe_ptr& other) const { return m_ptr == other.m_ptr; }
    bool operator!=(const safe_ptr& other) const { return m_ptr != other.m_ptr; }
    void reset()
    {
        m_ptr.reset();
        m_mutex.reset();
    }

private:
    T* get_for_write() const
    {
        // Using an empty pointer is a programming error, in every build type.
        if (!m_ptr)
            fail("m_ptr", "get_for_write");
        return m_ptr.get();
    }

    [[noreturn]] static void fail(const char* what, const char* where)
    {
        std::fprintf(stderr, "Assertion failed: %s, function %s, file libs/zq_library/source/thread/zq_thread_safe_ptr\n",
                     what, where);
        std::abort();
    }

    std::shared_ptr<T> m_ptr;
    std::shared_ptr<Mutex> m_mutex;
};

// A new T built from `args`, paired with a new mutex.
template <typename T, typename Mutex = std::recursive_mutex, typename... Args>
safe_ptr<T, Mutex> make_safe_ptr(Args&&... args)
{
    return safe_ptr<T, Mutex>(std::make_shared<T>(std::forward<Args>(args)...), std::make_shared<Mutex>());
}

} // namespace memory
} // namespace zq
