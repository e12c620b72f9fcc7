#include "TciCellTable.h"

#include "ValueTimeout.h"

namespace Kestrova {

TciCellTable::TciCellTable(Deliver deliver, unsigned int period)
    : m_deliver(std::move(deliver))
    , m_period(period)
{
}

TciCellTable::~TciCellTable()
{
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
        m_connections << QObject::connect(cell.get(), &ValueTimeout::valueChanged3, cell.get(),
                                          [this](uint id, uint id2, const QVariant& v) { m_deliver(id, id2, v); },
                                          Qt::DirectConnection);
        found = m_cells.emplace(key, std::move(cell)).first;
    }
    found->second->setValue(value);
}

int TciCellTable::count() const
{
    return static_cast<int>(m_cells.size());
}

} // namespace Kestrova
