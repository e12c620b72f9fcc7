#pragma once

#include "TciParserCommandAbsract.h"

#include <QMetaObject>

// DX spots on the panoramas: "spot" adds or replaces the spot of a station
// (spot:CALL,MODE,HZ,ARGB,TEXT), "spot_delete" removes a station's spots,
// "spot_clear" removes all, and "clicked_on_spot" tells every client which
// spot label the user clicked. The spots live in the program-wide
// SpotServer. No command answers or adds a line to the status dump.
namespace Kestrova {

class TciCommandSpot : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandSpot(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("spot"); }
};

class TciCommandSpotDelete : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandSpotDelete(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("spot_delete"); }
};

class TciCommandSpotClear : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandSpotClear(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("spot_clear"); }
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
