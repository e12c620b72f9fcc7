#pragma once

#include "TciParserCommandAbsract.h"

#include <QMetaObject>

// DX spots on the panoramas: "spot" adds or replaces the spot of a station
// (spot:CALL,MODE,HZ,ARGB,TEXT), "spot_delete" removes a station's spots,
// "spot_clear" removes all, and "clicked_on_spot" tells every client which
// spot label the user clicked. The spots live in the program-wide
// SpotServer. No command answers or adds a line to the status dump.
//
// The three setters of one connection share a TciSpotBatch: what they ask
// reaches the store in order, at most once per period, and the rest when the
// connection goes, so that a client that sends spots as fast as it can costs
// the store (and every view that follows it) a bounded rate of changes.
#include "Spot.h"

#include <QBasicTimer>
#include <QList>
#include <QObject>

#include <memory>

namespace Kestrova {

// The spot requests of one connection not yet in the store. A spot replaces
// a waiting one of the same callsign, and no more wait than the store keeps
// (the oldest waiting one goes first: the store would drop it anyway); a
// delete removes the waiting spots of the station and, at once, the stored
// ones; a clear drops what waits and clears the store at the next hand-on,
// before the spots that came after it. Lives on the connection's thread.
class TciSpotBatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int PeriodMs = 100;

    TciSpotBatch();
    // Hands on what still waits.
    ~TciSpotBatch() override;

    void add(Spot&& spot);
    void remove(const QString& callsign);
    void clear();
    // Hands what waits on to the store now.
    void flush();
    int waiting() const { return m_spots.size(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void arm();

    QList<Spot> m_spots;
    bool m_clear = false;
    QBasicTimer m_timer;
};

class TciCommandSpot : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    // batch: the connection's, shared with its other spot commands; a batch
    // of its own when none is given.
    TciCommandSpot(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr,
       std::shared_ptr<TciSpotBatch> batch = nullptr);
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("spot"); }

private:
    std::shared_ptr<TciSpotBatch> m_batch;
};

class TciCommandSpotDelete : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    // batch: the connection's, shared with its other spot commands; a batch
    // of its own when none is given.
    TciCommandSpotDelete(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr,
       std::shared_ptr<TciSpotBatch> batch = nullptr);
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("spot_delete"); }

private:
    std::shared_ptr<TciSpotBatch> m_batch;
};

class TciCommandSpotClear : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    // batch: the connection's, shared with its other spot commands; a batch
    // of its own when none is given.
    TciCommandSpotClear(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr,
       std::shared_ptr<TciSpotBatch> batch = nullptr);
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("spot_clear"); }

private:
    std::shared_ptr<TciSpotBatch> m_batch;
};

class TciCommandClickSpot : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandClickSpot(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandClickSpot() override;
    bool process(QStringList&) override { return false; }

private:
    QMetaObject::Connection m_notify;
};

} // namespace Kestrova
