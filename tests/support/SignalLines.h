#pragma once

// What a recorder of a panel link's signals keeps: short lines in the order
// the signals came, from whatever thread emitted them, with a wait for a
// line and the thread that added the last. The recorder connects its
// panel's signals (directly) to lambdas that call add(), and lets them go
// when it is destroyed.

#include <QList>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

class SignalLines
{
public:
    SignalLines() = default;
    ~SignalLines()
    {
        for (const auto& c : m_connections)
            QObject::disconnect(c);
    }
    SignalLines(const SignalLines&) = delete;
    SignalLines& operator=(const SignalLines&) = delete;

    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The lines so far, and forget them.
    QStringList take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList l;
        l.swap(m_lines);
        return l;
    }
    bool waitFor(const QString& line, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_added.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_lines.contains(line); });
    }
    // The thread of the last signal (valid while that thread runs).
    pthread_t lastThread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thread;
    }

protected:
    void add(const QString& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines << line;
        m_thread = pthread_self();
        m_added.notify_all();
    }

    QList<QMetaObject::Connection> m_connections;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    QStringList m_lines;
    pthread_t m_thread{};
};
