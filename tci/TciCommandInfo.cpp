/*
 * Builds the lines that describe the radio and carries the start and stop requests. Each status()
 * emits its line from a fixed text or from values read at that moment, so the same method serves a
 * dump and, where a constructor connects it, a change of the state. Start and stop also work the
 * other way: process() removes their items and emits a request signal connected to the state. The
 * radio's answer comes back later through the state's own signal, not from process().
 */
#include "TciCommandInfo.h"

#include "TciTrxState.h"

namespace Kestrova {

// ---- protocol ----------------------------------------------------------------

TciCommandProtocol::TciCommandProtocol(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

void TciCommandProtocol::status()
{
    emit message(QStringLiteral("protocol:tarv,1.4;"));
}

// ---- device --------------------------------------------------------------------

TciCommandDevice::TciCommandDevice(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

void TciCommandDevice::status()
{
    emit message(QStringLiteral("device:%1;").arg(m_state.device()));
}

// ---- receive_only --------------------------------------------------------------

TciCommandReceiveOnly::TciCommandReceiveOnly(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    // Delivered on this command's thread; ends with the command.
    connect(&state, &TciTrxState::receiveOnlyChanged, this, &TciCommandReceiveOnly::status);
}

// Unlike start and stop, this speaks for both values, so a client also learns that the radio can
// transmit.
void TciCommandReceiveOnly::status()
{
    emit message(m_state.receiveOnly() ? QStringLiteral("receive_only:true;")
                                       : QStringLiteral("receive_only:false;"));
}

// ---- trx_count, channels_count -----------------------------------------------

TciCommandTrxCount::TciCommandTrxCount(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

void TciCommandTrxCount::status()
{
    // Indexes start at 0, so "trx_count:2;" stands for transceivers 0 and 1.
    emit message(QStringLiteral("trx_count:%1;").arg(m_state.trxCount()));
}

TciCommandChannelCount::TciCommandChannelCount(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

void TciCommandChannelCount::status()
{
    emit message(QStringLiteral("channels_count:%1;").arg(m_state.channelsCount()));
}

// ---- vfo_limits, if_limits ---------------------------------------------------------

TciCommandVfoLimits::TciCommandVfoLimits(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

void TciCommandVfoLimits::status()
{
    // These are the same bounds to which the vfo and dds commands limit a request, printed as
    // whole hertz.
    emit message(QStringLiteral("vfo_limits:%1,%2;")
                     .arg(static_cast<qint64>(m_state.vfoMin()))
                     .arg(static_cast<qint64>(m_state.vfoMax())));
}

TciCommandIfLimits::TciCommandIfLimits(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    // The limit follows the sample rate, so a new rate needs a new line. The rate in the signal is
    // ignored because status() asks the state for the limit.
    m_notify = connect(&state, &TciTrxState::sampleRateChanged, this, [this](double) { status(); });
}

TciCommandIfLimits::~TciCommandIfLimits()
{
    // Qt would end the connection in the QObject destructor; here it ends before any part of this
    // command is gone.
    disconnect(m_notify);
}

void TciCommandIfLimits::status()
{
    // Read once and used for both ends, so the range stays symmetric even if the rate changes
    // meanwhile. At a sample rate of 48000 the line is "if_limits:-24000,24000;".
    const long long half = m_state.ifLimit();
    emit message(QStringLiteral("if_limits:%1,%2;").arg(-half).arg(half));
}

// ---- modulations_list ------------------------------------------------------------

TciCommandModulationsList::TciCommandModulationsList(TciParserAbstract& parser, TciTrxState& state,
                                                     QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

void TciCommandModulationsList::status()
{
    // join() puts commas only between names; an empty list gives "modulations_list:;".
    emit message(QStringLiteral("modulations_list:%1;").arg(m_moulationsList.join(QLatin1Char(','))));
}

// ---- start, stop -----------------------------------------------------------------

TciCommandStart::TciCommandStart(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    // News from the state comes in through m_notify, and the client's request goes out through
    // m_request. Emitting startChanged() therefore does not itself send a line to the client.
    m_notify = connect(&state, &TciTrxState::started, this, &TciCommandStart::status);
    m_request = connect(this, &TciCommandStart::startChanged, &state, &TciTrxState::start);
}

TciCommandStart::~TciCommandStart()
{
    disconnect(m_notify);
    disconnect(m_request);
}

bool TciCommandStart::process(QStringList& list)
{
    // Several in one message ask for one thing: the state is asked once, not
    // once an item (a message may hold a hundred thousand).
    const bool taken = takeWord(list, QStringLiteral("start"), [] {});
    // The empty handler above only lets the items be removed. Three "start" items in one message
    // lead to a single signal.
    if (taken)
        emit startChanged();
    return taken;
}

void TciCommandStart::status()
{
    // The state is asked again here: if the radio was stopped before a queued notification
    // arrives, no outdated "start;" goes out.
    if (m_state.isStart())
        emit message(QStringLiteral("start;"));
}

TciCommandStop::TciCommandStop(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    m_notify = connect(&state, &TciTrxState::stoped, this, &TciCommandStop::status);
    m_request = connect(this, &TciCommandStop::stopChanged, &state, &TciTrxState::stop);
}

TciCommandStop::~TciCommandStop()
{
    // Both directions are cut, the report as well as the request.
    disconnect(m_notify);
    disconnect(m_request);
}

bool TciCommandStop::process(QStringList& list)
{
    // The keying stops here, on the server's thread; the rest of the stop
    // follows on the state's.
    // Once for all of them, as for "start".
    const bool taken = takeWord(list, QStringLiteral("stop"), [] {});
    if (taken) {
        // A direct call, made before the signal, so that ending the keying does not wait for the
        // state's thread to get to the stop.
        m_state.stopKeying();
        emit stopChanged();
    }
    return taken;
}

void TciCommandStop::status()
{
    // The opposite condition to that of the start command: while the state does not change between
    // the two, a dump holds either "start;" or "stop;", not both.
    if (!m_state.isStart())
        emit message(QStringLiteral("stop;"));
}

// ---- ready -------------------------------------------------------------------------

TciCommandReady::TciCommandReady(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

void TciCommandReady::status()
{
    // Sent without any condition. This command does not know whether the other lines are out, so
    // the mark's place in the dump depends on when status() is called.
    emit message(QStringLiteral("ready;"));
}

} // namespace Kestrova
