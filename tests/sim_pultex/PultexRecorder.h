#pragma once

// Records what a Pultex signals, in order, from whatever thread emits it
// (the panel thread), as short lines: "button 3 1", "dialButton 15 1",
// "dial 2 -1", "ptt 1", "dash 0", "dot 1", "lost". It also keeps the thread
// that emitted last.

#include "Pultex.h"

#include <QList>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

class PultexRecorder
{
public:
    explicit PultexRecorder(Pultex& panel)
    {
        auto on = [&panel, this](auto signal, auto line) {
            m_connections << QObject::connect(&panel, signal, &panel, line, Qt::DirectConnection);
        };
        on(&Pultex::button, [this](Pultex::Buttons b, bool s) { add(QStringLiteral("button %1 %2").arg(int(b)).arg(int(s))); });
        on(&Pultex::dialButton,
           [this](Pultex::DialButtons b, bool s) { add(QStringLiteral("dialButton %1 %2").arg(int(b)).arg(int(s))); });
        on(&Pultex::dial, [this](Pultex::Dials d, int v) { add(QStringLiteral("dial %1 %2").arg(int(d)).arg(v)); });
        on(&Pultex::ptt, [this](bool s) { add(QStringLiteral("ptt %1").arg(int(s))); });
        on(&Pultex::dash, [this](bool s) { add(QStringLiteral("dash %1").arg(int(s))); });
        on(&Pultex::dot, [this](bool s) { add(QStringLiteral("dot %1").arg(int(s))); });
        on(&Pultex::linkLost, [this] { add(QStringLiteral("lost")); });
    }

    ~PultexRecorder()
    {
        for (const auto& c : m_connections)
            QObject::disconnect(c);
    }
    PultexRecorder(const PultexRecorder&) = delete;
    PultexRecorder& operator=(const PultexRecorder&) = delete;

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

private:
    void add(const QString& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines << line;
        m_thread = pthread_self();
        m_added.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    QStringList m_lines;
    pthread_t m_thread{};
    QList<QMetaObject::Connection> m_connections;
};
