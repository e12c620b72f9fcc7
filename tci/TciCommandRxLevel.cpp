/*
 * Turns text requests for a channel's levels into changes of the shared state, and the state's
 * changes back into text lines. A set waits in a cell; when it fires, deliver raises the
 * subclass's signal, which is connected to the state's setter. The state's change signal leads
 * through currentStatus and command to an outgoing message, so the line tells what the state
 * holds, not what was asked. A query skips the cells, and the signal strength command has none.
 */
#include "TciCommandRxLevel.h"

#include "TciCellTable.h"
#include "TciCommandSupport.h"

namespace Kestrova {

using namespace TciSupport;

// ---- shared level command ---------------------------------------------------------

TciCommandRxLevel::TciCommandRxLevel(const QString& word, TciParserAbstract& parser, TciTrxState& state,
                                     QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_word(word)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int channel, const QVariant& v) {
        deliver(trx, channel, v.toInt());
    }))
{
}

TciCommandRxLevel::~TciCommandRxLevel()
{
    // The subclass is already gone here and level() is pure virtual, so no state signal may reach
    // currentStatus any more. QObject would cut the connections only after the members are
    // destroyed.
    disconnectAll(m_connections);
    m_cells.reset();
}

bool TciCommandRxLevel::process(QStringList& list)
{
    // The state's level tables hold ten channels.
    return takeItems(list, m_word, 1, 4, [this](const QStringList& args) {
        takeRequest(
            m_state, args, true, TableSize, readInt, [this](int trx, int channel) { currentStatus(trx, channel); },
            [this](unsigned int trx, unsigned int channel, int value) { m_cells->put(trx, channel, value); });
    });
}

void TciCommandRxLevel::status()
{
    currentStatus(-1, -1);
}

void TciCommandRxLevel::currentStatus(int trx, int channel)
{
    // Channels run inside transceivers, one message per pair: 0,0 then 0,1 then 1,0 then 1,1 for
    // two of each.
    forTrx(m_state, trx, [&](int t) {
        forChannel(m_state, channel, [&](int c) { emit message(command(t, c)); });
    });
}

QString TciCommandRxLevel::command(int trx, int channel)
{
    // Checks no range: a negative trx or channel would turn into a huge index in the casts. With a
    // level of -12, command(0, 1) gives "rx_volume:0,1,-12;".
    return QStringLiteral("%1:%2,%3,%4;")
        .arg(m_word)
        .arg(trx)
        .arg(channel)
        .arg(level(static_cast<unsigned int>(trx), static_cast<unsigned int>(channel)));
}

int TciCommandRxLevel::cellCount() const
{
    return m_cells->count();
}

// ---- rx_volume, rx_balance -----------------------------------------------------

TciCommandRxVolume::TciCommandRxVolume(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandRxLevel(QStringLiteral("rx_volume"), parser, state, parent)
{
    // The value in the signal is ignored, as command reads the state again. The handle goes into
    // the base's list, which the base destructor disconnects.
    m_connections << connect(&state, &TciTrxState::rxVolumeChanged, this, [this](uint trx, uint channel, int) {
        currentStatus(static_cast<int>(trx), static_cast<int>(channel));
    });
    m_connections << connect(this, &TciCommandRxVolume::volumeChanged, &state, &TciTrxState::setRxVolume);
}

int TciCommandRxVolume::level(unsigned int trx, unsigned int channel) const
{
    return m_state.rxVolume(trx, channel);
}

void TciCommandRxVolume::deliver(unsigned int trx, unsigned int channel, int value)
{
    emit volumeChanged(trx, channel, value);
}

TciCommandRxBalance::TciCommandRxBalance(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandRxLevel(QStringLiteral("rx_balance"), parser, state, parent)
{
    m_connections << connect(&state, &TciTrxState::rxBalanceChanged, this, [this](uint trx, uint channel, int) {
        currentStatus(static_cast<int>(trx), static_cast<int>(channel));
    });
    m_connections << connect(this, &TciCommandRxBalance::balanceChanged, &state, &TciTrxState::setRxBalance);
}

int TciCommandRxBalance::level(unsigned int trx, unsigned int channel) const
{
    return m_state.rxBalance(trx, channel);
}

void TciCommandRxBalance::deliver(unsigned int trx, unsigned int channel, int value)
{
    emit balanceChanged(trx, channel, value);
}

// ---- rx_smeter -----------------------------------------------------------------------

TciCommandRxSmeter::TciCommandRxSmeter(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

bool TciCommandRxSmeter::process(QStringList& list)
{
    return takeItems(list, QStringLiteral("rx_smeter"), 1, 2, [this](const QStringList& args) {
        if (args.size() != 2)
            return;
        bool ok = false;
        const unsigned int trx = args.at(0).toUInt(&ok);
        if (!ok)
            return;
        const int channel = args.at(1).toInt(&ok);
        // A negative channel must be caught before the cast to unsigned; a negative trx has
        // already failed in toUInt. A refused request gets no answer.
        if (!ok || trx >= m_state.trxCount() || channel < 0
            || static_cast<unsigned int>(channel) >= m_state.channelsCount())
            return;
        sendRaport(trx, static_cast<unsigned int>(channel));
    });
}

void TciCommandRxSmeter::sendRaport(unsigned int trx, unsigned int channel)
{
    // The state answers its floor for a place outside its 64-entry table.
    const float level = m_state.smeter(trx, channel);
    // The cast cuts the fraction towards zero: -73.8 is sent as -73.
    emit message(QStringLiteral("rx_smeter:%1,%2,%3;").arg(trx).arg(channel).arg(static_cast<int>(level)));
}

} // namespace Kestrova
