#pragma once

#include <QList>
#include <QObject>

namespace Kestrova {

class TciControlItem;
class TciTrxState;

// The live connections of the server, in the order they were accepted. The
// list does not own them; an item leaves it when it is destroyed.
class TciControl : public QObject
{
    Q_OBJECT
public:
    TciControl(TciTrxState& state, QObject* parent = nullptr);
    // Closes and deletes every listed item.
    ~TciControl() override;

    // Ignores null and an item already listed.
    void attach(TciControlItem* item);
    // Closes every item and schedules its deletion.
    void removeAll();
    int count() const;
    QList<TciControlItem*> items() const;

public slots:
    // Drops a destroyed item from the list.
    void onDeletedItem(QObject* item);

private:
    TciTrxState& m_state;
    QList<TciControlItem*> m_items;
};

} // namespace Kestrova
