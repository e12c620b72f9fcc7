#pragma once

#include "TciParserCommandAbsract.h"

#include <QList>
#include <QMetaObject>

#include <memory>

// The main volume ("volume", -60..0 dB) and mute ("mute", true or false) of
// the whole application. The word alone queries; WORD:VALUE sets through a
// 100 ms cell; every change of the state is reported to every client. A
// volume that does not read as a whole number, and a mute word other than
// "true" or "false", change nothing.
namespace Kestrova {

class TciCellTable;

class TciCommandVolume : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandVolume(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandVolume() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("volume"); }
    void status() override;

private:
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cell;
};

class TciCommandMute : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandMute(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandMute() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("mute"); }
    void status() override;

private:
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cell;
};

} // namespace Kestrova
