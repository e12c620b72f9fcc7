#pragma once

// The simulated radio (sim_radio) as the tests that start the real program
// run it: streaming on its own link at the radio's default address, and
// read back from what it prints.

#include "ProgramWatch.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace SimRadioRun {

// Starts the radio streaming on the private link (the host end
// 192.168.16.1, the radio at 192.168.16.200); true once it said READY.
inline bool start(QProcess& sim, ProgramWatch& watch)
{
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(SIM_RADIO_PROGRAM),
              {"--stream", "--address", "0.0.0.0", "--link", "tsth,192.168.16.1/24,tstr,192.168.16.200/24"});
    watch.watch(sim, QStringLiteral("the radio"), true);
    return watch.waitForOutput(sim, "READY", helperReadyMs);
}

// The payloads (as hex) of the radio's application command `command`, in
// the order the radio logged them.
inline QList<QByteArray> payloads(const QByteArray& log, int command)
{
    QList<QByteArray> found;
    static const QRegularExpression re(
        QStringLiteral("^REQ .* target=1 cmd=0x([0-9a-fA-F]+) .* payload=([0-9a-fA-F]*)"));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (m.hasMatch() && m.captured(1).toInt(nullptr, 16) == command)
            found << m.captured(2).toLatin1();
    }
    return found;
}

// The radio's last "STREAM ..." line (its answer to "stats"): the receive
// packets it sent and those answered, its transmit requests, and the replies
// that carried audio (rxFull) or IQ (txFull), those whose IQ was not all
// zero (txLoud), and whether the radio is keyed (transmit); `lines` counts
// the lines.
struct StreamStats
{
    quint64 rxSent = 0;
    quint64 rxAnswered = 0;
    quint64 txSent = 0;
    quint64 rxFull = 0;
    quint64 txFull = 0;
    quint64 txLoud = 0;
    bool transmit = false;
    int lines = 0;
};

inline StreamStats lastStats(const QByteArray& out)
{
    static const QRegularExpression re(QStringLiteral(
        "STREAM rxSent=(\\d+) rxAnswered=(\\d+) txSent=(\\d+) .* rxFull=(\\d+) txFull=(\\d+)"
        "(?: txLoud=(\\d+) transmit=([01]))?"));
    StreamStats s;
    for (const QByteArray& line : out.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (!m.hasMatch())
            continue;
        s.rxSent = m.captured(1).toULongLong();
        s.rxAnswered = m.captured(2).toULongLong();
        s.txSent = m.captured(3).toULongLong();
        s.rxFull = m.captured(4).toULongLong();
        s.txFull = m.captured(5).toULongLong();
        s.txLoud = m.captured(6).toULongLong();
        s.transmit = m.captured(7) == QLatin1String("1");
        ++s.lines;
    }
    return s;
}

} // namespace SimRadioRun
