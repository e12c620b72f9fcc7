/*
 * Limits the frequencies a client sends for tuning, oscillator and offset, and turns changes of
 * the state into lines for the client. In each command, process() leaves the splitting and the
 * query answers to shared helpers and gets back a whole number, which it limits and puts into its
 * cell table. The table's callback emits the command's changed signal, which is connected to a
 * setter of the state. The state's own change signal leads back to currentStatus(), which reads
 * the state again to build the line. The signals carry doubles, so the limiting has to come before
 * the cell.
 */
#include "TciCommandFrequency.h"

#include "TciCellTable.h"
#include "TciCommandSupport.h"

#include <algorithm>

namespace Kestrova {

using namespace TciSupport;

namespace {

// A client's frequency limited to what the radio tunes, while it is still a
// whole number: near 2^63 a trip through a double would leave the 64-bit
// range. The highest limit first, as the state limits a VFO.
qlonglong withinVfoLimits(const TciTrxState& state, qlonglong hz)
{
    // With limits of 0 and 30000000, 40000000 becomes 30000000 and -5 becomes 0. Should the two
    // limits ever cross, the lower one wins; std::clamp would be undefined there.
    return std::max(std::min(hz, qlonglong(state.vfoMax())), qlonglong(state.vfoMin()));
}

// An IF is an offset from the DDS inside the received band: the if_limits
// the program reports, half the sample rate either way. (The state keeps
// DDS + IF inside the VFO range itself.)
qlonglong withinIfLimits(const TciTrxState& state, qlonglong hz)
{
    // With a limit of 24000, -30000 becomes -24000 while 1500 passes unchanged. std::clamp needs
    // its low bound not above its high one, so ifLimit() must not be negative.
    const qlonglong half = state.ifLimit();
    return std::clamp(hz, -half, half);
}

} // namespace

// ---- vfo -----------------------------------------------------------------------

TciCommandVfo::TciCommandVfo(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int channel, const QVariant& v) {
        // The cell holds a whole number and the signal a double. The value was limited before it
        // entered the cell, and a double holds whole numbers exactly up to 2^53.
        emit vfoChanged(trx, channel, static_cast<double>(v.toLongLong()));
    }))
{
    // Notifications are built on this command's thread, so none can run
    // after the command is gone.
    m_connections << connect(&state, &TciTrxState::vfoChanged, this,
                             [this](uint trx, uint channel, qlonglong) {
                                 // The value in the signal is ignored: currentStatus() reads the
                                 // state, so a notification delivered late reports the VFO held by
                                 // then and not an older one.
                                 currentStatus(static_cast<int>(trx), static_cast<int>(channel));
                             });
    // The state is the context object, so the lambda runs on the state's thread. It captures the
    // state alone and needs nothing of this command when it runs.
    m_connections << connect(this, &TciCommandVfo::vfoChanged, &state,
                             [&state](unsigned int trx, unsigned int channel, double value) {
                                 // Back to a whole number, since the double was only the form in
                                 // which the signal carries it.
                                 state.setVfo(trx, channel, static_cast<long long>(value));
                             });
}

TciCommandVfo::~TciCommandVfo()
{
    // The connections go first, so that nothing more passes between the state and this command
    // while the table is taken down.
    disconnectAll(m_connections);
    // The table's callback emits a signal of this object, so the table goes while the command is
    // still whole, before its base classes are destroyed.
    m_cells.reset();
}

bool TciCommandVfo::process(QStringList& list)
{
    return takeItems(list, QStringLiteral("vfo"), 2, 2, [this](const QStringList& args) {
        // The first lambda answers with the current line; the second gets a value to set.
        takeRequest(
            m_state, args, true, -1, readLongLong, [this](int trx, int channel) { currentStatus(trx, channel); },
            [this](unsigned int trx, unsigned int channel, qlonglong value) {
                // If the VFO already stands at an upper limit of 30000000, a request for 40000000
                // is limited to the held value and answered here. A request for exactly 30000000
                // was not corrected and goes on to the cell.
                const qlonglong limited = withinVfoLimits(m_state, value);
                // A request corrected to the VFO already held changes
                // nothing: the asker is told what is held.
                if (limited != value && limited == m_state.vfo(trx, channel)) {
                    currentStatus(static_cast<int>(trx), static_cast<int>(channel));
                    return;
                }
                m_cells->put(trx, channel, limited);
            });
    });
}

void TciCommandVfo::status()
{
    currentStatus(-1, -1);
}

void TciCommandVfo::currentStatus(int trx, int channel)
{
    // Both loops take a negative index as "all": with two transceivers of two channels, -1,-1
    // emits four lines, and 1,-1 emits two.
    forTrx(m_state, trx, [&](int t) {
        forChannel(m_state, channel, [&](int c) { emit message(command(t, c)); });
    });
}

QString TciCommandVfo::command(int trx, int channel)
{
    // No range check here: a negative index would become a huge unsigned one, so callers pass
    // indexes that exist. Channel 1 of transceiver 0 at 7100000 Hz gives "vfo:0,1,7100000;".
    return QStringLiteral("vfo:%1,%2,%3;")
        .arg(trx)
        .arg(channel)
        .arg(static_cast<qint64>(m_state.vfo(static_cast<unsigned int>(trx), static_cast<unsigned int>(channel))));
}

int TciCommandVfo::cellCount() const
{
    return m_cells->count();
}

// ---- dds -----------------------------------------------------------------------

TciCommandDds::TciCommandDds(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int, const QVariant& v) {
        // The oscillator belongs to the whole transceiver, so the channel of the cell key is
        // ignored.
        emit ddsChanged(trx, static_cast<double>(v.toLongLong()));
    }))
{
    m_connections << connect(&state, &TciTrxState::ddsFreqChanged, this,
                             [this](uint trx, double) { currentStatus(static_cast<int>(trx)); });
    m_connections << connect(this, &TciCommandDds::ddsChanged, &state, &TciTrxState::setDdsFreq);
}

TciCommandDds::~TciCommandDds()
{
    // Same order as in the vfo command: connections first, then the table whose callback uses this
    // object.
    disconnectAll(m_connections);
    m_cells.reset();
}

bool TciCommandDds::process(QStringList& list)
{
    return takeItems(list, QStringLiteral("dds"), 2, 2, [this](const QStringList& args) {
        takeRequest(
            m_state, args, false, -1, readLongLong, [this](int trx, int) { currentStatus(trx); },
            [this](unsigned int trx, unsigned int, qlonglong value) {
                // No oscillator runs below 0 Hz: refused, and the asker
                // learns where it stays.
                if (value < 0) {
                    currentStatus(static_cast<int>(trx));
                    return;
                }
                // The refusal above has to come first: limiting would lift -5 to the lower limit
                // and retune the oscillator instead of refusing.
                const qlonglong limited = withinVfoLimits(m_state, value);
                // The cast drops any fraction of the held frequency, so the comparison is made in
                // whole hertz: 14100000.7 counts as 14100000.
                if (limited != value && limited == qlonglong(m_state.ddsFreq(trx))) {
                    currentStatus(static_cast<int>(trx));
                    return;
                }
                // Channel 0 is a fixed key, which gives one cell per transceiver.
                m_cells->put(trx, 0, limited);
            });
    });
}

void TciCommandDds::status()
{
    currentStatus(-1);
}

void TciCommandDds::currentStatus(int trx)
{
    forTrx(m_state, trx, [&](int t) {
        // The cast prints plain digits; a double given to arg() could come out in exponent form.
        emit message(QStringLiteral("dds:%1,%2;")
                         .arg(t)
                         .arg(static_cast<qint64>(m_state.ddsFreq(static_cast<unsigned int>(t)))));
    });
}

int TciCommandDds::cellCount() const
{
    return m_cells->count();
}

// ---- if --------------------------------------------------------------------------

TciCommandIf::TciCommandIf(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int channel, const QVariant& v) {
        emit ifChanged(trx, channel, static_cast<double>(v.toLongLong()));
    }))
{
    m_connections << connect(&state, &TciTrxState::ifFreqChanged, this, [this](uint trx, uint channel, double) {
        currentStatus(static_cast<int>(trx), static_cast<int>(channel));
    });
    m_connections << connect(this, &TciCommandIf::ifChanged, &state, &TciTrxState::setIfFreq);
}

TciCommandIf::~TciCommandIf()
{
    disconnectAll(m_connections);
    m_cells.reset();
}

bool TciCommandIf::process(QStringList& list)
{
    return takeItems(list, QStringLiteral("if"), 2, 2, [this](const QStringList& args) {
        takeRequest(
            m_state, args, true, -1, readLongLong, [this](int trx, int channel) { currentStatus(trx, channel); },
            [this](unsigned int trx, unsigned int channel, qlonglong value) {
                // Negative offsets are valid here, below the oscillator, so unlike "dds" there is
                // no refusal of values under 0.
                const qlonglong limited = withinIfLimits(m_state, value);
                // The cast cuts toward zero on both sides, so a held offset of -1500.6 is compared
                // as -1500.
                if (limited != value && limited == qlonglong(m_state.ifFreq(trx, channel))) {
                    currentStatus(static_cast<int>(trx), static_cast<int>(channel));
                    return;
                }
                m_cells->put(trx, channel, limited);
            });
    });
}

void TciCommandIf::status()
{
    currentStatus(-1, -1);
}

void TciCommandIf::currentStatus(int trx, int channel)
{
    forTrx(m_state, trx, [&](int t) {
        forChannel(m_state, channel, [&](int c) { emit message(command(t, c)); });
    });
}

QString TciCommandIf::command(int trx, int channel)
{
    // The sign is kept in the line: an offset of -1500 Hz on channel 1 of transceiver 0 gives
    // "if:0,1,-1500;".
    return QStringLiteral("if:%1,%2,%3;")
        .arg(trx)
        .arg(channel)
        .arg(static_cast<qint64>(m_state.ifFreq(static_cast<unsigned int>(trx), static_cast<unsigned int>(channel))));
}

int TciCommandIf::cellCount() const
{
    return m_cells->count();
}

} // namespace Kestrova
