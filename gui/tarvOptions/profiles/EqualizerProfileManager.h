#pragma once

#include "EqualizerProfileItem.h"
#include "NamedRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

// The named transmit equalizer profiles. The store always begins with the
// built-in "Default" record, followed by those read from its INI file, in
// file order; a stored "Default" does not replace the built-in one. The
// program has one store, instance(), on "tx_equalizer_profiles.ini" in the
// settings folder. Names compare exactly; no two records share a name and
// none has an empty name. Names are stored as UTF-8 bytes; stored values are
// limited to their bounds (gains -20 .. 20 dB, frequencies 20 .. 20000 Hz,
// qualities 0.01 .. 30). The built-in record can be removed for the run.
class EqualizerProfileManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* fileName = "tx_equalizer_profiles.ini";

    static EqualizerProfileManager* instance();

    explicit EqualizerProfileManager(const QString& path, QObject* parent = nullptr);

    QString path() const { return m_path; }
    QStringList profilesNames() const;
    // A copy of the record of that name, or a default-constructed record.
    EqualizerProfileItem profile(const QString& name) const;
    bool append(const EqualizerProfileItem& item);
    bool remove(const QString& name);
    bool replace(const EqualizerProfileItem& item);
    int index(const QString& name) const;

    // Replaces the file with every record, the default included, in one
    // step; a failure keeps the old file, is logged and gives false.
    // False, with the reason in `error`, when the file could not be saved.
    bool writeSettings(QString* error = nullptr) const;

    static EqualizerProfileItem readItem(const QSettings& settings);
    static void writeItem(QSettings& settings, const EqualizerProfileItem& item);

signals:
    // A record left the store (every panel drops its entry).
    void profileRemoved(const QString& name);

private:
    void readSettings();

    QString m_path;
    NamedRecords<EqualizerProfileItem> m_items;
};
