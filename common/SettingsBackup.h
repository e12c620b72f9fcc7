#pragma once

#include "SafeSave.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QSettings;

// Keeps the main settings file crash-safe with three files in the settings
// folder: the last good copy ("options.ini"), the work copy every component
// reads and writes ("options.ini.back") and the raw 16-byte MD5 digest of the
// work copy after its last complete save ("options.ini.back.md5"). At start
// a work copy whose digest matches becomes the new last good copy; any other
// work copy is replaced by the last good copy.
//
// Every file is replaced through SafeSave, atomically and only by a complete
// file; a failure leaves the target as it was. Temporary files a crash left
// behind are removed at start.
class SettingsBackup : public QObject
{
    Q_OBJECT
public:
    // The calls the file writer makes on an open file (SafeSave's), so that
    // tests can make them fail as a full or broken disk does.
    using FileCalls = SafeSave::FileCalls;
    // Replaces the calls; null restores the system's. The caller keeps the
    // object alive while it is set.
    static void setFileCalls(FileCalls* calls);

    static SettingsBackup* instance();

    // `name` is the full path of the last good copy; the work copy is
    // name + ".back", its digest name + ".back.md5".
    void setSettingsFile(const QString& name);
    // The work copy: the file components open with QSettings.
    QString settingsFile() const;
    // Last good copy, work copy, digest, in this order.
    QStringList allFiles() const;
    // The file the settings are read from: the work copy, or the last good
    // copy while a broken work copy could not be restored from it (a full
    // disk at start).
    QString readFile() const;

    // The names of the files the program keeps its own data in, in the
    // settings folder; none of them may become a settings file.
    static QStringList reservedNames();
    // Whether a settings file called `fileName` (no folder) and every file
    // derived from it (work copy, digest, temporary files) fit the file
    // system's limit on the length of a name.
    static bool nameFits(const QString& fileName);

    // The start rule: a verified work copy replaces the last good copy,
    // otherwise the last good copy replaces the work copy. When the file to
    // copy from does not exist nothing is copied or deleted (on a first start,
    // or when a first save was cut short before its digest: that work copy is
    // all there is and stays). False, with the reason, when a copy failed;
    // the files are then as they were, and the settings are read from the
    // intact one (readFile()). Temporary files and locks that saves cut short
    // left are removed first, and a fallback to the last good copy is
    // logged. A file to read that cannot be read (damaged) is set aside once
    // under a dated name ("options.ini.damaged-20260101-120000", setAside())
    // and the settings start afresh.
    //
    // Every key of the file to read is read before it is judged (QSettings
    // parses a group only when it is asked for). What a person's editor
    // leaves is no damage: a byte-order mark is dropped, a comment line
    // starting with "#" becomes one starting with ";", and every key stays.
    // Text is read as UTF-8, an older file whose bytes are no UTF-8 as
    // Latin-1 (SafeSave::useFileEncoding()). A number key holding
    // no finite number ("nan", "inf") loses that line and so takes its
    // default. A last line without a line end is kept when it is a whole
    // line the program knows (setProgramKeys()), and dropped otherwise (a
    // save cut short); the rest is kept when it reads. What was changed is
    // logged; what was not taken is in notTaken(). A file larger than
    // maxSettingsBytes is set aside unread. A file whose permission refuses
    // this process, or a settings name that is no regular file (a FIFO, a
    // device, a folder), is neither read, copied nor set aside: refused()
    // says why, and save() refuses for this run.
    bool init(QString* reason = nullptr);
    // The value the program writes for a key of the settings ("Band/last"),
    // of the type it writes; an invalid one for a key the program does not
    // write. The start asks it only for lines it has to judge.
    using ProgramKeys = std::function<QVariant(const QString& key)>;
    void setProgramKeys(ProgramKeys keys);
    // What the last init() did not take of the file it read, one text for
    // each ("TCI/port held nan, which is no finite number"); empty when it
    // took all.
    QStringList notTaken() const;
    // Whether refused() is about a name that is no regular file (rather than
    // a permission).
    bool refusedNoFile() const;
    // The name the last init() kept an unreadable settings file under;
    // empty when none was.
    QString setAside() const;
    // Why it was set aside: empty for a damaged file, else the text.
    QString setAsideWhy() const;
    // Why the settings could not be read and will not be saved in this run
    // (a file of another user); empty when they can.
    QString refused() const;
    // The most a start reads of a settings file.
    static constexpr qint64 maxSettingsBytes = 8 << 20;
    // The copies set aside of one file kept at most; older ones are removed.
    static constexpr int maxSetAside = 3;
    // Whether the work copy exists and matches its digest.
    bool checkBecup() const;
    // Writes the digest of the work copy as it is on disk.
    bool calcMD5(QString* reason = nullptr);
    bool existsBecup() const;
    // Replace the work copy by the last good copy / the last good copy by the
    // work copy. A missing source leaves the target as it is. False, with the
    // reason, when the copy failed; the target is then unchanged.
    bool moveOriginalToBecup(QString* reason = nullptr);
    bool moveBecupToOriginal(QString* reason = nullptr);
    // Nothing to import on this platform.
    void importOldSettings();

    // Saves the settings. `write` sets them on a QSettings over a scratch
    // copy of the current settings (readFile()) beside the work copy; what
    // the scratch file then holds is read back and compared, key by key, with
    // what QSettings meant to write (QSettings itself does not always notice
    // a full disk), synced to disk, and renamed over the work copy; then the
    // digest of exactly those bytes is written. False, with the reason, when
    // anything failed: the work copy and its digest are then as before (a
    // work copy replaced before its digest failed is put back).
    bool save(const std::function<void(QSettings&)>& write, QString* reason = nullptr);

    // Replaces `path` by a file holding `data`, atomically and only when
    // every step succeeded. False, with the reason, otherwise (the caller
    // reports it); `path` is then unchanged.
    static bool writeFile(const QString& path, const QByteArray& data, QString* reason = nullptr);
    // Replaces `to` by a copy of `from` in the same way. Failures are logged;
    // false, with the reason, when nothing was replaced.
    static bool replaceFile(const QString& from, const QString& to, QString* reason = nullptr);

private:
    SettingsBackup();
    // save() without the report: the step that failed and why.
    bool saveSteps(const std::function<void(QSettings&)>& write, QString* failedStep, QString* reason);
    void setAsideDamaged();
    // Mends what an editor or a cut save left in the file to read (see
    // init()) and writes it back; true when the file, mended or not, reads.
    bool mend();
    // `data` mended; what was changed and what was not taken are added.
    QByteArray mended(const QByteArray& data, QStringList* changes);
    // Whether `line` of the group `group` is a whole line: one key the
    // program writes, with a value of the kind it writes.
    bool wholeLine(const QByteArray& group, const QByteArray& line);

    QString m_original;
    QString m_work;
    QString m_md5;
    QString m_read;
    QString m_setAside;
    QString m_setAsideWhy;
    QString m_refused;
    bool m_refusedNoFile = false;
    QStringList m_notTaken;
    ProgramKeys m_programKeys;
};

// Copies the folder tree below `from` into `to`: every sub-folder is created,
// every file copied except WAVE recordings ("wav" suffix); existing files in
// `to` are kept.
void recursive_copy(const QString& from, const QString& to);
