#pragma once

// Records what a Pultex2 signals, in order, from whatever thread emits it
// (the link thread), as short lines: "button 3 1", "knob 2 -1", "ptt 1",
// "dashdot 0 1", "lost".

#include "Pultex2.h"

#include <QList>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>

class PanelRecorder
{
public:
    explicit PanelRecorder(Pultex2& panel)
    {
        m_connections << QObject::connect(&panel, &Pultex2::buttonChanged, &panel,
                         [this](Pultex2::Buttons b, bool on) { add(QStringLiteral("button %1 %2").arg(int(b)).arg(int(on))); },
                         Qt::DirectConnection);
        m_connections << QObject::connect(&panel, &Pultex2::knobChanged, &panel,
                         [this](Pultex2::Knobs k, int steps) { add(QStringLiteral("knob %1 %2").arg(int(k)).arg(steps)); },
                         Qt::DirectConnection);
        m_connections << QObject::connect(&panel, &Pultex2::pttChanged, &panel,
                         [this](bool on) { add(QStringLiteral("ptt %1").arg(int(on))); }, Qt::DirectConnection);
        m_connections << QObject::connect(&panel, &Pultex2::dashDotChanged, &panel,
                         [this](bool dash, bool dot) { add(QStringLiteral("dashdot %1 %2").arg(int(dash)).arg(int(dot))); },
                         Qt::DirectConnection);
        m_connections << QObject::connect(&panel, &Pultex2::linkLost, &panel, [this] { add(QStringLiteral("lost")); },
                         Qt::DirectConnection);
    }

    ~PanelRecorder()
    {
        for (const auto& c : m_connections)
            QObject::disconnect(c);
    }
    PanelRecorder(const PanelRecorder&) = delete;
    PanelRecorder& operator=(const PanelRecorder&) = delete;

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

private:
    void add(const QString& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines << line;
        m_added.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_added;
    QStringList m_lines;
    QList<QMetaObject::Connection> m_connections;
};
