#pragma once

#include <pthread.h>

#include <system_error>

// A recursive mutex with priority inheritance: while a thread of a higher
// priority (a real-time one) waits for it, the thread that holds it runs at
// the waiter's priority, so a holder of ordinary priority on a busy machine
// cannot keep the waiter off the processor for a whole time slice. Without
// real-time threads it behaves as std::recursive_mutex. Lockable, for
// std::lock_guard and std::unique_lock.
class PiRecursiveMutex
{
public:
    PiRecursiveMutex()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        // Where the system has no priority inheritance the mutex is a plain
        // recursive one.
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
        int rc = pthread_mutex_init(&m_mutex, &attr);
        if (rc != 0) {
            pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_NONE);
            rc = pthread_mutex_init(&m_mutex, &attr);
        }
        pthread_mutexattr_destroy(&attr);
        if (rc != 0)
            throw std::system_error(rc, std::generic_category(), "pthread_mutex_init");
    }
    ~PiRecursiveMutex() { pthread_mutex_destroy(&m_mutex); }
    PiRecursiveMutex(const PiRecursiveMutex&) = delete;
    PiRecursiveMutex& operator=(const PiRecursiveMutex&) = delete;

    void lock()
    {
        const int rc = pthread_mutex_lock(&m_mutex);
        if (rc != 0)
            throw std::system_error(rc, std::generic_category(), "pthread_mutex_lock");
    }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};
