#pragma once

// Records what a Pultex signals, in order, from whatever thread emits it
// (the panel thread), as short lines: "button 3 1", "dialButton 15 1",
// "dial 2 -1", "ptt 1", "dash 0", "dot 1", "lost". It also keeps the thread
// that emitted last.

#include "Pultex.h"
#include "SignalLines.h"

class PultexRecorder : public SignalLines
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
};
