/*
 * Buffers the values of one setter command in timed cells, keyed by transceiver and channel, so
 * that a burst of sets can reach the handler as fewer calls. A put stores the value and stamps it
 * from a counter shared by all tables; the cell's signal later calls the handler. The stamps let
 * values still pending in several tables be put back in the order they came.
 */
#include "TciCellTable.h"

#include "TciParserCommandAbsract.h"
#include "ValueTimeout.h"

#include <algorithm>
#include <atomic>

namespace Kestrova {

namespace {

// The order of every put on every table: the connection's end hands its
// pending values on in the order they came.
std::atomic<quint64> puts{0};

} // namespace

TciCellTable::TciCellTable(TciParserCommandAbsract& owner, Deliver deliver, unsigned int period)
    : m_owner(owner)
    , m_deliver(std::move(deliver))
    , m_period(period)
{
    // The owner lists a bare pointer, so the destructor has to take it out again.
    m_owner.m_cellTables.push_back(this);
}

TciCellTable::~TciCellTable()
{
    auto& tables = m_owner.m_cellTables;
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_cells.clear();
}

void TciCellTable::put(unsigned int trx, unsigned int channel, const QVariant& value)
{
    const auto key = std::make_pair(trx, channel);
    auto found = m_cells.find(key);
    if (found == m_cells.end()) {
        auto cell = std::make_unique<ValueTimeout>(nullptr);
        cell->setTimeout(m_period);
        cell->id = trx;
        cell->id2 = channel;
        // The lambda captures this table, so the connection is kept for the destructor to cut.
        // Being direct, the handler has finished when the cell's emit returns.
        m_connections << QObject::connect(cell.get(), &ValueTimeout::valueChanged3, cell.get(),
                                          [this](uint id, uint id2, const QVariant& v) { m_deliver(id, id2, v); },
                                          Qt::DirectConnection);
        found = m_cells.emplace(key, Cell{std::move(cell), 0}).first;
    }
    found->second.timeout->setValue(value);
    // A further put on a key takes a new stamp: from a fresh counter, sets to A, B and A again
    // leave B at 2 and A at 3.
    found->second.order = ++puts;
}

// Counts the cells made so far, including those whose value has been handed on.
int TciCellTable::count() const
{
    return static_cast<int>(m_cells.size());
}

void TciCellTable::collectPending(std::vector<TciPendingValue>& out) const
{
    for (const auto& entry : m_cells) {
        if (entry.second.timeout->isPending())
            out.push_back(TciPendingValue{entry.second.order, const_cast<TciCellTable*>(this), entry.first.first,
                                          entry.first.second});
    }
}

QVariant TciCellTable::pending(unsigned int trx, unsigned int channel) const
{
    const auto found = m_cells.find(std::make_pair(trx, channel));
    if (found == m_cells.end() || !found->second.timeout->isPending())
        return QVariant();
    return found->second.timeout->value();
}

void TciCellTable::flush(unsigned int trx, unsigned int channel)
{
    const auto found = m_cells.find(std::make_pair(trx, channel));
    if (found != m_cells.end())
        found->second.timeout->flush();
}

void TciCellTable::drop(unsigned int trx, unsigned int channel)
{
    const auto found = m_cells.find(std::make_pair(trx, channel));
    if (found != m_cells.end())
        found->second.timeout->clear();
}

} // namespace Kestrova
