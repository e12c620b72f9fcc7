#pragma once

#include <QList>
#include <QMetaObject>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Kestrova {

class TciCellTable;
class TciParserCommandAbsract;
class ValueTimeout;

// A value a cell still holds when its connection goes, with the place of
// its put among all puts (larger is later).
struct TciPendingValue {
    quint64 order;
    TciCellTable* table;
    unsigned int trx;
    unsigned int channel;
};

// The coalescing cells of one setter command, one per transceiver (channel 0)
// or per transceiver and channel, made on the first value put for their key
// and kept until the table goes. Every cell delivers its value through the
// one handler, on the thread the table lives on. The command bounds the keys
// before it puts a value, so a client cannot make cells at will.
//
// The table is listed with its command while it lives, so that when the
// connection goes the parser can hand on what the cells still hold
// (TciParser::finish) before the command and its cells are destroyed.
class TciCellTable
{
public:
    using Deliver = std::function<void(unsigned int trx, unsigned int channel, const QVariant& value)>;

    // period: ms, 10..1000 (ValueTimeout's limits). owner outlives the table
    // (the table is a member of it).
    TciCellTable(TciParserCommandAbsract& owner, Deliver deliver, unsigned int period = 100);
    // Breaks every cell connection first, then frees the cells; a value still
    // pending then is dropped (TciParser::finish hands them on before).
    ~TciCellTable();
    TciCellTable(const TciCellTable&) = delete;
    TciCellTable& operator=(const TciCellTable&) = delete;

    void put(unsigned int trx, unsigned int channel, const QVariant& value);
    int count() const;

    // The cells holding a value not yet handed on.
    void collectPending(std::vector<TciPendingValue>& out) const;
    // The value a cell holds, or an invalid one when it holds none.
    QVariant pending(unsigned int trx, unsigned int channel) const;
    // Hands on the cell's value now, as its next tick would; nothing when it
    // holds none.
    void flush(unsigned int trx, unsigned int channel);
    // Forgets the cell's value without handing it on.
    void drop(unsigned int trx, unsigned int channel);

private:
    struct Cell {
        std::unique_ptr<ValueTimeout> timeout;
        quint64 order = 0;
    };

    TciParserCommandAbsract& m_owner;
    Deliver m_deliver;
    unsigned int m_period;
    std::map<std::pair<unsigned int, unsigned int>, Cell> m_cells;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace Kestrova
