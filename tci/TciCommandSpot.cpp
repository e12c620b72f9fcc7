/*
 * Collects a client's spot requests in a batch and hands them to the program-wide store at a
 * limited rate. The spot, delete and clear commands only check and split the text, then call the
 * batch they share; its timer, or its destruction, triggers flush, which clears the store if asked
 * and then appends what waits. Deletes reach the store at once. The click command works the other
 * way, from a signal of the state to a message.
 */
#include "TciCommandSpot.h"

#include "SpotServer.h"
#include "TciCommandReading.h"
#include "TciTrxState.h"

#include <QTimerEvent>

#include <algorithm>

namespace Kestrova {

using namespace TciReading;

namespace {

// Items of exactly two parts whose first is word: handle gets the second.
template <typename Handle>
bool takeTwoParts(QStringList& list, const QString& word, Handle handle)
{
    // True marks the item as taken even if handle then rejects its fields; false is for items that
    // do not split into the word and one further part.
    return takeEachItem(list, [&](const QString& item) {
        const QStringList parts = partsOf(item, word, 2);
        if (parts.size() != 2)
            return false;
        handle(parts.at(1));
        return true;
    });
}

} // namespace

// ---- the batch ------------------------------------------------------------------------

TciSpotBatch::TciSpotBatch() = default;

TciSpotBatch::~TciSpotBatch()
{
    // The commands hold the batch by shared pointer, so this runs when the last of them goes.
    flush();
}

void TciSpotBatch::add(Spot&& spot)
{
    const QString call = spot.callsign();
    // The replaced spot is erased and the new one appended, not written in its place, so it counts
    // as the newest when the list is trimmed from the front.
    m_spots.erase(std::remove_if(m_spots.begin(), m_spots.end(),
                                 [&](const Spot& waiting) { return waiting.callsign() == call; }),
                  m_spots.end());
    m_spots.append(std::move(spot));
    // At least one is kept, or a maximum of 0 would erase the spot just added. With a maximum of 3
    // and four waiting, the first one goes.
    const int keep = std::max(1, SpotServer::instance()->maximum());
    if (m_spots.size() > keep)
        m_spots.erase(m_spots.begin(), m_spots.begin() + (m_spots.size() - keep));
    arm();
}

void TciSpotBatch::remove(const QString& callsign)
{
    // The waiting spots must go as well as the stored ones, or the next flush would put the
    // station back.
    const QString key = Spot::key(callsign);
    m_spots.erase(std::remove_if(m_spots.begin(), m_spots.end(),
                                 [&](const Spot& waiting) { return Spot::key(waiting.callsign()) == key; }),
                  m_spots.end());
    // The store tells its views only when a spot went.
    SpotServer::instance()->remove(callsign);
}

void TciSpotBatch::clear()
{
    m_spots.clear();
    // Only remembered here: for spot A, clear, spot B, A is dropped now, and flush empties the
    // store before it appends B.
    m_clear = true;
    arm();
}

void TciSpotBatch::arm()
{
    // A running timer keeps its deadline. Restarting it at each request would put the flush off
    // for as long as requests come faster than the period.
    if (!m_timer.isActive())
        m_timer.start(PeriodMs, this);
}

void TciSpotBatch::flush()
{
    // The timer repeats by itself; stopping it makes it fire once per arm(), so an idle connection
    // has no ticks.
    m_timer.stop();
    SpotServer* store = SpotServer::instance();
    if (m_clear) {
        m_clear = false;
        store->clear();
    }
    QList<Spot> spots;
    // Empties the member before the first append, so the loop runs over a list that no later add
    // or clear can change.
    spots.swap(m_spots);
    for (Spot& spot : spots)
        store->append(std::move(spot));
}

void TciSpotBatch::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        flush();
    else
        QObject::timerEvent(event);
}

// ---- spot ---------------------------------------------------------------------------------

TciCommandSpot::TciCommandSpot(TciParserAbstract& parser, TciTrxState& state, QObject* parent,
                               std::shared_ptr<TciSpotBatch> batch)
    : TciParserCommandAbsract(parser, state, parent)
    , m_batch(batch ? std::move(batch) : std::make_shared<TciSpotBatch>())
{
}

bool TciCommandSpot::process(QStringList& list)
{
    return takeTwoParts(list, QStringLiteral("spot"), [this](const QString& fields) {
        // Empty fields vanish in the split, so a spot with an empty mode has four fields and is
        // dropped, as is one whose text contains a comma (six).
        const QStringList f = fields.split(QLatin1Char(','), Qt::SkipEmptyParts);
        unsigned int hz = 0;
        unsigned int argb = 0;
        if (f.size() != 5 || !readUInt(f.at(2), &hz) || !readUInt(f.at(3), &argb) || !Spot::isCallsign(f.at(0)))
            return;
        // The top byte (alpha) is not used: spots are opaque.
        m_batch->add(Spot(f.at(0).toUpper(), f.at(1), hz, QColor(QRgb(argb)), QString(f.at(4))));
    });
}

// ---- spot_delete -------------------------------------------------------------------------

TciCommandSpotDelete::TciCommandSpotDelete(TciParserAbstract& parser, TciTrxState& state, QObject* parent,
                                           std::shared_ptr<TciSpotBatch> batch)
    : TciParserCommandAbsract(parser, state, parent)
    , m_batch(batch ? std::move(batch) : std::make_shared<TciSpotBatch>())
{
}

bool TciCommandSpotDelete::process(QStringList& list)
{
    return takeTwoParts(list, QStringLiteral("spot_delete"),
                        [this](const QString& callsign) { m_batch->remove(callsign.toUpper()); });
}

// ---- spot_clear ----------------------------------------------------------------------------

TciCommandSpotClear::TciCommandSpotClear(TciParserAbstract& parser, TciTrxState& state, QObject* parent,
                                         std::shared_ptr<TciSpotBatch> batch)
    : TciParserCommandAbsract(parser, state, parent)
    , m_batch(batch ? std::move(batch) : std::make_shared<TciSpotBatch>())
{
}

bool TciCommandSpotClear::process(QStringList& list)
{
    // The store is cleared here, on this connection's thread, so that the
    // spots the client sends after the clear stay (a clear through the
    // window would come after them).
    const bool taken = takeWord(list, QStringLiteral("spot_clear"), [] {});
    if (taken)
        m_batch->clear();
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
