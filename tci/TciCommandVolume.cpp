#include "TciCommandVolume.h"

#include "TciCellTable.h"
#include "TciCommandReading.h"
#include "TciCommandSupport.h"

#include <algorithm>

namespace Kestrova {

using namespace TciSupport;
using namespace TciReading;

// ---- volume ------------------------------------------------------------------------

TciCommandVolume::TciCommandVolume(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_cell(std::make_unique<TciCellTable>(*this, [this](unsigned int, unsigned int, const QVariant& v) {
        m_state.setVolume(std::clamp(v.toInt(), -60, 0));
    }))
{
    m_connections << connect(&state, &TciTrxState::volumeChanged, this, [this](int) { status(); });
}

TciCommandVolume::~TciCommandVolume()
{
    disconnectAll(m_connections);
    m_cell.reset();
}

bool TciCommandVolume::process(QStringList& list)
{
    return takeParts(list, QStringLiteral("volume"), 2, [this](const QStringList& parts) {
        if (parts.size() == 1) {
            status();
            return;
        }
        int value = 0;
        if (readInt(parts.at(1), &value))
            m_cell->put(0, 0, value);
    });
}

void TciCommandVolume::status()
{
    emit message(QStringLiteral("volume:%1;").arg(m_state.volume()));
}

// ---- mute --------------------------------------------------------------------------

TciCommandMute::TciCommandMute(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_cell(std::make_unique<TciCellTable>(*this, [this](unsigned int, unsigned int, const QVariant& v) {
        m_state.setMute(v.toInt() != 0);
    }))
{
    m_connections << connect(&state, &TciTrxState::muteChanged, this, [this](bool) { status(); });
}

TciCommandMute::~TciCommandMute()
{
    disconnectAll(m_connections);
    m_cell.reset();
}

bool TciCommandMute::process(QStringList& list)
{
    return takeParts(list, QStringLiteral("mute"), 2, [this](const QStringList& parts) {
        if (parts.size() == 1) {
            status();
            return;
        }
        bool on = false;
        if (readBool(parts.at(1), &on))
            m_cell->put(0, 0, on ? 1 : 0);
    });
}

void TciCommandMute::status()
{
    emit message(QStringLiteral("mute:%1;").arg(m_state.mute() ? QStringLiteral("true") : QStringLiteral("false")));
}

} // namespace Kestrova
