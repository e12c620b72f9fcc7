#pragma once

#include "TciParserCommandAbsract.h"

#include <QList>
#include <QMetaObject>

#include <memory>

// The frequency commands of a connection: "vfo" (the tuned frequency of a
// channel), "dds" (a transceiver's oscillator, the centre of its panorama)
// and "if" (a channel's offset from it). A query is answered at once to this
// connection; a set goes to the state through a coalescing cell (at most one
// value per 100 ms and key) and is refused, with the current line, while the
// transceiver transmits. A set for a transceiver or channel at or beyond the
// counts is dropped before any cell is made. Every change of the state is
// reported to every connection.
namespace Kestrova {

class TciCellTable;

class TciCommandVfo : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandVfo(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandVfo() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("vfo"); }
    void status() override;
    // trx or channel below 0: all of them; at or above the counts: nothing.
    void currentStatus(int trx, int channel);
    QString command(int trx, int channel);
    int cellCount() const;

signals:
    void vfoChanged(unsigned int trx, unsigned int channel, double value);

private:
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandDds : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandDds(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandDds() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("dds"); }
    void status() override;
    void currentStatus(int trx);
    int cellCount() const;

signals:
    void ddsChanged(unsigned int trx, double value);

private:
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandIf : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandIf(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandIf() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("if"); }
    void status() override;
    void currentStatus(int trx, int channel);
    QString command(int trx, int channel);
    int cellCount() const;

signals:
    void ifChanged(unsigned int trx, unsigned int channel, double value);

private:
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

} // namespace Kestrova
