#pragma once

// What the tests of the real program on a JACK dummy server share: the
// simulated radio with its tone, the program's JACK output ports and the
// clock the recordings are placed on.

#include "ProgramWatch.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <ctime>

// Starts the simulated radio streaming a tone toneOffsetHz from the tuned
// frequency and waits for its READY line.
inline bool startRadioWithTone(QProcess& sim, ProgramWatch& watch, int toneOffsetHz)
{
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(SIM_RADIO_PROGRAM),
              {"--stream", "--tone-offset", QString::number(toneOffsetHz), "--address", "0.0.0.0", "--link",
               "tsth,192.168.16.1/24,tstr,192.168.16.200/24"});
    watch.watch(sim, QStringLiteral("the radio"), true);
    return watch.waitForOutput(sim, "READY", helperReadyMs);
}

// The output ports of every JACK client but the server's own.
inline QStringList programPorts()
{
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), QStringList());
    if (!lsp.waitForFinished(10000))
        return {};
    QStringList ports;
    for (const QString& line : QString::fromLocal8Bit(lsp.readAllStandardOutput()).split('\n')) {
        const QString port = line.trimmed();
        if (!port.isEmpty() && !port.startsWith(QLatin1String("system:")) && port.contains(QLatin1String("out")))
            ports << port;
    }
    return ports;
}

inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
