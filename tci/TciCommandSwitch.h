#pragma once

#include "TciParserCommandAbsract.h"

#include <QList>
#include <QMetaObject>

#include <memory>

// The on/off switches of a transceiver: "rit_enable", "xit_enable",
// "split_enable", "sql_enable", "rx_mute" and "ctcss_enable". One family:
// WORD:TRX queries, WORD:TRX,true|false sets through a 100 ms cell per
// transceiver, every change of the state is reported to every client. A set
// for a transceiver at or beyond the count is dropped before a cell is made.
namespace Kestrova {

class TciCellTable;

class TciCommandSwitch : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    using Getter = bool (TciTrxState::*)(unsigned int) const;
    using Setter = void (TciTrxState::*)(unsigned int, bool);
    using Changed = void (TciTrxState::*)(uint, bool);

    ~TciCommandSwitch() override;
    bool process(QStringList& list) override;
    QString word() const override { return m_word; }
    void status() override;
    void currentStatus(int trx);
    int cellCount() const;

signals:
    void valueChanged(unsigned int trx, bool state);

protected:
    TciCommandSwitch(const QString& word, Getter getter, Setter setter, Changed changed, TciParserAbstract& parser,
                     TciTrxState& state, QObject* parent);

private:
    const QString m_word;
    const Getter m_getter;
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandRitEnable : public TciCommandSwitch
{
    Q_OBJECT
public:
    TciCommandRitEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandXitEnable : public TciCommandSwitch
{
    Q_OBJECT
public:
    TciCommandXitEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandSplitEnable : public TciCommandSwitch
{
    Q_OBJECT
public:
    TciCommandSplitEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandSqlEnable : public TciCommandSwitch
{
    Q_OBJECT
public:
    TciCommandSqlEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandRxMute : public TciCommandSwitch
{
    Q_OBJECT
public:
    TciCommandRxMute(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandCtcssEnable : public TciCommandSwitch
{
    Q_OBJECT
public:
    TciCommandCtcssEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

} // namespace Kestrova
