#include "TciCommandSwitch.h"

#include "TciCellTable.h"
#include "TciCommandReading.h"
#include "TciCommandSupport.h"

#include <climits>

namespace Kestrova {

using namespace TciSupport;
using namespace TciReading;

TciCommandSwitch::TciCommandSwitch(const QString& word, Getter getter, Setter setter, Changed changed,
                                   TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_word(word)
    , m_getter(getter)
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int, const QVariant& v) {
        emit valueChanged(trx, v.toBool());
    }))
{
    m_connections << connect(&state, changed, this, [this](uint trx, bool) { currentStatus(static_cast<int>(trx)); });
    m_connections << connect(this, &TciCommandSwitch::valueChanged, &state, setter);
}

TciCommandSwitch::~TciCommandSwitch()
{
    disconnectAll(m_connections);
    m_cells.reset();
}

bool TciCommandSwitch::process(QStringList& list)
{
    return takeParts(list, m_word, 3, [this](const QStringList& parts) {
        const QStringList args = argsOf(parts);
        unsigned int trx = 0;
        if (args.isEmpty() || !readUInt(args.at(0), &trx))
            return;
        if (args.size() != 2) {
            if (trx <= static_cast<unsigned int>(INT_MAX))
                currentStatus(static_cast<int>(trx));
            return;
        }
        bool on = false;
        if (readBool(args.at(1), &on) && trxInRange(m_state, trx))
            m_cells->put(trx, 0, on);
    });
}

void TciCommandSwitch::status()
{
    currentStatus(-1);
}

void TciCommandSwitch::currentStatus(int trx)
{
    forTrx(m_state, trx, [&](int t) {
        const bool on = (m_state.*m_getter)(static_cast<unsigned int>(t));
        emit message(QStringLiteral("%1:%2,%3;").arg(m_word).arg(t).arg(on ? QStringLiteral("true")
                                                                               : QStringLiteral("false")));
    });
}

int TciCommandSwitch::cellCount() const
{
    return m_cells->count();
}

TciCommandRitEnable::TciCommandRitEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandSwitch(QStringLiteral("rit_enable"), &TciTrxState::ritEnable, &TciTrxState::setRitEnable,
                       &TciTrxState::ritEnableChanged, parser, state, parent)
{
}

TciCommandXitEnable::TciCommandXitEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandSwitch(QStringLiteral("xit_enable"), &TciTrxState::xitEnable, &TciTrxState::setXitEnable,
                       &TciTrxState::xitEnableChanged, parser, state, parent)
{
}

TciCommandSplitEnable::TciCommandSplitEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandSwitch(QStringLiteral("split_enable"), &TciTrxState::splitEnable, &TciTrxState::setSplitEnable,
                       &TciTrxState::splitEnableChanged, parser, state, parent)
{
}

TciCommandSqlEnable::TciCommandSqlEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandSwitch(QStringLiteral("sql_enable"), &TciTrxState::sqlEnable, &TciTrxState::setSqlEnable,
                       &TciTrxState::sqlEnableChanged, parser, state, parent)
{
}

TciCommandRxMute::TciCommandRxMute(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandSwitch(QStringLiteral("rx_mute"), &TciTrxState::rxMute, &TciTrxState::setRxMute,
                       &TciTrxState::rxMuteChanged, parser, state, parent)
{
}

TciCommandCtcssEnable::TciCommandCtcssEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandSwitch(QStringLiteral("ctcss_enable"), &TciTrxState::ctcssEnable, &TciTrxState::setCtcssEnable,
                       &TciTrxState::ctcssEnableChanged, parser, state, parent)
{
}

} // namespace Kestrova
