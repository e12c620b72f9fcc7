#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Keeps the main settings file crash-safe with three files in the settings
// folder: the last good copy ("options.ini"), the work copy every component
// reads and writes ("options.ini.back") and the raw 16-byte MD5 digest of the
// work copy after its last complete save ("options.ini.back.md5"). At start
// a work copy whose digest matches becomes the new last good copy; any other
// work copy is replaced by the last good copy. Files are replaced atomically
// (written beside the target and renamed over it), so a crash at any moment
// leaves either the old or the new complete file.
class SettingsBackup : public QObject
{
    Q_OBJECT
public:
    static SettingsBackup* instance();

    // `name` is the full path of the last good copy; the work copy is
    // name + ".back", its digest name + ".back.md5".
    void setSettingsFile(const QString& name);
    // The work copy: the file components open with QSettings.
    QString settingsFile() const;
    // Last good copy, work copy, digest, in this order.
    QStringList allFiles() const;

    // The start rule: a verified work copy replaces the last good copy,
    // otherwise the last good copy replaces the work copy. When the file to
    // copy from does not exist nothing is copied or deleted (on a first start,
    // or when a first save was cut short before its digest: that work copy is
    // all there is and stays).
    void init();
    // Whether the work copy exists and matches its digest.
    bool checkBecup() const;
    // Writes the digest of the work copy.
    void calcMD5();
    bool existsBecup() const;
    // Replace the work copy by the last good copy / the last good copy by the
    // work copy. A missing source leaves the target as it is.
    void moveOriginalToBecup();
    void moveBecupToOriginal();
    // Nothing to import on this platform.
    void importOldSettings();

    // Replaces `to` by a copy of `from` without ever leaving `to` missing or
    // half written. Failures are logged; false when nothing was replaced.
    static bool replaceFile(const QString& from, const QString& to);

private:
    SettingsBackup();

    QString m_original;
    QString m_work;
    QString m_md5;
};

// Copies the folder tree below `from` into `to`: every sub-folder is created,
// every file copied except WAVE recordings ("wav" suffix); existing files in
// `to` are kept.
void recursive_copy(const QString& from, const QString& to);
