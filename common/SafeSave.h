#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QSettings;

// The one way the program replaces a file it keeps: the new content goes
// into a temporary file beside the target ("<file>.tmp-XXXXXX"), every
// write, the sync to disk and the close are checked, and only then is it
// renamed over the target. On any failure the temporary file is removed, the
// target stays as it was and the reason is returned for the caller to show;
// a crash at any moment leaves either the old or the new complete file.
namespace SafeSave {

// The calls the writer makes on an open file, so that tests can make them
// fail as a full or broken disk does. Each behaves as its system call.
class FileCalls
{
public:
    virtual ~FileCalls() = default;
    // Bytes written, possibly fewer than `size`; -1 with errno set.
    virtual qint64 write(int fd, const char* data, qint64 size);
    // 0, or -1 with errno set.
    virtual int sync(int fd);
    virtual int close(int fd);
    // After QSettings has written a scratch copy at `path` (where it may
    // have been cut short by a full disk without saying so).
    virtual void settingsWritten(const QString& path);
};
// Removes a (temporary) file when it goes out of scope, unless released.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString path = QString()) : m_path(std::move(path)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    void release() { m_path.clear(); }

private:
    QString m_path;
};

// Replaces the calls; null restores the system's. The caller keeps the
// object alive while it is set.
void setFileCalls(FileCalls* calls);

// Replaces `path` by a file holding `data`. False, with the reason, when
// anything failed; `path` is then unchanged.
bool writeFile(const QString& path, const QByteArray& data, QString* reason = nullptr);

// Replaces `path` by an INI file: it starts as `base` (the groups nobody
// writes now are kept), `fill` sets values on a QSettings over it, and what
// is on disk is then read back and compared key by key with what QSettings
// meant to write (QSettings itself does not always notice a full disk). A
// missing folder is made, as QSettings makes it. False, with the reason,
// when anything failed; `path` is then unchanged.
bool writeSettings(const QString& path, const std::function<void(QSettings&)>& fill, QString* reason = nullptr,
                   const QByteArray& base = QByteArray());

// The first steps of writeSettings(): the checked file, synced to disk,
// under a temporary name beside `target` (in `*prepared`), and its bytes.
// An existing target that cannot be read is refused (what could not be read
// is never replaced by less); the new file gets the target's owner, or is
// refused when this process cannot give it that owner.
// The caller renames it over the target (renameOver) or removes it.
// `utf8`: the file is written as UTF-8 text, for a file read with
// useFileEncoding(); else, and for a `base` whose bytes are no UTF-8 (an
// older file in Latin-1, read so), with QSettings' own encoding (text
// beyond ASCII escaped, so that the file is ASCII and reads as UTF-8 too).
bool prepareSettings(const QString& target, const QByteArray& base, const std::function<void(QSettings&)>& fill,
                     QString* prepared, QByteArray* bytes, QString* failedStep, QString* reason, bool utf8 = false);

// rename(2) and a sync of the folder; false with the reason. A link `to`
// stays: its target is replaced.
bool renameOver(const QString& from, const QString& to, QString* reason);
// Where the links that `path` names lead (`path` itself, made absolute, when
// it is no link): the file a save replaces.
QString linkTarget(const QString& path);
// A temporary name beside `target` that is not in use yet.
QString tempName(const QString& target);
// The whole file; false with the reason when it cannot be read. Only a
// regular file is read: a FIFO, a device or a folder under the name is
// refused without waiting on it (notRegular()).
bool readWhole(const QString& path, QByteArray* data, QString* reason);
// Why `path` (its links followed) is no file the program may read or
// replace: "... is a FIFO (named pipe), not a regular file"; empty when it
// is a regular file or does not exist. The saves refuse such a target and
// leave it as it is; the readers do not open it.
QString notRegular(const QString& path);
// Makes `folder` and the folders above it that are missing. Each new folder
// gets the owner and group of the folder above it when those are not this
// process's (root's first run in a user's home leaves the user's folders).
// False when it could not be made.
bool makeFolder(const QString& folder);
// Gives `path`, a file this process has just made, the owner and group of
// its folder when those are not this process's (root's run in a user's
// settings folder).
void giveToFolderOwner(const QString& path);
// Sets the text encoding QSettings reads and writes the file of `settings`
// with: UTF-8, as a person types it in an editor; Latin-1 for an older file
// whose bytes are no UTF-8. Called before anything is read.
void useFileEncoding(QSettings& settings);
// Whether `data` is UTF-8 text (ASCII is).
bool isUtf8(const QByteArray& data);

// Removes what a save of one of `files` that was cut short (a kill, a power
// loss) left beside it, by the exact names the program gives them: this
// writer's temporary "<file>.tmp-XXXXXX", the temporary file and lock
// QSettings made beside such a file ("<file>.tmp-XXXXXX.YYYYYY",
// "<file>.tmp-XXXXXX.lock"), the lock "<file>.lock" QSettings takes on a
// file it writes in place, and the "<file>.new" of earlier versions.
// Any other name beside a file is a person's (a copy "options.ini.myCopy")
// and stays; so does a lock a live process holds. The names removed are
// returned.
QStringList removeStale(const QStringList& files);

// Whether QSettings reads every key of the INI file at `path` (a missing
// file does). QSettings parses a group only when asked for it, and a file
// it parsed before not again: the file is parsed afresh, every key read.
bool parsesWhole(const QString& path);
// Before a list that was read from `path` is saved over it: when the file
// there does not read wholly, a copy of it is kept beside it
// ("<file>.damaged-<date>-<time>") and its name returned; else empty.
QString keepDamaged(const QString& path);

// Why no file can be saved in `folder` (created when missing): "Not a
// directory", "Read-only file system", ...; empty when one can. A probe
// file is created and removed.
QString folderProblem(const QString& folder);

// The text of an errno value ("No space left on device").
QString errorText(int error);

} // namespace SafeSave
