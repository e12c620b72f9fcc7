/*
 * Implements a whole family of commands with one integer per transceiver in a single class. The
 * small subclasses at the end supply the word, the number of parts allowed, the check and pointers
 * to the state's getter, setter and change signal. A value that passes process() waits in a cell,
 * leaves it as valueChanged and reaches the state's setter. The state's change signal then leads
 * to currentStatus(), which reads the value through the getter.
 */
#include "TciCommandOffset.h"

#include "TciCellTable.h"
#include "TciCommandReading.h"
#include "TciCommandSupport.h"

#include <algorithm>
#include <climits>

namespace Kestrova {

using namespace TciSupport;
using namespace TciReading;

namespace {

// The CTCSS tones, 67.0 to 254.1 Hz, by index.
constexpr int ToneCount = 42;

} // namespace

// The setter and the change signal are used only for the connections below and are not stored; the
// getter is kept because every report calls it.
TciCommandOffset::TciCommandOffset(const QString& word, int maxParts, Check check, Getter getter, Setter setter,
                                   Changed changed, TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_word(word)
    , m_maxParts(maxParts)
    , m_check(check)
    , m_getter(getter)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int, const QVariant& v) {
        emit valueChanged(trx, v.toInt());
    }))
{
    m_connections << connect(&state, changed, this, [this](uint trx, int) { currentStatus(static_cast<int>(trx)); });
    m_connections << connect(this, &TciCommandOffset::valueChanged, &state, setter);
}

TciCommandOffset::~TciCommandOffset()
{
    // Connections first, then the table, whose callback emits a signal of this object.
    disconnectAll(m_connections);
    m_cells.reset();
}

bool TciCommandOffset::process(QStringList& list)
{
    // An item is removed as soon as its word and number of parts fit. The returns below drop its
    // content; they do not put it back for another command.
    return takeParts(list, m_word, m_maxParts, [this](const QStringList& parts) {
        // Arguments come from the last part: "rit_offset:0,250" gives "0" and "250". Where three
        // parts are allowed, a middle one is skipped.
        const QStringList args = argsOf(parts);
        unsigned int trx = 0;
        if (args.isEmpty() || !readUInt(args.at(0), &trx))
            return;
        // Any count but two is taken as a query for the first argument.
        if (args.size() != 2) {
            // A larger number would turn negative in the cast and mean "all": 4294967295 would
            // become -1 and report every transceiver.
            if (trx <= static_cast<unsigned int>(INT_MAX))
                currentStatus(static_cast<int>(trx));
            return;
        }
        int value = 0;
        // The range is checked before the cell is touched, so a client cannot fill the table with
        // transceivers that do not exist.
        if (!readInt(args.at(1), &value) || !trxInRange(m_state, trx))
            return;
        switch (m_check.kind) {
        case Check::Pass:
            break;
        // Refused without an answer: "ctcss_mode:0,3" changes nothing and sends no line.
        case Check::Refuse:
            if (value < m_check.low || value > m_check.high)
                return;
            break;
        // Brought to the nearer bound: for "ctcss_level", 150 becomes 100 and 5 becomes 10.
        case Check::Clamp:
            value = std::clamp(value, m_check.low, m_check.high);
            break;
        }
        m_cells->put(trx, 0, value);
    });
}

void TciCommandOffset::status()
{
    currentStatus(-1);
}

void TciCommandOffset::currentStatus(int trx)
{
    forTrx(m_state, trx, [&](int t) {
        // m_getter points to a member function of the state, hence the call through .* on m_state.
        emit message(QStringLiteral("%1:%2,%3;").arg(m_word).arg(t).arg((m_state.*m_getter)(static_cast<unsigned int>(t))));
    });
}

int TciCommandOffset::cellCount() const
{
    return m_cells->count();
}

// The default check passes the value on to the cell exactly as it was read, negative offsets
// included.
TciCommandRitOffset::TciCommandRitOffset(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandOffset(QStringLiteral("rit_offset"), 3, Check{}, &TciTrxState::ritOffset, &TciTrxState::setRitOffset,
                       &TciTrxState::ritOffsetChanged, parser, state, parent)
{
}

TciCommandXitOffset::TciCommandXitOffset(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandOffset(QStringLiteral("xit_offset"), 2, Check{}, &TciTrxState::xitOffset, &TciTrxState::setXitOffset,
                       &TciTrxState::xitOffsetChanged, parser, state, parent)
{
}

TciCommandSqlLevel::TciCommandSqlLevel(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandOffset(QStringLiteral("sql_level"), 2, Check{}, &TciTrxState::sqlLevel, &TciTrxState::setSqlLevel,
                       &TciTrxState::sqlLevelChanged, parser, state, parent)
{
}

TciCommandCtcssMode::TciCommandCtcssMode(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandOffset(QStringLiteral("ctcss_mode"), 3, Check{Check::Refuse, 0, 2}, &TciTrxState::ctcssMode, &TciTrxState::setCtcssMode,
                       &TciTrxState::ctcssModeChanged, parser, state, parent)
{
}

// Valid indexes run from 0 to 41, one less than the number of tones; 42 is refused.
TciCommandCtcssRxTone::TciCommandCtcssRxTone(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandOffset(QStringLiteral("ctcss_rx_tone"), 3, Check{Check::Refuse, 0, ToneCount - 1}, &TciTrxState::ctcssRxTone, &TciTrxState::setCtcssRxTone,
                       &TciTrxState::ctcssRxToneChanged, parser, state, parent)
{
}

TciCommandCtcssTxTone::TciCommandCtcssTxTone(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandOffset(QStringLiteral("ctcss_tx_tone"), 3, Check{Check::Refuse, 0, ToneCount - 1}, &TciTrxState::ctcssTxTone, &TciTrxState::setCtcssTxTone,
                       &TciTrxState::ctcssTxToneChanged, parser, state, parent)
{
}

// The only one of the family that corrects a value instead of refusing it or passing it on.
TciCommandCtcssLevel::TciCommandCtcssLevel(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandOffset(QStringLiteral("ctcss_level"), 3, Check{Check::Clamp, 10, 100}, &TciTrxState::ctcssLevel, &TciTrxState::setCtcssLevel,
                       &TciTrxState::ctcssLevelChanged, parser, state, parent)
{
}

} // namespace Kestrova
