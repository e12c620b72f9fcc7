#pragma once

#include "TciTrxState.h"

#include <QList>
#include <QMetaObject>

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

inline void disconnectAll(QList<QMetaObject::Connection>& connections)
{
    for (const QMetaObject::Connection& connection : qAsConst(connections))
        QObject::disconnect(connection);
    connections.clear();
}

} // namespace TciSupport
} // namespace Kestrova
