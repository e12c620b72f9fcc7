/*
 * Turns each panel signal it connects to into one line of text for the inherited add, and keeps
 * the handles in m_connections.
 */
#pragma once

// Records what a Pultex2 signals, in order, from whatever thread emits it
// (the link thread), as short lines: "button 3 1", "knob 2 -1", "ptt 1",
// "dashdot 0 1", "lost".

#include "Pultex2.h"
#include "SignalLines.h"

class PanelRecorder : public SignalLines
{
public:
    explicit PanelRecorder(Pultex2& panel)
    {
        // A direct connection runs the lambda inside the emit, on the emitting thread, which
        // preserves the order; a queued one would depend on an event loop. The lambda captures
        // this, so the recorder must not be destroyed while connected signals can still arrive.
        m_connections << QObject::connect(&panel, &Pultex2::buttonChanged, &panel,
                         [this](Pultex2::Buttons b, bool on) { add(QStringLiteral("button %1 %2").arg(int(b)).arg(int(on))); },
                         Qt::DirectConnection);
        m_connections << QObject::connect(&panel, &Pultex2::knobChanged, &panel,
                         [this](Pultex2::Knobs k, int steps) { add(QStringLiteral("knob %1 %2").arg(int(k)).arg(steps)); },
                         Qt::DirectConnection);
        m_connections << QObject::connect(&panel, &Pultex2::pttChanged, &panel,
                         [this](bool on) { add(QStringLiteral("ptt %1").arg(int(on))); }, Qt::DirectConnection);
        // The casts print flags as digits: dash true with dot false gives "dashdot 1 0".
        m_connections << QObject::connect(&panel, &Pultex2::dashDotChanged, &panel,
                         [this](bool dash, bool dot) { add(QStringLiteral("dashdot %1 %2").arg(int(dash)).arg(int(dot))); },
                         Qt::DirectConnection);
        m_connections << QObject::connect(&panel, &Pultex2::linkLost, &panel, [this] { add(QStringLiteral("lost")); },
                         Qt::DirectConnection);
    }
};
