#include "TciControl.h"

#include "TciControlItem.h"

#include <utility>

namespace Kestrova {

TciControl::TciControl(TciTrxState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
{
}

TciControl::~TciControl()
{
    // No event loop may be left to run a deferred deletion: delete here.
    const QList<TciControlItem*> items = std::exchange(m_items, {});
    for (TciControlItem* item : items) {
        disconnect(item, nullptr, this, nullptr);
        item->close();
        delete item;
    }
}

void TciControl::attach(TciControlItem* item)
{
    if (!item || m_items.contains(item))
        return;
    m_items.append(item);
    connect(item, &QObject::destroyed, this, &TciControl::onDeletedItem);
}

void TciControl::removeAll()
{
    for (TciControlItem* item : qAsConst(m_items)) {
        item->close();
        item->deleteLater();
    }
}

int TciControl::count() const
{
    return m_items.size();
}

QList<TciControlItem*> TciControl::items() const
{
    return m_items;
}

void TciControl::onDeletedItem()
{
    // Only the pointer is compared: the object is being destroyed.
    m_items.removeAll(static_cast<TciControlItem*>(sender()));
}

} // namespace Kestrova
