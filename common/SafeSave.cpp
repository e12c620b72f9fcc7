#include "SafeSave.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeSave {

namespace {

// Temporary files are the target's name, this mark and six random letters.
const QLatin1String tempMark(".tmp-");
constexpr int tempRandom = 6;

FileCalls g_systemCalls;
FileCalls* g_calls = &g_systemCalls;

QByteArray nativeName(const QString& path)
{
    return QFile::encodeName(path);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("SafeSave", text);
}


// Gives the new file open at `fd` the owner and group of `target` when that
// exists and they differ from this process's (a run as root over a user's
// files leaves them the user's), and a new file those of its folder. A file of another user that this process
// cannot give back is refused: false, with the reason. A group that cannot
// be kept is the process's.
bool keepOwner(int fd, const QString& target, QString* reason)
{
    struct stat st {};
    if (::stat(nativeName(target).constData(), &st) != 0) {
        // A new file in a folder of another user (root's run in the user's
        // settings folder) is the folder's owner's, where this process can
        // give it to them.
        struct stat folder {};
        if (::stat(nativeName(QFileInfo(target).absolutePath()).constData(), &folder) == 0 &&
            folder.st_uid != ::geteuid() && ::fchown(fd, folder.st_uid, folder.st_gid) != 0)
            ::fchown(fd, folder.st_uid, gid_t(-1));
        return true;
    }
    if (st.st_uid == ::geteuid() && st.st_gid == ::getegid())
        return true;
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, st.st_uid, gid_t(-1)) != 0 &&
        st.st_uid != ::geteuid()) {
        *reason = tr("%1 belongs to another user (uid %2) and was left as it is; give it back to your user "
                     "(chown) to save it")
                      .arg(QDir::toNativeSeparators(target))
                      .arg(st.st_uid);
        return false;
    }
    // A change of owner drops the set-id bits: the mode again.
    ::fchmod(fd, st.st_mode & 07777);
    return true;
}

// What a file of mode `mode` is, for a message.
QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return tr("a FIFO (named pipe)");
    if (S_ISCHR(mode))
        return tr("a character device");
    if (S_ISBLK(mode))
        return tr("a block device");
    if (S_ISDIR(mode))
        return tr("a folder");
    if (S_ISSOCK(mode))
        return tr("a socket");
    return tr("no regular file");
}

QString notRegularText(const QString& path, mode_t mode)
{
    return tr("%1 is %2, not a regular file").arg(QDir::toNativeSeparators(path), kindOf(mode));
}

// Why an existing `target` cannot be read (its permission, a broken disk);
// empty when it can or does not exist. What could not be read is never
// replaced: the new file would hold less than the old one did.
QString unreadable(const QString& target)
{
    const QString odd = notRegular(target);
    if (!odd.isEmpty())
        return tr("%1 and was left as it is").arg(odd);
    const int fd = ::open(nativeName(target).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return QString();
    }
    if (errno == ENOENT)
        return QString();
    return tr("%1 cannot be read (%2) and was left as it is").arg(QDir::toNativeSeparators(target), errorText(errno));
}

// A new empty file beside `target` (created, never an existing one), open
// for writing, with the permissions of `target` when that exists.
int createTemp(const QString& target, QString* path, QString* reason)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = tempName(target);
        const int fd = ::open(nativeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st {};
            if (::stat(nativeName(target).constData(), &st) == 0)
                ::fchmod(fd, st.st_mode & 07777);
            *path = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            *reason = errorText(errno);
            return -1;
        }
    }
    *reason = tr("no free name for a temporary file");
    return -1;
}

// Writes all of `data`, syncs it to disk when asked and closes `fd`; every
// step is checked. `fd` is closed in any case. `systemWrites`: the writes
// are the system's own, not the replaceable calls'.
bool finish(int fd, const QByteArray& data, bool sync, QString* reason, bool systemWrites = false)
{
    const char* next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const qint64 written = systemWrites ? g_systemCalls.write(fd, next, left) : g_calls->write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *reason = written < 0 ? errorText(errno) : tr("nothing could be written");
            g_calls->close(fd);
            return false;
        }
        // A short write is followed by a write of the rest, which then
        // reports why it failed.
        next += written;
        left -= written;
    }
    if (sync && g_calls->sync(fd) != 0) {
        *reason = errorText(errno);
        g_calls->close(fd);
        return false;
    }
    if (g_calls->close(fd) != 0) {
        *reason = errorText(errno);
        return false;
    }
    return true;
}

// Makes a rename in `path`'s folder last; failing that only risks the old
// name after a power loss.
void syncFolder(const QString& path)
{
    const int fd = ::open(nativeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QByteArray streamed(const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

// Whether `stored`, as read back from the file, can be the value `meant`
// that was set. Plain values and lists of them come back as text, others
// with their type; what cannot be compared counts as found (a file cut short
// shows in its missing keys and line end anyway).
bool sameValue(const QVariant& meant, const QVariant& stored)
{
    if (meant.userType() == stored.userType())
        return meant == stored || streamed(meant) == streamed(stored);
    if (stored.userType() == QMetaType::QString && meant.canConvert<QString>())
        return meant.toString() == stored.toString();
    if (stored.userType() == QMetaType::QStringList && meant.canConvert<QStringList>())
        return meant.toStringList() == stored.toStringList();
    return true;
}

// Whether the file QSettings wrote (`bytes`, parsed into `settings`) holds
// exactly the keys and values `meant`. QSettings ends every line of its
// files, so a file cut anywhere but after a line lacks its last line end;
// one cut after a line lacks keys.
bool holdsExactly(const QByteArray& bytes, const QSettings& settings, const QHash<QString, QVariant>& meant)
{
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        return false;
    const QStringList keys = settings.allKeys();
    if (keys.size() != meant.size())
        return false;
    for (const QString& key : keys) {
        const auto it = meant.constFind(key);
        if (it == meant.constEnd() || !sameValue(*it, settings.value(key)))
            return false;
    }
    return true;
}

} // namespace

RemoveOnExit::~RemoveOnExit()
{
    if (!m_path.isEmpty())
        ::unlink(nativeName(m_path).constData());
}

qint64 FileCalls::write(int fd, const char* data, qint64 size)
{
    return ::write(fd, data, static_cast<size_t>(size));
}

int FileCalls::sync(int fd)
{
    return ::fsync(fd);
}

int FileCalls::close(int fd)
{
    return ::close(fd);
}

void FileCalls::settingsWritten(const QString&)
{
}

void setFileCalls(FileCalls* calls)
{
    g_calls = calls ? calls : &g_systemCalls;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString tempName(const QString& target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = target + tempMark;
    for (int i = 0; i < tempRandom; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

QString linkTarget(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // As the system does, a chain of links ends after 40 of them.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(nativeName(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray to(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(nativeName(current).constData(), to.data(), size_t(to.size()));
        if (n <= 0 || n >= to.size())
            return current;
        to.truncate(int(n));
        const QString next = QFile::decodeName(to);
        current = QDir::cleanPath(QFileInfo(next).isAbsolute() ? next : QFileInfo(current).absolutePath() + '/' + next);
    }
    return current;
}

bool renameOver(const QString& from, const QString& to, QString* reason)
{
    // A link stays a link: its target is replaced, only when that is a
    // file (never a device or a FIFO the link leads to).
    const QString target = linkTarget(to);
    const QString odd = notRegular(target);
    if (!odd.isEmpty()) {
        *reason = tr("%1 and was left as it is").arg(odd);
        return false;
    }
    if (::rename(nativeName(from).constData(), nativeName(target).constData()) != 0) {
        *reason = errorText(errno);
        return false;
    }
    syncFolder(target);
    return true;
}

bool readWhole(const QString& path, QByteArray* data, QString* reason)
{
    // Opened without waiting (a FIFO would wait for a writer) and read only
    // when it is a regular file.
    const int fd = ::open(nativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = errorText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = notRegularText(path, st.st_mode);
        ::close(fd);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *reason = file.errorString();
        ::close(fd);
        return false;
    }
    *data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

QString notRegular(const QString& path)
{
    struct stat st {};
    if (::stat(nativeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    return notRegularText(path, st.st_mode);
}

bool makeFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    QStringList missing;
    QString existing = path;
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).absolutePath()) {
        missing.prepend(existing);
        existing = QFileInfo(existing).absolutePath();
    }
    for (const QString& next : std::as_const(missing)) {
        const QByteArray name = nativeName(next);
        if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        giveToFolderOwner(next);
    }
    return QFileInfo(path).isDir();
}

void giveToFolderOwner(const QString& path)
{
    struct stat above {};
    const QByteArray name = nativeName(path);
    if (::stat(nativeName(QFileInfo(path).absolutePath()).constData(), &above) != 0 ||
        (above.st_uid == ::geteuid() && above.st_gid == ::getegid()))
        return;
    if (::chown(name.constData(), above.st_uid, above.st_gid) != 0)
        ::chown(name.constData(), above.st_uid, gid_t(-1));
}

bool isUtf8(const QByteArray& data)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

void useFileEncoding(QSettings& settings)
{
    QByteArray data;
    QString why;
    if (!readWhole(settings.fileName(), &data, &why) || isUtf8(data))
        settings.setIniCodec("UTF-8");
}

bool writeFile(const QString& path, const QByteArray& data, QString* reason)
{
    QString why;
    QString temp;
    const QString target = linkTarget(path);
    const QString odd = notRegular(target);
    if (!odd.isEmpty()) {
        if (reason)
            *reason = tr("%1 and was left as it is").arg(odd);
        return false;
    }
    const int fd = createTemp(target, &temp, &why);
    if (fd >= 0) {
        RemoveOnExit removeTemp(temp);
        if (!keepOwner(fd, target, &why))
            ::close(fd);
        else if (finish(fd, data, true, &why) && renameOver(temp, target, &why)) {
            removeTemp.release();
            return true;
        }
    }
    if (reason)
        *reason = why;
    return false;
}

bool prepareSettings(const QString& requested, const QByteArray& base, const std::function<void(QSettings&)>& fill,
                     QString* prepared, QByteArray* bytes, QString* failedStep, QString* reason, bool utf8)
{
    QString& why = *reason;
    const auto failed = [failedStep](const char* step) {
        *failedStep = QString::fromLatin1(step);
        return false;
    };
    // A link's target is written, beside the target.
    const QString target = linkTarget(requested);
    why = unreadable(target);
    if (!why.isEmpty())
        return failed("reading the file to replace");

    // As QSettings does, a missing folder is made.
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo::exists(folder))
        makeFolder(folder);
    QString scratch;
    int fd = createTemp(target, &scratch, &why);
    if (fd < 0)
        return failed("creating a scratch copy");
    RemoveOnExit removeScratch(scratch);
    if (!finish(fd, base, false, &why))
        return failed("writing a scratch copy");
    // An older file in Latin-1 is read as such, and written in ASCII.
    utf8 = utf8 && isUtf8(base);

    QHash<QString, QVariant> meant;
    {
        QSettings settings(scratch, QSettings::IniFormat);
        if (utf8)
            settings.setIniCodec("UTF-8");
        fill(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            why = (settings.status() == QSettings::AccessError ? tr("%1 could not be written")
                                                               : tr("%1 could not be read"))
                      .arg(QFileInfo(target).fileName());
            return failed("writing the settings");
        }
        for (const QString& key : settings.allKeys())
            meant.insert(key, settings.value(key));
    }
    g_calls->settingsWritten(scratch);

    // Read back under a name QSettings has not seen, so that what is on
    // disk is parsed rather than what QSettings keeps in memory.
    QString checked;
    fd = createTemp(target, &checked, &why);
    if (fd < 0)
        return failed("creating a scratch copy");
    RemoveOnExit removeChecked(checked);
    if (!finish(fd, QByteArray(), false, &why) || !renameOver(scratch, checked, &why))
        return failed("renaming the scratch copy");
    removeScratch.release();
    if (!readWhole(checked, bytes, &why))
        return failed("reading the written settings");
    {
        QSettings back(checked, QSettings::IniFormat);
        if (utf8)
            back.setIniCodec("UTF-8");
        if (back.status() != QSettings::NoError || !holdsExactly(*bytes, back, meant)) {
            why = tr("%1 was written incompletely (is the disk full?)").arg(QFileInfo(target).fileName());
            return failed("checking the written settings");
        }
    }
    // QSettings syncs its file but does not say when that failed (and a
    // second sync no longer sees the error): the checked bytes go into a
    // file of our own, whose every write and sync is checked. (What a full
    // disk does to a file of these bytes showed in QSettings' write already;
    // the replaceable calls stand for that write, and for this sync.)
    QString final;
    fd = createTemp(target, &final, &why);
    if (fd < 0)
        return failed("creating the new file");
    RemoveOnExit removeFinal(final);
    if (!keepOwner(fd, target, &why)) {
        ::close(fd);
        return failed("keeping the file's owner");
    }
    if (!finish(fd, *bytes, true, &why, true))
        return failed("syncing the settings");
    removeFinal.release();
    *prepared = final;
    return true;
}

// QSettings keeps what it parsed of a file by its path and parses it again
// only when its size or modification time (in milliseconds) differs. The
// file system stamps with a coarse clock, so a file replaced within the same
// tick by one of the same size would still be read as the old one in this
// process: the replacement is then stamped a millisecond after the old file.
static void stampAfter(const QString& replacement, const QString& target)
{
    struct stat old {};
    struct stat fresh {};
    if (::stat(nativeName(target).constData(), &old) != 0 ||
        ::stat(nativeName(replacement).constData(), &fresh) != 0)
        return;
    const auto ms = [](const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    if (ms(fresh.st_mtim) > ms(old.st_mtim))
        return;
    const qint64 later = ms(old.st_mtim) + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(later / 1000), long(later % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, nativeName(replacement).constData(), times, 0);
}

bool writeSettings(const QString& path, const std::function<void(QSettings&)>& fill, QString* reason,
                   const QByteArray& base)
{
    QString prepared, step, why;
    QByteArray bytes;
    if (prepareSettings(path, base, fill, &prepared, &bytes, &step, &why)) {
        stampAfter(prepared, linkTarget(path));
        if (renameOver(prepared, path, &why))
            return true;
        ::unlink(nativeName(prepared).constData());
    }
    if (reason)
        *reason = why;
    return false;
}

bool parsesWhole(const QString& path)
{
    if (!notRegular(path).isEmpty())
        return false;
    const auto parses = [](const QString& file) {
        QSettings settings(file, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError)
            return false;
        settings.allKeys();
        return settings.status() == QSettings::NoError;
    };
    const QString alias = tempName(QDir::tempPath() + QStringLiteral("/settings-check"));
    if (::symlink(nativeName(QFileInfo(path).absoluteFilePath()).constData(), nativeName(alias).constData()) != 0)
        return parses(path);
    RemoveOnExit removeAlias(alias);
    return parses(alias);
}

QString keepDamaged(const QString& path)
{
    const QString target = linkTarget(path);
    // A file that cannot be opened is refused by the save itself.
    if (!QFileInfo::exists(target) || !unreadable(target).isEmpty() || parsesWhole(target))
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = target + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = target + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    QByteArray data;
    QString why;
    if (!readWhole(target, &data, &why) || !writeFile(aside, data, &why)) {
        qWarning("%s does not read wholly and could not be kept aside: %s", qPrintable(target), qPrintable(why));
        return QString();
    }
    qWarning("%s did not read wholly: it was kept as %s before it was saved again", qPrintable(target),
             qPrintable(aside));
    return aside;
}

QString folderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return tr("%1 is not a folder").arg(QDir::toNativeSeparators(folder));
    if (!info.exists() && !makeFolder(folder)) {
        // The part of the path that is in the way, or the folder that
        // refuses a new entry, says why.
        QString existing = folder;
        while (!existing.isEmpty() && !QFileInfo::exists(existing))
            existing = QFileInfo(existing).absolutePath();
        if (QFileInfo(existing).isFile())
            return tr("%1 is not a folder").arg(QDir::toNativeSeparators(existing));
        const QString probe = tempName(existing + QStringLiteral("/.probe"));
        const int fd = ::open(nativeName(probe).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return tr("%1 cannot be created: %2").arg(QDir::toNativeSeparators(folder), errorText(errno));
        ::close(fd);
        ::unlink(nativeName(probe).constData());
        return tr("%1 cannot be created").arg(QDir::toNativeSeparators(folder));
    }
    const QString probe = tempName(folder + QStringLiteral("/.probe"));
    const int fd = ::open(nativeName(probe).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return tr("%1 cannot be written: %2").arg(QDir::toNativeSeparators(folder), errorText(errno));
    ::close(fd);
    ::unlink(nativeName(probe).constData());
    return QString();
}

QStringList removeStale(const QStringList& files)
{
    QStringList removed;
    // This writer's temporary name, and what QSettings made beside one it
    // wrote: its own temporary file (six letters and digits) or its lock;
    // besides, the temporary name of earlier versions' writer (".new").
    static const QRegularExpression ours(QStringLiteral("^tmp-[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6}|\\.lock)?$"));
    for (const QString& file : files) {
        const QFileInfo info(file);
        const QDir folder = info.absoluteDir();
        const QString name = info.fileName();
        const QStringList candidates =
            folder.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& candidate : candidates) {
            const QString rest = candidate.mid(name.size() + 1);
            const QString path = folder.filePath(candidate);
            // Only regular files: a FIFO or a device under such a name is
            // no file a save left.
            struct stat st {};
            if (::lstat(nativeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (rest == QLatin1String("lock") || rest.endsWith(QLatin1String(".lock"))) {
                if (!ours.match(rest).hasMatch() && rest != QLatin1String("lock"))
                    continue;
                // QLockFile takes over (and so removes) a lock only when its
                // process is gone.
                QLockFile lock(path);
                lock.setStaleLockTime(0);
                if (lock.tryLock(0)) {
                    lock.unlock();
                    removed << candidate;
                } else if (rest != QLatin1String("lock") && st.st_size == 0 && QFile::remove(path)) {
                    // A writer killed between making its temporary file's
                    // lock and writing its process into it left it empty,
                    // which QLockFile never takes as stale: no live writer
                    // leaves its lock empty (and the instance guard keeps a
                    // second program off the folder).
                    removed << candidate;
                }
                continue;
            }
            if ((ours.match(rest).hasMatch() || rest == QLatin1String("new")) && QFile::remove(path))
                removed << candidate;
        }
    }
    return removed;
}

} // namespace SafeSave
