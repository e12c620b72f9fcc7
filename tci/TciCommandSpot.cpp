#include "TciCommandSpot.h"

#include "SpotServer.h"
#include "TciCommandReading.h"
#include "TciTrxState.h"

namespace Kestrova {

using namespace TciReading;

namespace {

// Items of exactly two parts whose first is word: handle gets the second.
template <typename Handle>
bool takeTwoParts(QStringList& list, const QString& word, Handle handle)
{
    return takeEachItem(list, [&](const QString& item) {
        const QStringList parts = partsOf(item, word, 2);
        if (parts.size() != 2)
            return false;
        handle(parts.at(1));
        return true;
    });
}

} // namespace

// ---- spot ---------------------------------------------------------------------------------

TciCommandSpot::TciCommandSpot(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

bool TciCommandSpot::process(QStringList& list)
{
    return takeTwoParts(list, QStringLiteral("spot"), [](const QString& fields) {
        const QStringList f = fields.split(QLatin1Char(','), Qt::SkipEmptyParts);
        unsigned int hz = 0;
        unsigned int argb = 0;
        if (f.size() != 5 || !readUInt(f.at(2), &hz) || !readUInt(f.at(3), &argb))
            return;
        // The top byte (alpha) is not used: spots are opaque.
        SpotServer::instance()->append(Spot(f.at(0).toUpper(), f.at(1), hz, QColor(QRgb(argb)), QString(f.at(4))));
    });
}

// ---- spot_delete -------------------------------------------------------------------------

TciCommandSpotDelete::TciCommandSpotDelete(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

bool TciCommandSpotDelete::process(QStringList& list)
{
    return takeTwoParts(list, QStringLiteral("spot_delete"),
                        [](const QString& callsign) { SpotServer::instance()->remove(callsign.toUpper()); });
}

// ---- spot_clear ----------------------------------------------------------------------------

TciCommandSpotClear::TciCommandSpotClear(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
}

bool TciCommandSpotClear::process(QStringList& list)
{
    const bool taken = takeWord(list, QStringLiteral("spot_clear"), [] {});
    if (taken)
        m_state.clearSpot();
    return taken;
}

// ---- clicked_on_spot -------------------------------------------------------------------------

TciCommandClickSpot::TciCommandClickSpot(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    m_notify = connect(&state, &TciTrxState::clickedOnSpot, this, [this](const QString& call, qulonglong hz) {
        emit message(QStringLiteral("clicked_on_spot:%1,%2;").arg(call).arg(hz));
    });
}

TciCommandClickSpot::~TciCommandClickSpot()
{
    disconnect(m_notify);
}

} // namespace Kestrova
