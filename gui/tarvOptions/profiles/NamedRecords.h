#pragma once

#include "ProfileFile.h"
#include "ProfileValues.h"

#include <QList>
#include <QSettings>
#include <QStringList>

// The list a profile store keeps: records in store order, looked up by their
// exact name; no two share a name and none has an empty one. The store file
// is a count key followed by one numbered group a record ("0", "1", ...).
template <class Item>
class NamedRecords
{
public:
    QStringList names() const
    {
        QStringList n;
        for (const Item& item : m_items)
            n << item.name();
        return n;
    }

    int index(const QString& name) const
    {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items.at(i).name() == name)
                return i;
        return -1;
    }

    // A copy of the record of that name, or a default-constructed record.
    Item find(const QString& name) const
    {
        const int i = index(name);
        return i >= 0 ? m_items.at(i) : Item();
    }

    // Adds at the end unless the name is held already (or empty).
    bool append(const Item& item)
    {
        if (item.name().isEmpty() || index(item.name()) >= 0)
            return false;
        m_items.append(item);
        return true;
    }

    bool remove(const QString& name)
    {
        const int i = index(name);
        if (i < 0)
            return false;
        m_items.removeAt(i);
        return true;
    }

    // Overwrites the record of the item's name; false when there is none.
    bool replace(const Item& item)
    {
        const int i = index(item.name());
        if (i < 0)
            return false;
        m_items[i] = item;
        return true;
    }

    // Calls `read(settings)` inside each numbered group the file's count
    // names; `read` appends what it finds.
    template <class Read>
    static void readGroups(const QString& path, const QString& countKey, Read read)
    {
        // Only a regular file is opened (a FIFO would hold the caller).
        if (!ProfileFile::readable(path))
            return;
        QSettings settings(path, QSettings::IniFormat);
        for (const QString& group : ProfileValues::numberedGroups(settings, countKey)) {
            settings.beginGroup(group);
            read(settings);
            settings.endGroup();
        }
    }

    // Replaces the file with every record in store order, in one step.
    template <class Write>
    bool write(const QString& path, const QString& countKey, Write writeItem, QString* error = nullptr) const
    {
        return ProfileFile::replace(path, [&](QSettings& settings) {
            settings.setValue(countKey, m_items.size());
            for (int i = 0; i < m_items.size(); ++i) {
                settings.beginGroup(QString::number(i));
                writeItem(settings, m_items.at(i));
                settings.endGroup();
            }
        }, error);
    }

private:
    QList<Item> m_items;
};
