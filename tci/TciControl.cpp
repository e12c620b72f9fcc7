#include "TciControl.h"

#include "TciControlItem.h"

#include <algorithm>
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
    // The pointer is compared as it was listed: the object is already being
    // destroyed when this runs, so it is never cast or touched.
    connect(item, &QObject::destroyed, this, [this, item] { m_items.removeAll(item); });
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

void TciControl::onDeletedItem(QObject* item)
{
    // Compared by address only: the object is being destroyed.
    const void* gone = item;
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [gone](TciControlItem* listed) { return static_cast<const void*>(listed) == gone; }),
                  m_items.end());
}

} // namespace Kestrova
