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

#include <algorithm>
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

enum class Verdict { Good, Damaged, TooLarge, Refused };

// Whether QSettings reads the whole file at `path` (a missing file does),
// not too large to read, or refuses this process. `why` gets the reason of
// a file that cannot be opened.
Verdict judge(const QString& path, QString* why = nullptr)
{
    const QByteArray name = nativeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT)
            return Verdict::Good;
        if (why)
            *why = SafeSave::errorText(errno);
        return Verdict::Refused;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = SafeSave::errorText(errno);
        return Verdict::Refused;
    }
    ::close(fd);
    if (st.st_size > SettingsBackup::maxSettingsBytes)
        return Verdict::TooLarge;
    return SafeSave::parsesWhole(path) ? Verdict::Good : Verdict::Damaged;
}

// Whether two files hold the same bytes, read a piece at a time.
bool sameContent(const QString& a, const QString& b)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    while (!first.atEnd()) {
        const QByteArray piece = first.read(1 << 20);
        if (piece.isEmpty() || piece != second.read(piece.size()))
            return false;
    }
    return true;
}

// A name for a copy set aside that no file has yet.
QString freeAsideName(const QString& file, const QString& stamp)
{
    // Copies of the same second are numbered on from the last of them (an
    // older one of that second may have been removed already).
    const QString base = file + QStringLiteral(".damaged-") + stamp;
    const QFileInfo info(base);
    int last = 0;
    for (const QString& name : info.absoluteDir().entryList({info.fileName() + QStringLiteral("*")},
                                                             QDir::Files | QDir::Hidden | QDir::System)) {
        const QString rest = name.mid(info.fileName().size());
        last = std::max(last, rest.isEmpty() ? 1 : rest.mid(1).toInt());
    }
    return last == 0 ? base : base + QLatin1Char('-') + QString::number(last + 1);
}

// Removes the oldest copies set aside of `file` beyond `keep`.
void boundSetAside(const QString& file, int keep)
{
    const QFileInfo info(file);
    const QDir folder = info.absoluteDir();
    QStringList copies =
        folder.entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files | QDir::Hidden);
    // Newest first by the date and time in the name; the copies of one
    // second by their number.
    std::stable_sort(copies.begin(), copies.end(), [](const QString& a, const QString& b) {
        const QString stampA = a.section(QStringLiteral(".damaged-"), -1);
        const QString stampB = b.section(QStringLiteral(".damaged-"), -1);
        if (stampA.left(15) != stampB.left(15))
            return stampA.left(15) > stampB.left(15);
        return stampA.mid(16).toInt() > stampB.mid(16).toInt();
    });
    for (int i = keep; i < copies.size(); ++i) {
        if (QFile::remove(folder.filePath(copies.at(i))))
            TARV_WARNING() << " Removed the old copy " << folder.filePath(copies.at(i)) << " (" << keep
                           << " copies set aside are kept)";
    }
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
    m_setAsideWhy.clear();
    m_refused.clear();
    // A file this process may not read (one of another user, after a run
    // as root) is whole as far as anyone knows: nothing is copied over it,
    // set aside or saved in this run.
    for (const QString& file : {m_work, m_original}) {
        QString why;
        if (judge(file, &why) == Verdict::Refused) {
            m_refused = tr("%1 cannot be read (%2)").arg(QDir::toNativeSeparators(file), why);
            TARV_WARNING() << " " << m_refused << ": the settings are neither read nor saved in this run";
            m_read = file;
            return true;
        }
    }
    // A file larger than a start reads is set aside before anything reads
    // it (its digest, the start's copy).
    if (QFileInfo(m_work).size() > maxSettingsBytes || QFileInfo(m_original).size() > maxSettingsBytes)
        setAsideDamaged();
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
    const Verdict verdict = judge(m_read);
    if (verdict == Verdict::Good)
        dropCutLine();
    else if (verdict == Verdict::TooLarge || !dropCutLine())
        setAsideDamaged();
    if (!copied && reason)
        *reason = why;
    return copied;
}

bool SettingsBackup::dropCutLine()
{
    QByteArray data;
    QString why;
    if (!SafeSave::readWhole(m_read, &data, &why) || data.isEmpty() || data.endsWith('\n'))
        return false;
    // QSettings ends every line it writes: one that does not end was cut.
    const QByteArray whole = data.left(data.lastIndexOf('\n') + 1);
    const QString candidate = SafeSave::tempName(m_read);
    RemoveOnExit removeCandidate(candidate);
    if (!writeFile(candidate, whole, &why) || judge(candidate) != Verdict::Good)
        return false;
    // Both files of the pair held the cut file after the start's copy: both
    // lose the cut line, and the work copy gets its digest.
    QByteArray other;
    const QString pair = m_read == m_work ? m_original : m_work;
    const bool pairSame = SafeSave::readWhole(pair, &other, &why) && other == data;
    if (!SafeSave::renameOver(candidate, m_read, &why))
        return false;
    removeCandidate.release();
    if (pairSame)
        writeFile(pair, whole, &why);
    if (m_read == m_work || pairSame)
        calcMD5();
    TARV_WARNING() << " " << m_read << " ended inside a line (it was cut short): the line \""
                   << QString::fromUtf8(data.mid(whole.size(), 80)) << "\" was dropped, the rest is kept";
    return true;
}

void SettingsBackup::setAsideDamaged()
{
    // Kept once under a dated name for the user to look at; the program then
    // runs on its defaults and saves afresh.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept;
    QString why;
    for (const QString& file : {m_original, m_work}) {
        const Verdict verdict = judge(file);
        if (!QFile::exists(file) || verdict == Verdict::Good || verdict == Verdict::Refused)
            continue;
        if (verdict == Verdict::TooLarge && m_setAsideWhy.isEmpty())
            m_setAsideWhy = tr("it is larger than %1 MB, more than the program reads of a settings file")
                                .arg(maxSettingsBytes >> 20);
        if (!kept.isEmpty() && sameContent(file, kept)) {
            // The other file of the pair holds the same bytes.
            QFile::remove(file);
            continue;
        }
        // The copy set aside is the file as it was: a link is moved aside
        // as a link, and its target stays where it is.
        const QString aside = freeAsideName(file, stamp);
        if (::rename(nativeName(file).constData(), nativeName(aside).constData()) != 0) {
            TARV_WARNING() << " Failed to set the unreadable " << file << " aside: " << SafeSave::errorText(errno);
            continue;
        }
        kept = aside;
        const QString what = verdict == Verdict::TooLarge
                                 ? QStringLiteral(" is larger than a start reads (%1 MB)").arg(maxSettingsBytes >> 20)
                                 : QStringLiteral(" could not be read");
        TARV_WARNING() << " " << file << what << "; it was kept as " << aside;
        boundSetAside(file, maxSetAside);
        if (m_setAside.isEmpty())
            m_setAside = aside;
    }
    QFile::remove(m_md5);
    m_read = m_work;
}

QString SettingsBackup::setAsideWhy() const
{
    return m_setAsideWhy;
}

QString SettingsBackup::refused() const
{
    return m_refused;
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
    if (!m_refused.isEmpty()) {
        why = m_refused;
        return failed(QStringLiteral("reading the current settings"));
    }
    // A work copy that is a link stays one: its target is replaced.
    const QString work = SafeSave::linkTarget(m_work);

    // The scratch copy starts as the settings in force, so that the groups
    // of components that do not write now are kept.
    QByteArray base;
    if (QFile::exists(m_read) && !SafeSave::readWhole(m_read, &base, &why))
        return failed(QStringLiteral("reading the current settings"));
    QString checked;
    QByteArray bytes;
    if (!SafeSave::prepareSettings(work, base, write, &checked, &bytes, failedStep, &why))
        return false;
    RemoveOnExit removeChecked(checked);

    // The old work copy stays reachable under a second name until the new
    // one has its digest, so that a failed digest can put it back.
    QString previous;
    if (QFile::exists(work)) {
        for (int attempt = 0; attempt < 100 && previous.isEmpty(); ++attempt) {
            const QString candidate = SafeSave::tempName(work);
            if (::link(nativeName(work).constData(), nativeName(candidate).constData()) == 0)
                previous = candidate;
            else if (errno != EEXIST)
                break;
        }
    }
    RemoveOnExit removePrevious(previous);
    if (!SafeSave::renameOver(checked, work, &why))
        return failed(QStringLiteral("replacing the work copy"));
    removeChecked.release();
    m_read = m_work;

    if (TestSeam::stallBeforeChecksum()) {
        TestSeam::report(QStringLiteral("settings written, checksum pending"));
        for (;;)
            QThread::sleep(1);
    }
    if (!writeFile(m_md5, md5(bytes), &why)) {
        if (!previous.isEmpty() && SafeSave::renameOver(previous, work, &why))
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
