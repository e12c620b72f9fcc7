#ifndef WAKEWORD_H
#define WAKEWORD_H

#include "Futex.h"

#include <atomic>
#include <cstdint>

// A worker thread's sleep that its producer ends without a lock and, while
// the worker works, without a system call: the producer bumps the word and
// wakes the futex only when it finds the worker asleep or about to be. The
// worker flags itself before its last look and reads the word before that,
// so a wake-up either is seen by that look, or finds the flag, or changes
// the word the futex waits on: none is lost.
class WakeWord
{
public:
    explicit WakeWord(int waiters = 1) : m_waiters(waiters) {}

    // From the producer, once what the worker looks at is in place.
    void wake()
    {
        m_word.fetch_add(1);
        if (m_sleeping.load())
            tp::futex::wake(m_word, m_waiters);
    }
    // The same without the test of the flag (closing, clearing).
    void wakeAlways()
    {
        m_word.fetch_add(1);
        tp::futex::wake(m_word, m_waiters);
    }

    // From the worker, holding `lock`: true at once when `ready()` holds;
    // otherwise sleeps without the lock until woken or `timeoutNs` ran out
    // (tp::futex::noTimeLimit: until woken) and returns what `ready()` says then.
    template <class Ready, class Lock>
    bool sleepUnless(const Ready& ready, Lock& lock, long timeoutNs)
    {
        if (ready())
            return true;
        const std::uint32_t word = m_word.load();
        m_sleeping.store(true);
        if (!ready()) {
            lock.unlock();
            tp::futex::wait(m_word, word, timeoutNs);
            lock.lock();
        }
        m_sleeping.store(false);
        return ready();
    }

private:
    const int m_waiters;
    std::atomic<std::uint32_t> m_word{0};
    std::atomic<bool> m_sleeping{false}; // the worker is about to sleep or sleeps
};

#endif // WAKEWORD_H
