#pragma once

#include <QList>
#include <QMetaObject>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

namespace Kestrova {

class ValueTimeout;

// The coalescing cells of one setter command, one per transceiver (channel 0)
// or per transceiver and channel, made on the first value put for their key
// and kept until the table goes. Every cell delivers its value through the
// one handler, on the thread the table lives on. The command bounds the keys
// before it puts a value, so a client cannot make cells at will.
class TciCellTable
{
public:
    using Deliver = std::function<void(unsigned int trx, unsigned int channel, const QVariant& value)>;

    // period: ms, 10..1000 (ValueTimeout's limits).
    explicit TciCellTable(Deliver deliver, unsigned int period = 100);
    // Breaks every cell connection first, then frees the cells; a pending
    // value is dropped.
    ~TciCellTable();
    TciCellTable(const TciCellTable&) = delete;
    TciCellTable& operator=(const TciCellTable&) = delete;

    void put(unsigned int trx, unsigned int channel, const QVariant& value);
    int count() const;

private:
    Deliver m_deliver;
    unsigned int m_period;
    std::map<std::pair<unsigned int, unsigned int>, std::unique_ptr<ValueTimeout>> m_cells;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace Kestrova
