/*
 * Handles a receiver's modulation, filter edges and on/off switches, for a transceiver or one of
 * its channels. Modulation uses the shared request helper; the others read their arguments here,
 * because the number of arguments decides between a query and a set. A valid set waits in a cell
 * table and then reaches the state, by a signal or, for rx_enable, by a direct call. Reports start
 * from the state's change signals and read the state when the line is built, so the values carried
 * by those signals are not used.
 */
#include "TciCommandReceiver.h"

#include "TciCellTable.h"
#include "TciCommandSupport.h"

#include <QPoint>
#include <QTimer>

#include <climits>

#include <utility>

namespace Kestrova {

using namespace TciSupport;

namespace {

// "true" and "false" exactly; false for any other word.
bool readBool(const QString& text, bool* value)
{
    // The comparison is case-sensitive: "True" and "1" are refused, and *value is then left as it
    // was.
    if (text == QLatin1String("true"))
        *value = true;
    else if (text == QLatin1String("false"))
        *value = false;
    else
        return false;
    return true;
}

} // namespace

// ---- modulation -------------------------------------------------------------------

TciCommandModulation::TciCommandModulation(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int, const QVariant& v) {
        emit valueChanged(trx, v.toString());
    }))
{
    m_connections << connect(&state, &TciTrxState::modulationChanged, this,
                             [this](uint trx, const QString&) { currentStatus(static_cast<int>(trx)); });
    m_connections << connect(this, &TciCommandModulation::valueChanged, &state, &TciTrxState::setModulation);
}

TciCommandModulation::~TciCommandModulation()
{
    // Connections first, then the table, whose callback emits a signal of this object.
    disconnectAll(m_connections);
    m_cells.reset();
}

bool TciCommandModulation::process(QStringList& list)
{
    return takeItems(list, QStringLiteral("modulation"), 2, 2, [this](const QStringList& args) {
        // The modulation's name is not checked against any list here; it goes into the cell as
        // text, just as it was read.
        takeRequest(
            m_state, args, false, -1, readText, [this](int trx, int) { currentStatus(trx); },
            [this](unsigned int trx, unsigned int, const QString& value) { m_cells->put(trx, 0, value); });
    });
}

void TciCommandModulation::status()
{
    currentStatus(-1);
}

void TciCommandModulation::currentStatus(int trx)
{
    forTrx(m_state, trx, [&](int t) {
        emit message(QStringLiteral("modulation:%1,%2;").arg(t).arg(m_state.modulation(static_cast<unsigned int>(t))));
    });
}

int TciCommandModulation::cellCount() const
{
    return m_cells->count();
}

// ---- rx_filter_band --------------------------------------------------------------

TciCommandRxFilter::TciCommandRxFilter(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int, const QVariant& v) {
        // Both edges travel as one QPoint, low in x and high in y. One cell thus replaces them as
        // a pair and never mixes the edges of two requests.
        const QPoint edges = v.toPoint();
        emit valueChanged(trx, edges.x(), edges.y());
    }))
{
    // The report follows a change by NotifyDelayMs; the timer belongs to this
    // command, so it never fires after the command is gone.
    m_connections << connect(&state, &TciTrxState::rxFilterChanged, this, [this](uint trx, int, int) {
        // Every change starts a timer of its own, and the edges are read when it fires. Two
        // changes within the delay therefore give two lines, both with the newest edges. The index
        // is captured by value because it must outlive the signal.
        QTimer::singleShot(NotifyDelayMs, this, [this, trx] { currentStatus(static_cast<int>(trx)); });
    });
    m_connections << connect(this, &TciCommandRxFilter::valueChanged, &state, &TciTrxState::setRxFilter);
}

TciCommandRxFilter::~TciCommandRxFilter()
{
    disconnectAll(m_connections);
    m_cells.reset();
}

bool TciCommandRxFilter::process(QStringList& list)
{
    return takeItems(list, QStringLiteral("rx_filter_band"), 1, 2, [this](const QStringList& args) {
        // One argument asks and three set; a lone edge, as in "0,300", is dropped without an
        // answer.
        if (args.size() != 1 && args.size() != 3)
            return;
        bool ok = false;
        // toUInt() refuses a minus sign, so a client cannot send -1 to reach the "all" meaning of
        // currentStatus().
        const unsigned int trx = args.at(0).toUInt(&ok);
        if (!ok)
            return;
        if (args.size() == 1) {
            // Beyond INT_MAX the cast would give a negative index, and the query would be answered
            // for all transceivers.
            if (trx <= static_cast<unsigned int>(INT_MAX))
                currentStatus(static_cast<int>(trx));
            return;
        }
        // Edges are signed, since a passband may lie below the carrier.
        int low = args.at(1).toInt(&ok);
        if (!ok)
            return;
        int high = args.at(2).toInt(&ok);
        // ok now tells of the second edge; the first was checked before it was overwritten. The
        // range test keeps cells from being made for transceivers that do not exist.
        if (!ok || !trxInRange(m_state, trx))
            return;
        // The edges may come in either order: "0,2800,300" is stored as 300 and 2800.
        if (low > high)
            std::swap(low, high);
        m_cells->put(trx, 0, QPoint(low, high));
    });
}

void TciCommandRxFilter::status()
{
    currentStatus(-1);
}

void TciCommandRxFilter::currentStatus(int trx)
{
    forTrx(m_state, trx, [&](int t) {
        const QString line = command(t);
        // An empty line means that the state gave no filter for this transceiver; it is skipped so
        // that the client gets no empty message.
        if (!line.isEmpty())
            emit message(line);
    });
}

QString TciCommandRxFilter::command(int trx)
{
    int low = 0;
    int high = 0;
    // The state fills low and high by reference, and they count only when it returns true.
    if (!m_state.rxFilter(static_cast<unsigned int>(trx), low, high))
        return QString();
    return QStringLiteral("rx_filter_band:%1,%2,%3;").arg(trx).arg(low).arg(high);
}

int TciCommandRxFilter::cellCount() const
{
    return m_cells->count();
}

// ---- rx_enable -----------------------------------------------------------------------

TciCommandRxEnable::TciCommandRxEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    // The value goes into the state on this thread (the state takes its
    // lock), so that CW text asked after it finds it set.
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int, const QVariant& v) {
        m_state.setRxEnable(trx, v.toBool());
    }))
{
    // The switch's new value is handed over but not used: currentStatus() reads it from the state.
    m_notify = connect(&state, &TciTrxState::rxEnableChanged, this,
                       [this](uint trx, bool on) { currentStatus(static_cast<int>(trx), on); });
    m_request = connect(this, &TciCommandRxEnable::rxEnableChanged, &state, &TciTrxState::setRxEnable);
}

TciCommandRxEnable::~TciCommandRxEnable()
{
    disconnect(m_notify);
    disconnect(m_request);
    // The callback uses m_state through this object, so the table must not outlive the command.
    m_cells.reset();
}

bool TciCommandRxEnable::process(QStringList& list)
{
    return takeItems(list, QStringLiteral("rx_enable"), 1, 2, [this](const QStringList& args) {
        if (args.size() != 1 && args.size() != 2)
            return;
        bool ok = false;
        const unsigned int trx = args.at(0).toUInt(&ok);
        if (!ok)
            return;
        if (args.size() == 1) {
            // Same bound as in the filter query: 4294967295 would turn into -1 and mean all.
            if (trx <= static_cast<unsigned int>(INT_MAX))
                currentStatus(static_cast<int>(trx), false);
            return;
        }
        bool on = false;
        // Both tests come before the cell, so a misspelt word or an index past the count leaves
        // nothing behind.
        if (!readBool(args.at(1), &on) || !trxInRange(m_state, trx))
            return;
        m_cells->put(trx, 0, on);
    });
}

void TciCommandRxEnable::status()
{
    currentStatus(-1, false);
}

// The unnamed flag has no effect on the line, which is why queries can simply pass false.
void TciCommandRxEnable::currentStatus(int trx, bool)
{
    forTrx(m_state, trx, [&](int t) {
        emit message(QStringLiteral("rx_enable:%1,%2;")
                         .arg(t)
                         .arg(m_state.rxEnable(static_cast<unsigned int>(t)) ? QLatin1String("true")
                                                                              : QLatin1String("false")));
    });
}

int TciCommandRxEnable::cellCount() const
{
    return m_cells->count();
}

// ---- rx_channel_enable -------------------------------------------------------------

TciCommandRxChannel::TciCommandRxChannel(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int channel, const QVariant& v) {
        emit valueChanged(trx, channel, v.toBool());
    }))
{
    m_connections << connect(&state, &TciTrxState::channelEnableChanged, this, [this](uint trx, uint channel, bool) {
        currentStatus(static_cast<int>(trx), static_cast<int>(channel));
    });
    m_connections << connect(this, &TciCommandRxChannel::valueChanged, &state, &TciTrxState::setChannelEnable);
}

TciCommandRxChannel::~TciCommandRxChannel()
{
    disconnectAll(m_connections);
    m_cells.reset();
}

bool TciCommandRxChannel::process(QStringList& list)
{
    // The count of arguments picks the action: "0" reports all channels of transceiver 0, "0,1"
    // reports one channel, and "0,1,true" sets it.
    return takeItems(list, QStringLiteral("rx_channel_enable"), 1, 2, [this](const QStringList& args) {
        if (args.isEmpty() || args.size() > 3)
            return;
        bool ok = false;
        const unsigned int trx = args.at(0).toUInt(&ok);
        // Tested once for all three forms, because both queries below cast the index to int.
        if (!ok || trx > static_cast<unsigned int>(INT_MAX))
            return;
        if (args.size() == 1) {
            currentStatus(static_cast<int>(trx), -1);
            return;
        }
        const unsigned int channel = args.at(1).toUInt(&ok);
        // The channel needs the same bound: cast to -1, it would ask for every channel instead of
        // none.
        if (!ok || channel > static_cast<unsigned int>(INT_MAX))
            return;
        if (args.size() == 2) {
            currentStatus(static_cast<int>(trx), static_cast<int>(channel));
            return;
        }
        bool on = false;
        // Queries leave the count check to currentStatus(), but a set must pass it here, for both
        // indexes, before a cell is made.
        if (!readBool(args.at(2), &on) || !trxInRange(m_state, trx) || !channelInRange(m_state, channel))
            return;
        // The key is the pair, so values for channels 0 and 1 of one transceiver wait side by side
        // and do not replace each other.
        m_cells->put(trx, channel, on);
    });
}

void TciCommandRxChannel::status()
{
    currentStatus(-1, -1);
}

void TciCommandRxChannel::currentStatus(int trx, int channel)
{
    // With two channels, 0,-1 emits two lines, and an index at or above its count emits none.
    forTrx(m_state, trx, [&](int t) {
        forChannel(m_state, channel, [&](int c) { emit message(command(t, c)); });
    });
}

QString TciCommandRxChannel::command(int trx, int channel)
{
    // The indexes must exist, as they are cast to unsigned without a check. An enabled channel 1
    // of transceiver 0 gives "rx_channel_enable:0,1,true;".
    return QStringLiteral("rx_channel_enable:%1,%2,%3;")
        .arg(trx)
        .arg(channel)
        .arg(m_state.channelEnable(static_cast<unsigned int>(trx), static_cast<unsigned int>(channel))
                 ? QLatin1String("true")
                 : QLatin1String("false"));
}

int TciCommandRxChannel::cellCount() const
{
    return m_cells->count();
}

} // namespace Kestrova
