#pragma once

#include "TciParserCommandAbsract.h"

#include <QList>
#include <QMetaObject>

#include <memory>

// One integer per transceiver: "rit_offset", "xit_offset" (Hz),
// "sql_level" (dB), "ctcss_mode", "ctcss_rx_tone", "ctcss_tx_tone" (tone
// index) and "ctcss_level" (percent). One family: WORD:TRX queries,
// WORD:TRX,VALUE sets through a 100 ms cell per transceiver (after the
// command's own check), every change of the state is reported to every
// client. A set for a transceiver at or beyond the count is dropped before
// a cell is made.
namespace Kestrova {

class TciCellTable;

class TciCommandOffset : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    using Getter = int (TciTrxState::*)(unsigned int) const;
    using Setter = void (TciTrxState::*)(unsigned int, int);
    using Changed = void (TciTrxState::*)(uint, int);

    // What the command does with a value before its cell: passes it, refuses
    // it outside low..high, or limits it to low..high.
    struct Check
    {
        enum Kind { Pass, Refuse, Clamp } kind = Pass;
        int low = 0;
        int high = 0;
    };

    ~TciCommandOffset() override;
    bool process(QStringList& list) override;
    QString word() const override { return m_word; }
    void status() override;
    void currentStatus(int trx);
    int cellCount() const;

signals:
    void valueChanged(unsigned int trx, int value);

protected:
    TciCommandOffset(const QString& word, int maxParts, Check check, Getter getter, Setter setter, Changed changed,
                     TciParserAbstract& parser, TciTrxState& state, QObject* parent);

private:
    const QString m_word;
    const int m_maxParts;
    const Check m_check;
    const Getter m_getter;
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandRitOffset : public TciCommandOffset
{
    Q_OBJECT
public:
    TciCommandRitOffset(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandXitOffset : public TciCommandOffset
{
    Q_OBJECT
public:
    TciCommandXitOffset(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandSqlLevel : public TciCommandOffset
{
    Q_OBJECT
public:
    TciCommandSqlLevel(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandCtcssMode : public TciCommandOffset
{
    Q_OBJECT
public:
    TciCommandCtcssMode(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandCtcssRxTone : public TciCommandOffset
{
    Q_OBJECT
public:
    TciCommandCtcssRxTone(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandCtcssTxTone : public TciCommandOffset
{
    Q_OBJECT
public:
    TciCommandCtcssTxTone(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandCtcssLevel : public TciCommandOffset
{
    Q_OBJECT
public:
    TciCommandCtcssLevel(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

} // namespace Kestrova
