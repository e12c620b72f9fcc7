/*
 * Reports the window's focus, asks for the window to come forward, and reads, sets and reports two
 * switches per control panel. Sets go through coalescing cells whose handler calls the state,
 * while queries are answered from the state at once. A set gets no direct reply: a report follows
 * from the state's change signal. The two panel commands share their logic and differ in the word,
 * getter, setter and signal they hand to the base class.
 */
#include "TciCommandFocus.h"

#include "TciCellTable.h"
#include "TciCommandReading.h"
#include "TciTrxState.h"

namespace Kestrova {

using namespace TciReading;

// ---- app_focus ----------------------------------------------------------------------------

TciCommandAppFocus::TciCommandAppFocus(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    // The signal's argument is ignored; status reads the state again, so a change and a status
    // request send the same line.
    m_notify = connect(&state, &TciTrxState::appFocusChanged, this, [this](bool) { status(); });
}

TciCommandAppFocus::~TciCommandAppFocus()
{
    disconnect(m_notify);
}

void TciCommandAppFocus::status()
{
    emit message(m_state.appFocus() ? QStringLiteral("app_focus:true;") : QStringLiteral("app_focus:false;"));
}

// ---- set_in_focus ---------------------------------------------------------------------------

TciCommandSetInFocus::TciCommandSetInFocus(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_cell(std::make_unique<TciCellTable>(*this,
          [this](unsigned int, unsigned int, const QVariant&) { m_state.setAppInFocus(); }))
{
}

TciCommandSetInFocus::~TciCommandSetInFocus()
{
    m_cell.reset();
}

// The word carries no data: the stored true only gives the cell something to hold, and the handler
// ignores it.
bool TciCommandSetInFocus::process(QStringList& list)
{
    // Asks once a period at most, however many come.
    return takeWord(list, QStringLiteral("set_in_focus"), [this] { m_cell->put(0, 0, true); });
}

// ---- pultex_switch_rx and pultex_switch_channel -----------------------------------------------

TciCommandPultexSwitch::TciCommandPultexSwitch(const QString& word, Getter getter, Setter setter, Changed changed,
                                               TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_word(word)
    , m_getter(getter)
    , m_setter(setter)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int id, unsigned int, const QVariant& v) {
        (m_state.*m_setter)(id, v.toUInt());
    }))
{
    // The connection is made for whichever signal the subclass passed in, so a report always
    // carries that subclass's word.
    m_notify = connect(&state, changed, this, [this](uint id, uint value) { send(id, value); });
}

TciCommandPultexSwitch::~TciCommandPultexSwitch()
{
    disconnect(m_notify);
    m_cells.reset();
}

bool TciCommandPultexSwitch::process(QStringList& list)
{
    return takeParts(list, m_word, 2, [this](const QStringList& parts) {
        const QStringList args = argsOf(parts);
        int id = 0;
        int value = 0;
        // If panel 3 is switched to 1, pultex_switch_rx:3 is answered with pultex_switch_rx:3,1;
        // whereas pultex_switch_rx:3,2 puts 2 into the cell of panel 3, the panel id taking the
        // transceiver's place in the key.
        if (args.size() == 1 && readInt(args.at(0), &id)) {
            send(id, (m_state.*m_getter)(static_cast<unsigned int>(id)));
        } else if (args.size() == 2 && readInt(args.at(0), &id) && readInt(args.at(1), &value)) {
            // The state keeps PultexCount panels: no cell for another id.
            if (id >= 0 && static_cast<unsigned int>(id) < TciTrxState::PultexCount)
                m_cells->put(static_cast<unsigned int>(id), 0, static_cast<unsigned int>(value));
        }
    });
}

void TciCommandPultexSwitch::status()
{
    // The number of lines follows the count the state reports; PultexCount only bounds the sets.
    for (unsigned int id = 0; id < m_state.pultexs(); ++id)
        send(id, (m_state.*m_getter)(id));
}

// The wide signed id takes both sources unchanged: a client's int, which may be negative, and the
// signal's unsigned number.
void TciCommandPultexSwitch::send(qint64 id, unsigned int value)
{
    emit message(QStringLiteral("%1:%2,%3;").arg(m_word).arg(id).arg(value));
}

TciCommandPultexSwitchRx::TciCommandPultexSwitchRx(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandPultexSwitch(QStringLiteral("pultex_switch_rx"), &TciTrxState::pultexSwitchRx,
                             &TciTrxState::setPultexSwitchRx, &TciTrxState::pultexSwitchRxChanged, parser, state,
                             parent)
{
}

// The base calls these member pointers on m_state, so they alone decide which switch the command
// works on.
TciCommandPultexSwitchChannel::TciCommandPultexSwitchChannel(TciParserAbstract& parser, TciTrxState& state,
                                                             QObject* parent)
    : TciCommandPultexSwitch(QStringLiteral("pultex_switch_channel"), &TciTrxState::pultexSwitchChannel,
                             &TciTrxState::setPultexSwitchChannel, &TciTrxState::pultexSwitchChannelChanged, parser,
                             state, parent)
{
}

} // namespace Kestrova
