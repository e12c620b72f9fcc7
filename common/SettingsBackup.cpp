#include "SettingsBackup.h"

#include "Common.h"
#include "SafeSave.h"
#include "TarvWarning.h"
#include "TestSeam.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
// Temporary files of the safe save are the target's name, ".tmp-" and six
// random letters.
constexpr int tempSuffix = 11;
// QSettings writes the scratch copy through a temporary file of its own, the
// scratch file's name and ".XXXXXX".
constexpr int settingsTempSuffix = 7;

QByteArray nativeName(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

using SafeSave::RemoveOnExit;

// Whether QSettings can read the file at `path` (a missing file can).
// QSettings keeps what it parsed by name and reports no error for a file it
// has parsed before: the file is parsed through a link of a new name.
bool readable(const QString& path)
{
    if (!QFile::exists(path))
        return true;
    const QString alias = SafeSave::tempName(QDir::tempPath() + QStringLiteral("/settings-check"));
    if (::symlink(nativeName(QFileInfo(path).absoluteFilePath()).constData(), nativeName(alias).constData()) != 0)
        return QSettings(path, QSettings::IniFormat).status() == QSettings::NoError;
    RemoveOnExit removeAlias(alias);
    const QSettings settings(alias, QSettings::IniFormat);
    return settings.status() == QSettings::NoError;
}

} // namespace

void SettingsBackup::setFileCalls(FileCalls* calls)
{
    SafeSave::setFileCalls(calls);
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
    const int longest = int(nativeName(fileName + ".back").size()) + tempSuffix + settingsTempSuffix;
    return longest <= nameMax;
}

bool SettingsBackup::init(QString* reason)
{
    // What saves that were cut short left beside the files the program
    // keeps in the settings folder. (Another
    // instance saving at this very moment would find its temporary file gone
    // and report a failed save, never a damaged file; the instance guard
    // keeps a second one off the folder anyway.)
    QStringList saved = allFiles();
    const QDir folder = QFileInfo(m_original).absoluteDir();
    for (const QString& name : reservedNames() + QStringList{QStringLiteral("fft-wisdom.txt")})
        saved << folder.filePath(name);
    for (const QString& name : SafeSave::removeStale(saved))
        TARV_WARNING() << " Removed " << name << ", left by a save that was cut short";

    m_read = m_work;
    m_setAside.clear();
    const bool verified = checkBecup();
    if (!verified && QFile::exists(m_work) && QFile::exists(m_original))
        TARV_WARNING() << " " << m_work << " does not match its digest (the last run did not end cleanly):"
                       << " the settings are taken from the last good copy " << m_original;
    const QString source = verified ? m_work : m_original;
    const QString target = verified ? m_original : m_work;
    QString why;
    bool copied = true;
    if (QFile::exists(source)) {
        QByteArray have, want;
        const bool same = QFile::exists(target) && SafeSave::readWhole(source, &want, &why) &&
                          SafeSave::readWhole(target, &have, &why) && have == want;
        if (!same && !replaceFile(source, target, &why)) {
            copied = false;
            // A work copy that could not be restored is not read; the last
            // good copy is (and a verified work copy is intact anyway).
            if (!verified)
                m_read = m_original;
        }
    }
    if (!readable(m_read))
        setAsideDamaged();
    if (!copied && reason)
        *reason = why;
    return copied;
}

void SettingsBackup::setAsideDamaged()
{
    // Kept once under a dated name for the user to look at; the program then
    // runs on its defaults and saves afresh.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QByteArray kept;
    QString why;
    for (const QString& file : {m_original, m_work}) {
        if (!QFile::exists(file) || readable(file))
            continue;
        QByteArray data;
        if (!kept.isNull() && SafeSave::readWhole(file, &data, &why) && data == kept) {
            // The other file of the pair holds the same bytes.
            QFile::remove(file);
            continue;
        }
        const QString aside = file + QStringLiteral(".damaged-") + stamp;
        if (!SafeSave::renameOver(file, aside, &why)) {
            TARV_WARNING() << " Failed to set the unreadable " << file << " aside: " << why;
            continue;
        }
        SafeSave::readWhole(aside, &kept, &why);
        if (kept.isNull())
            kept = QByteArray("");
        TARV_WARNING() << " " << file << " could not be read; it was kept as " << aside;
        if (m_setAside.isEmpty())
            m_setAside = aside;
    }
    QFile::remove(m_md5);
    m_read = m_work;
}

QString SettingsBackup::setAside() const
{
    return m_setAside;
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
    if (!SafeSave::readWhole(m_work, &data, &why) || !writeFile(m_md5, md5(data), &why)) {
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
    if (QFile::exists(m_read) && !SafeSave::readWhole(m_read, &base, &why))
        return failed(QStringLiteral("reading the current settings"));
    QString checked;
    QByteArray bytes;
    if (!SafeSave::prepareSettings(m_work, base, write, &checked, &bytes, failedStep, &why))
        return false;
    RemoveOnExit removeChecked(checked);

    // The old work copy stays reachable under a second name until the new
    // one has its digest, so that a failed digest can put it back.
    QString previous;
    if (QFile::exists(m_work)) {
        for (int attempt = 0; attempt < 100 && previous.isEmpty(); ++attempt) {
            const QString candidate = SafeSave::tempName(m_work);
            if (::link(nativeName(m_work).constData(), nativeName(candidate).constData()) == 0)
                previous = candidate;
            else if (errno != EEXIST)
                break;
        }
    }
    RemoveOnExit removePrevious(previous);
    if (!SafeSave::renameOver(checked, m_work, &why))
        return failed(QStringLiteral("replacing the work copy"));
    removeChecked.release();
    m_read = m_work;

    if (TestSeam::stallBeforeChecksum()) {
        TestSeam::report(QStringLiteral("settings written, checksum pending"));
        for (;;)
            QThread::sleep(1);
    }
    if (!writeFile(m_md5, md5(bytes), &why)) {
        if (!previous.isEmpty() && SafeSave::renameOver(previous, m_work, &why))
            removePrevious.release();
        return failed(QStringLiteral("writing the digest"));
    }
    return true;
}

bool SettingsBackup::writeFile(const QString& path, const QByteArray& data, QString* reason)
{
    return SafeSave::writeFile(path, data, reason);
}

bool SettingsBackup::replaceFile(const QString& from, const QString& to, QString* reason)
{
    QByteArray data;
    QString why;
    if (!SafeSave::readWhole(from, &data, &why)) {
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
