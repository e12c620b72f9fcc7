#pragma once

#include "TxProcProfileItem.h"
#include "NamedRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

// The named transmit-processing profiles, in the order they were added. The
// program has one store, instance(), on "tx_proc_profiles.ini" in the settings
// folder; it reads the file when it is first used and writes it back on
// writeSettings(). Names compare exactly (letter case counts); no two records
// share a name and none has an empty name. Names are stored as UTF-8 bytes.
class TxProcProfileManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* fileName = "tx_proc_profiles.ini";

    static TxProcProfileManager* instance();

    // A store on its own INI file, read at once (none when it is missing).
    explicit TxProcProfileManager(const QString& path, QObject* parent = nullptr);

    QString path() const { return m_path; }
    QStringList profilesNames() const;
    // A copy of the record of that name, or a default record ("Default").
    TxProcProfileItem profile(const QString& name) const;
    // Adds at the end unless the name is held already (or empty).
    bool append(const TxProcProfileItem& item);
    bool remove(const QString& name);
    // Overwrites the record of the item's name; false when there is none.
    bool replace(const TxProcProfileItem& item);
    int index(const QString& name) const;

    // Replaces the file with every record in store order, in one step (a
    // kill or a full disk leaves the old file whole); a failure keeps the old
    // file, is logged and gives false. Other files beside it stay.
    // False, with the reason in `error`, when the file could not be saved.
    bool writeSettings(QString* error = nullptr) const;

    // One record from the current group of `settings` into `item`, which
    // keeps what the group has no key for; a missing key takes the file's
    // value for it, a wrong one is limited or replaced by the key's rule.
    // Gives the name; an empty name (the group is skipped) leaves `item`.
    static QString readItem(const QSettings& settings, TxProcProfileItem* item);
    static void writeItem(QSettings& settings, const TxProcProfileItem& item);

signals:
    // A record left the store (every panel drops its entry).
    void profileRemoved(const QString& name);

private:
    void readSettings();

    QString m_path;
    NamedRecords<TxProcProfileItem> m_items;
};
