/*
 * Turns a client's CW commands into calls on the transceiver state and reports the keyer's changes
 * back as messages. Texts go to the state at once, marked with the parser's address as owner, and
 * the same address releases them when the command is destroyed. Speed, step and delay values wait
 * in a cell instead: process reads and stores the number, and the cell later calls the subclass's
 * apply, which limits it and sets the state.
 */
#include "TciCommandCw.h"

#include "CwStateMachine.h"
#include "TciCellTable.h"
#include "TciCommandReading.h"
#include "TciCommandSupport.h"
#include "TciParserAbstract.h"

#include <algorithm>
#include <climits>

namespace Kestrova {

using namespace TciSupport;
using namespace TciReading;

namespace {

constexpr int MinWpm = 1;
constexpr int MaxWpm = 60;
constexpr int MinDelayMs = 10;
constexpr int MaxDelayMs = 1000;

// An unsigned decimal number, held as an int (larger ones as INT_MAX; every
// use limits it further).
bool readCount(const QString& text, int* value)
{
    // Read as unsigned so that a number above the int range is capped instead of turning negative
    // in the cast: 4000000000 becomes 2147483647, which the speed's clamp then brings to 60.
    unsigned int v = 0;
    if (!readUInt(text, &v))
        return false;
    *value = static_cast<int>(std::min<unsigned int>(v, INT_MAX));
    return true;
}

// The connection a command belongs to, as the keyer's asker: its parser.
quintptr ownerOf(const TciParserAbstract& parser)
{
    return reinterpret_cast<quintptr>(&parser);
}

// What the keying asks of the transceiver and that the client may have set
// just before its text, still in the connection's cells.
void handOnKeyingSwitches(TciParserAbstract& parser)
{
    // Runs before the text is given to the state, so a tx_enable sent just ahead of cw_macros is
    // handed on first and does not wait for its cell's next tick.
    static const QStringList words{QStringLiteral("rx_enable"), QStringLiteral("tx_enable")};
    parser.handOnPending(words);
}

} // namespace

// ---- cw_macros -----------------------------------------------------------------------

TciCommandCwMakros::TciCommandCwMakros(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

TciCommandCwMakros::~TciCommandCwMakros()
{
    // The parser may be gone already: only its address is used.
    m_state.releaseCw(ownerOf(m_parser));
}

QString TciCommandCwMakros::unescape(QString text)
{
    // No replacement produces a mark that a later one would change: "cq^ a~b*" becomes "cq: a,b;".
    // It has to run on arguments already split, as a restored comma would otherwise act as a
    // separator.
    text.replace(QLatin1Char('^'), QLatin1Char(':'));
    text.replace(QLatin1Char('~'), QLatin1Char(','));
    text.replace(QLatin1Char('*'), QLatin1Char(';'));
    return text;
}

bool TciCommandCwMakros::process(QStringList& list)
{
    return takeParts(list, QStringLiteral("cw_macros"), 2, [this](const QStringList& parts) {
        const QStringList args = argsOf(parts);
        unsigned int trx = 0;
        if (args.size() == 2 && readUInt(args.at(0), &trx)) {
            handOnKeyingSwitches(m_parser);
            m_state.setMakros(trx, unescape(args.at(1)), ownerOf(m_parser));
        }
    });
}

// ---- cw_msg ------------------------------------------------------------------------------

TciCommandCwMessage::TciCommandCwMessage(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

TciCommandCwMessage::~TciCommandCwMessage()
{
    m_state.releaseCw(ownerOf(m_parser));
}

bool TciCommandCwMessage::process(QStringList& list)
{
    return takeParts(list, QStringLiteral("cw_msg"), 2, [this](const QStringList& parts) {
        const QStringList args = argsOf(parts);
        unsigned int trx = 0;
        // One argument is a callsign without a transceiver; four are transceiver, text, callsign
        // and text, of which only the two texts are unescaped. So cw_msg:0,tu~,CALL,5nn passes 0,
        // "tu,", CALL and "5nn". Other counts do nothing.
        if (args.size() == 1) {
            m_state.addCwMessageCallsign(args.at(0), ownerOf(m_parser));
        } else if (args.size() == 4 && readUInt(args.at(0), &trx)) {
            handOnKeyingSwitches(m_parser);
            m_state.setCwMessage(trx, TciCommandCwMakros::unescape(args.at(1)), args.at(2),
                                 TciCommandCwMakros::unescape(args.at(3)), ownerOf(m_parser));
        }
    });
}

// ---- cw_macros_stop -------------------------------------------------------------------

TciCommandCwMakrosStop::TciCommandCwMakrosStop(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

bool TciCommandCwMakrosStop::process(QStringList& list)
{
    static const QString word = QStringLiteral("cw_macros_stop");
    return takeEachItem(list, [this](const QString& item) {
        if (!item.contains(word))
            return false;
        // Only the exact word stops the keyer; a longer item that contains it returns true as well
        // but stops nothing. Unlike the texts, the stop names no owner.
        if (item == word)
            m_state.setCwMakrosStop();
        return true;
    });
}

// ---- callsign_send ----------------------------------------------------------------------

TciCommandCwCallsignSend::TciCommandCwCallsignSend(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    // Without a keyer nothing is connected and m_notify stays empty, which the destructor's
    // disconnect tolerates. The queued connection sends the message from this object's own thread,
    // whichever thread the keyer signals on.
    if (const std::shared_ptr<CwStateMachine> keyer = state.cwStateMachine()) {
        m_notify = connect(keyer.get(), &CwStateMachine::endCallsign, this, [this](const QString& callsign) {
            emit message(QStringLiteral("callsign_send:%1;").arg(callsign.toLower()));
        }, Qt::QueuedConnection);
    }
}

TciCommandCwCallsignSend::~TciCommandCwCallsignSend()
{
    disconnect(m_notify);
}

// ---- speed and delay --------------------------------------------------------------------

TciCommandCwMakrosValue::TciCommandCwMakrosValue(const QString& word, bool query, TciParserAbstract& parser,
                                                 TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_word(word)
    , m_query(query)
    , m_cell(std::make_unique<TciCellTable>(*this,
          [this](unsigned int, unsigned int, const QVariant& v) { apply(v.toInt()); }, 100))
{
}

TciCommandCwMakrosValue::~TciCommandCwMakrosValue()
{
    disconnectAll(m_connections);
    // Destroying the table drops a value still held instead of delivering it; the subclass with
    // its apply is already gone at this point.
    m_cell.reset();
}

bool TciCommandCwMakrosValue::process(QStringList& list)
{
    return takeParts(list, m_word, 2, [this](const QStringList& parts) {
        // A bare word is answered only where m_query is set; for the two step commands it has no
        // effect.
        if (parts.size() == 1) {
            if (m_query)
                status();
            return;
        }
        // These values belong to the keyer and not to a transceiver, so the one cell at 0,0 serves
        // them. Text that read refuses never reaches it.
        int value = 0;
        if (read(parts.at(1), &value))
            m_cell->put(0, 0, value);
    });
}

TciCommandCwMakrosSpeed::TciCommandCwMakrosSpeed(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandCwMakrosValue(QStringLiteral("cw_macros_speed"), true, parser, state, parent)
{
    // The step signals are answered with the speed too, as status reads it from the state and the
    // signal's argument is ignored.
    auto report = [this](uint) { status(); };
    m_connections << connect(&state, &TciTrxState::cwMakrosSpeedChanged, this, report);
    m_connections << connect(&state, &TciTrxState::cwMakrosSpeedUpChanged, this, report);
    m_connections << connect(&state, &TciTrxState::cwMakrosSpeedDownChanged, this, report);
}

void TciCommandCwMakrosSpeed::status()
{
    emit message(QStringLiteral("cw_macros_speed:%1;").arg(m_state.cwMakrosSpeed()));
}

bool TciCommandCwMakrosSpeed::read(const QString& text, int* value) const
{
    return readCount(text, value);
}

void TciCommandCwMakrosSpeed::apply(int value)
{
    m_state.setCwMakrosSpeed(static_cast<unsigned int>(std::clamp(value, MinWpm, MaxWpm)));
}

namespace {

// A step above 0, held as at most MaxWpm.
bool readStep(const QString& text, int* value)
{
    // Zero and negative steps are refused. A step of 200 is held as 60, still enough to cross the
    // whole 1..60 range.
    int step = 0;
    if (!readInt(text, &step) || step <= 0)
        return false;
    *value = std::min(step, MaxWpm);
    return true;
}

} // namespace

TciCommandCwMakrosSpeedUp::TciCommandCwMakrosSpeedUp(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandCwMakrosValue(QStringLiteral("cw_macros_speed_up"), false, parser, state, parent)
{
}

bool TciCommandCwMakrosSpeedUp::read(const QString& text, int* value) const
{
    return readStep(text, value);
}

void TciCommandCwMakrosSpeedUp::apply(int value)
{
    // The step is added to the speed in force when the cell hands it on, not when the command
    // came: at 58 a step of 5 gives 63, set as 60.
    const int speed = static_cast<int>(m_state.cwMakrosSpeed()) + value;
    m_state.setCwMakrosSpeed(static_cast<unsigned int>(std::clamp(speed, MinWpm, MaxWpm)));
}

TciCommandCwMakrosSpeedDown::TciCommandCwMakrosSpeedDown(TciParserAbstract& parser, TciTrxState& state,
                                                         QObject* parent)
    : TciCommandCwMakrosValue(QStringLiteral("cw_macros_speed_down"), false, parser, state, parent)
{
}

bool TciCommandCwMakrosSpeedDown::read(const QString& text, int* value) const
{
    return readStep(text, value);
}

void TciCommandCwMakrosSpeedDown::apply(int value)
{
    // The subtraction is signed on purpose of the clamp: at 3 a step of 5 gives -2, set as 1,
    // while an unsigned difference would wrap to a huge number.
    const int speed = static_cast<int>(m_state.cwMakrosSpeed()) - value;
    m_state.setCwMakrosSpeed(static_cast<unsigned int>(std::clamp(speed, MinWpm, MaxWpm)));
}

TciCommandCwMakrosDelay::TciCommandCwMakrosDelay(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandCwMakrosValue(QStringLiteral("cw_macros_delay"), true, parser, state, parent)
{
    m_connections << connect(&state, &TciTrxState::cwMakrosDelayChanged, this, [this](uint) { status(); });
}

void TciCommandCwMakrosDelay::status()
{
    emit message(QStringLiteral("cw_macros_delay:%1;").arg(m_state.cwMakrosDelay()));
}

bool TciCommandCwMakrosDelay::read(const QString& text, int* value) const
{
    return readCount(text, value);
}

void TciCommandCwMakrosDelay::apply(int value)
{
    // The range is applied on delivery, so a held 5 is set as 10 and a held 5000 as 1000.
    m_state.setCwMakrosDelay(static_cast<unsigned int>(std::clamp(value, MinDelayMs, MaxDelayMs)));
}

} // namespace Kestrova
