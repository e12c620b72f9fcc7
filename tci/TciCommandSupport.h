#pragma once

#include "TciTrxState.h"

#include <QList>
#include <QMetaObject>
#include <QStringList>

// Helpers the TCI commands share: the query walk over transceivers and
// channels, and the bound every set passes before it makes a cell.
namespace Kestrova {
namespace TciSupport {

// Transceiver and channel tables of the commands hold ten entries each.
constexpr int TableSize = 10;

// Calls send(trx) for one transceiver (trx below the count) or, for trx
// below 0, for each one (the count read again after each).
template <typename Send>
void forTrx(TciTrxState& state, int trx, Send send)
{
    if (trx < 0) {
        for (unsigned int t = 0; t < state.trxCount(); ++t)
            send(static_cast<int>(t));
    } else if (static_cast<unsigned int>(trx) < state.trxCount()) {
        send(trx);
    }
}

// The same for a channel within a transceiver.
template <typename Send>
void forChannel(TciTrxState& state, int channel, Send send)
{
    if (channel < 0) {
        for (unsigned int c = 0; c < state.channelsCount(); ++c)
            send(static_cast<int>(c));
    } else if (static_cast<unsigned int>(channel) < state.channelsCount()) {
        send(channel);
    }
}

// Whether a set may reach a cell: the transceiver lies below the count (and
// the ten-entry tables), the channel below the channel count (and, where
// maxChannels is given, below it).
inline bool trxInRange(TciTrxState& state, qint64 trx)
{
    return trx >= 0 && trx < TableSize && trx < static_cast<qint64>(state.trxCount());
}

inline bool channelInRange(TciTrxState& state, qint64 channel, qint64 maxChannels = -1)
{
    return channel >= 0 && channel < static_cast<qint64>(state.channelsCount())
           && (maxChannels < 0 || channel < maxChannels);
}

// A request "trx[,channel][,value]" of a per-transceiver (withChannel false)
// or per-channel setting. Without the value, status(trx, channel) answers it
// (channel -1 for a per-transceiver setting). With a value that read(text,
// &ok) accepts and indexes in range (the channel also below maxChannels where
// given), set(trx, channel, value) takes it, unless the transceiver is
// transmitting: then the status is answered instead. Anything else is
// ignored.
template <typename Read, typename Status, typename Set>
void takeRequest(TciTrxState& state, const QStringList& args, bool withChannel, qint64 maxChannels, Read read,
                 Status status, Set set)
{
    const int indexes = withChannel ? 2 : 1;
    if (args.size() != indexes && args.size() != indexes + 1)
        return;
    bool ok = false;
    const int trx = args.at(0).toInt(&ok);
    if (!ok)
        return;
    int channel = -1;
    if (withChannel) {
        channel = args.at(1).toInt(&ok);
        if (!ok)
            return;
    }
    if (args.size() == indexes) {
        status(trx, channel);
        return;
    }
    const auto value = read(args.at(indexes), &ok);
    if (!ok || !trxInRange(state, trx) || (withChannel && !channelInRange(state, channel, maxChannels)))
        return;
    if (state.trx(static_cast<unsigned int>(trx))) {
        status(trx, channel);
        return;
    }
    set(static_cast<unsigned int>(trx), static_cast<unsigned int>(withChannel ? channel : 0), value);
}

// The readers of takeRequest's value.
inline qlonglong readLongLong(const QString& text, bool* ok)
{
    return text.toLongLong(ok);
}

inline int readInt(const QString& text, bool* ok)
{
    return text.toInt(ok);
}

inline QString readText(const QString& text, bool* ok)
{
    *ok = true;
    return text;
}

inline void disconnectAll(QList<QMetaObject::Connection>& connections)
{
    for (const QMetaObject::Connection& connection : qAsConst(connections))
        QObject::disconnect(connection);
    connections.clear();
}

} // namespace TciSupport
} // namespace Kestrova
