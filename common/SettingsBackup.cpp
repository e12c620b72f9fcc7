#include "SettingsBackup.h"

#include "Common.h"
#include "TarvWarning.h"
#include "TestSeam.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>
#include <QVariant>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest name a file in the settings folder may have (NAME_MAX of the
// file systems the program runs on).
constexpr int nameMax = 255;
// Temporary files are the target's name, this mark and six random letters.
const QLatin1String tempMark(".tmp-");
constexpr int tempRandom = 6;
// QSettings writes the scratch copy through a temporary file of its own, the
// scratch file's name and ".XXXXXX".
constexpr int settingsTempSuffix = 7;

SettingsBackup::FileCalls g_systemCalls;
SettingsBackup::FileCalls* g_calls = &g_systemCalls;

QString errorText(int error)
{
    return qt_error_string(error);
}

QByteArray nativeName(const QString& path)
{
    return QFile::encodeName(path);
}

QString tempName(const QString& target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = target + tempMark;
    for (int i = 0; i < tempRandom; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// Removes a temporary file when it goes out of scope, unless released.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString path = QString()) : m_path(std::move(path)) {}
    ~RemoveOnExit()
    {
        if (!m_path.isEmpty())
            ::unlink(nativeName(m_path).constData());
    }
    void reset(const QString& path) { m_path = path; }
    void release() { m_path.clear(); }

private:
    QString m_path;
};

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
    *reason = QStringLiteral("no free name for a temporary file");
    return -1;
}

// Writes all of `data`, syncs it to disk when asked and closes `fd`; every
// step is checked. `fd` is closed in any case.
bool finish(int fd, const QByteArray& data, bool sync, QString* reason)
{
    const char* next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const qint64 written = g_calls->write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *reason = written < 0 ? errorText(errno) : QStringLiteral("nothing could be written");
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
// name after a power loss, which the start rule handles.
void syncFolder(const QString& path)
{
    const int fd = ::open(nativeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool renameOver(const QString& from, const QString& to, QString* reason)
{
    if (::rename(nativeName(from).constData(), nativeName(to).constData()) != 0) {
        *reason = errorText(errno);
        return false;
    }
    syncFolder(to);
    return true;
}

// The whole file; false with the reason when it cannot be read.
bool readWhole(const QString& path, QByteArray* data, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    *data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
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

qint64 SettingsBackup::FileCalls::write(int fd, const char* data, qint64 size)
{
    return ::write(fd, data, static_cast<size_t>(size));
}

int SettingsBackup::FileCalls::sync(int fd)
{
    return ::fsync(fd);
}

int SettingsBackup::FileCalls::close(int fd)
{
    return ::close(fd);
}

void SettingsBackup::FileCalls::settingsWritten(const QString&)
{
}

void SettingsBackup::setFileCalls(FileCalls* calls)
{
    g_calls = calls ? calls : &g_systemCalls;
}

SettingsBackup* SettingsBackup::instance()
{
    static SettingsBackup backup;
    return &backup;
}

SettingsBackup::SettingsBackup()
    : m_original(Common::settingsPath() + "/options.ini")
    , m_work(m_original + ".back")
    , m_md5(m_work + ".md5")
    , m_read(m_work)
{
}

void SettingsBackup::setSettingsFile(const QString& name)
{
    if (name == m_original)
        return;
    m_original = name;
    m_work = name + ".back";
    m_md5 = m_work + ".md5";
    m_read = m_work;
}

QString SettingsBackup::settingsFile() const
{
    return m_work;
}

QStringList SettingsBackup::allFiles() const
{
    return {m_original, m_work, m_md5};
}

QString SettingsBackup::readFile() const
{
    return m_read;
}

QStringList SettingsBackup::reservedNames()
{
    // The language choice, the band plan, the memory channels and the
    // transmit processing and equaliser profiles.
    return {QStringLiteral("lang.ini"), QStringLiteral("itu.ini"), QStringLiteral("mem_base.ini"),
            QStringLiteral("tx_proc_profiles.ini"), QStringLiteral("tx_equalizer_profiles.ini")};
}

bool SettingsBackup::nameFits(const QString& fileName)
{
    // The longest derived name: the scratch copy beside the work copy while
    // QSettings writes it through its own temporary file.
    const int longest = int(nativeName(fileName + ".back").size()) + tempMark.size() + tempRandom + settingsTempSuffix;
    return longest <= nameMax;
}

bool SettingsBackup::init(QString* reason)
{
    // Temporary files of a save that was cut short. (Another instance saving
    // at this very moment would find its temporary file gone and report a
    // failed save, never a damaged file.)
    const QDir folder = QFileInfo(m_work).absoluteDir();
    for (const QString& file : allFiles()) {
        const QString prefix = QFileInfo(file).fileName() + tempMark;
        for (const QString& name : folder.entryList({prefix + '*'}, QDir::Files | QDir::Hidden | QDir::System)) {
            if (name.startsWith(prefix))
                QFile::remove(folder.filePath(name));
        }
    }

    m_read = m_work;
    const bool verified = checkBecup();
    const QString source = verified ? m_work : m_original;
    const QString target = verified ? m_original : m_work;
    if (!QFile::exists(source))
        return true;
    QByteArray have, want;
    QString why;
    if (QFile::exists(target) && readWhole(source, &want, &why) && readWhole(target, &have, &why) && have == want)
        return true;
    if (replaceFile(source, target, &why))
        return true;
    // A work copy that could not be restored is not read; the last good copy
    // is (and a verified work copy is intact anyway).
    if (!verified)
        m_read = m_original;
    if (reason)
        *reason = why;
    return false;
}

bool SettingsBackup::checkBecup() const
{
    if (!QFile::exists(m_work))
        return false;
    QFile work(m_work);
    if (!work.open(QIODevice::ReadOnly)) {
        TARV_WARNING() << " Failed to open settingsWork file!";
        return false;
    }
    const QByteArray digest = md5(work.readAll());
    work.close();
    QFile sum(m_md5);
    if (!sum.open(QIODevice::ReadOnly)) {
        TARV_WARNING() << " Failed to open MD5 file!";
        return false;
    }
    const QByteArray stored = sum.readAll();
    sum.close();
    return stored.size() == digest.size() && stored == digest;
}

bool SettingsBackup::calcMD5(QString* reason)
{
    if (!QFile::exists(m_work))
        return true;
    QByteArray data;
    QString why;
    if (!readWhole(m_work, &data, &why) || !writeFile(m_md5, md5(data), &why)) {
        TARV_WARNING() << " Failed to write the digest of " << m_work << ": " << why;
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}

bool SettingsBackup::existsBecup() const
{
    return QFile::exists(m_work);
}

bool SettingsBackup::moveOriginalToBecup(QString* reason)
{
    return !QFile::exists(m_original) || replaceFile(m_original, m_work, reason);
}

bool SettingsBackup::moveBecupToOriginal(QString* reason)
{
    return !QFile::exists(m_work) || replaceFile(m_work, m_original, reason);
}

void SettingsBackup::importOldSettings()
{
}

bool SettingsBackup::save(const std::function<void(QSettings&)>& write, QString* reason)
{
    QString step, why;
    if (saveSteps(write, &step, &why))
        return true;
    TARV_WARNING() << " Failed to save " << m_work << " (" << step << "): " << why;
    if (reason)
        *reason = why;
    return false;
}

bool SettingsBackup::saveSteps(const std::function<void(QSettings&)>& write, QString* failedStep, QString* reason)
{
    QString& why = *reason;
    const auto failed = [failedStep](const QString& step) {
        *failedStep = step;
        return false;
    };

    // The scratch copy starts as the settings in force, so that the groups
    // of components that do not write now are kept.
    QByteArray base;
    if (QFile::exists(m_read) && !readWhole(m_read, &base, &why))
        return failed(QStringLiteral("reading the current settings"));
    QString scratch;
    int fd = createTemp(m_work, &scratch, &why);
    if (fd < 0)
        return failed(QStringLiteral("creating a scratch copy"));
    RemoveOnExit removeScratch(scratch);
    if (!finish(fd, base, false, &why))
        return failed(QStringLiteral("writing a scratch copy"));

    QHash<QString, QVariant> meant;
    {
        QSettings settings(scratch, QSettings::IniFormat);
        write(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            why = settings.status() == QSettings::AccessError ? tr("the settings file could not be written")
                                                              : tr("the settings file could not be read");
            return failed(QStringLiteral("writing the settings"));
        }
        for (const QString& key : settings.allKeys())
            meant.insert(key, settings.value(key));
    }
    g_calls->settingsWritten(scratch);

    // Read back under a name QSettings has not seen, so that what is on
    // disk is parsed rather than what QSettings keeps in memory.
    QString checked;
    fd = createTemp(m_work, &checked, &why);
    if (fd < 0)
        return failed(QStringLiteral("creating a scratch copy"));
    RemoveOnExit removeChecked(checked);
    if (!finish(fd, QByteArray(), false, &why) || !renameOver(scratch, checked, &why))
        return failed(QStringLiteral("renaming the scratch copy"));
    removeScratch.release();
    QByteArray bytes;
    if (!readWhole(checked, &bytes, &why))
        return failed(QStringLiteral("reading the written settings"));
    {
        const QSettings back(checked, QSettings::IniFormat);
        if (back.status() != QSettings::NoError || !holdsExactly(bytes, back, meant)) {
            why = tr("the settings file was written incompletely (is the disk full?)");
            return failed(QStringLiteral("checking the written settings"));
        }
    }
    fd = ::open(nativeName(checked).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = errorText(errno);
        return failed(QStringLiteral("syncing the settings"));
    }
    if (!finish(fd, QByteArray(), true, &why))
        return failed(QStringLiteral("syncing the settings"));

    // The old work copy stays reachable under a second name until the new
    // one has its digest, so that a failed digest can put it back.
    QString previous;
    if (QFile::exists(m_work)) {
        for (int attempt = 0; attempt < 100 && previous.isEmpty(); ++attempt) {
            const QString candidate = tempName(m_work);
            if (::link(nativeName(m_work).constData(), nativeName(candidate).constData()) == 0)
                previous = candidate;
            else if (errno != EEXIST)
                break;
        }
    }
    RemoveOnExit removePrevious(previous);
    if (!renameOver(checked, m_work, &why))
        return failed(QStringLiteral("replacing the work copy"));
    removeChecked.release();
    m_read = m_work;

    if (TestSeam::stallBeforeChecksum()) {
        TestSeam::report(QStringLiteral("settings written, checksum pending"));
        for (;;)
            QThread::sleep(1);
    }
    if (!writeFile(m_md5, md5(bytes), &why)) {
        if (!previous.isEmpty() && renameOver(previous, m_work, &why))
            removePrevious.release();
        return failed(QStringLiteral("writing the digest"));
    }
    return true;
}

bool SettingsBackup::writeFile(const QString& path, const QByteArray& data, QString* reason)
{
    QString why;
    QString temp;
    const int fd = createTemp(path, &temp, &why);
    if (fd >= 0) {
        RemoveOnExit removeTemp(temp);
        if (finish(fd, data, true, &why) && renameOver(temp, path, &why)) {
            removeTemp.release();
            return true;
        }
    }
    if (reason)
        *reason = why;
    return false;
}

bool SettingsBackup::replaceFile(const QString& from, const QString& to, QString* reason)
{
    QByteArray data;
    QString why;
    if (!readWhole(from, &data, &why)) {
        TARV_WARNING() << " Failed to copy " << from << " to " << to << ": " << why;
        if (reason)
            *reason = why;
        return false;
    }
    if (!writeFile(to, data, &why)) {
        TARV_WARNING() << " Failed to copy " << from << " to " << to << ": " << why;
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}

void recursive_copy(const QString& from, const QString& to)
{
    const QDir source(from);
    for (const QString& name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir().mkpath(to + "/" + name);
        recursive_copy(from + "/" + name, to + "/" + name);
    }
    for (const QString& name : source.entryList(QDir::Files)) {
        if (QFileInfo(name).completeSuffix() == QLatin1String("wav"))
            continue;
        QFile::copy(from + "/" + name, to + "/" + name);
    }
}
