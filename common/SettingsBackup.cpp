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
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cmath>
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
    // A FIFO would hold the start up for good, and a device is no file of
    // settings: neither is opened.
    if (!S_ISREG(st.st_mode)) {
        if (why)
            *why = SafeSave::notRegular(path);
        return Verdict::Refused;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    QByteArray first, second;
    QString why;
    return SafeSave::readWhole(a, &first, &why) && SafeSave::readWhole(b, &second, &why) && first == second;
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
    // Only the names freeAsideName() gives: a person's copy
    // ("options.ini.damaged-mine") is no copy of the program's.
    static const QRegularExpression stamped(QStringLiteral("^\\.damaged-[0-9]{8}-[0-9]{6}(-[0-9]+)?$"));
    QStringList copies;
    for (const QString& name :
         folder.entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files | QDir::Hidden)) {
        if (stamped.match(name.mid(info.fileName().size())).hasMatch())
            copies << name;
    }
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
    m_refusedNoFile = false;
    m_notTaken.clear();
    // A file this process may not read (one of another user, after a run
    // as root) is whole as far as anyone knows: nothing is copied over it,
    // set aside or saved in this run. So is what is no regular file under
    // one of the names (a FIFO, a device, a folder): it is left as it is.
    for (const QString& file : {m_work, m_original, m_md5}) {
        const QString odd = SafeSave::notRegular(file);
        if (!odd.isEmpty()) {
            m_refused = odd;
            m_refusedNoFile = true;
            TARV_WARNING() << " " << m_refused << ": the settings are neither read nor saved in this run";
            m_read = file == m_md5 ? m_work : file;
            return true;
        }
    }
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
    if (judge(m_read) == Verdict::TooLarge || !mend())
        setAsideDamaged();
    if (!copied && reason)
        *reason = why;
    return copied;
}

void SettingsBackup::setProgramKeys(ProgramKeys keys)
{
    m_programKeys = std::move(keys);
}

QStringList SettingsBackup::notTaken() const
{
    return m_notTaken;
}

bool SettingsBackup::refusedNoFile() const
{
    return m_refusedNoFile;
}

namespace {

struct IniLine
{
    QByteArray text;
    QByteArray end; // the line end after it; empty for a last line without one
};

// The lines of `data` as QSettings parses them: a line ends at a line end
// ("\n", "\r" or "\r\n") outside quotes; a backslash takes the character
// after it (a line end too) into the line; a comment line (";" first) ends
// at its line end whatever it holds.
QList<IniLine> iniLines(const QByteArray& data)
{
    QList<IniLine> lines;
    const int size = int(data.size());
    int start = 0;
    while (start < size) {
        int at = start;
        while (at < size && (data.at(at) == ' ' || data.at(at) == '\t'))
            ++at;
        const bool comment = at < size && data.at(at) == ';';
        bool quoted = false;
        for (; at < size; ++at) {
            const char c = data.at(at);
            if (c == '\n' || c == '\r') {
                if (comment || !quoted)
                    break;
            } else if (comment) {
                continue;
            } else if (c == '\\') {
                ++at;
                if (at + 1 < size && ((data.at(at) == '\r' && data.at(at + 1) == '\n') ||
                                      (data.at(at) == '\n' && data.at(at + 1) == '\r')))
                    ++at;
            } else if (c == '"') {
                quoted = !quoted;
            }
        }
        at = std::min(at, size);
        // A quote left open to the end still ends with the file's line
        // end: that line is whole.
        if (at == size) {
            while (at > start && (data.at(at - 1) == '\n' || data.at(at - 1) == '\r'))
                --at;
            lines.append({data.mid(start, at - start), data.mid(at)});
            break;
        }
        int next = at;
        if (next < size)
            next += data.at(next) == '\r' && next + 1 < size && data.at(next + 1) == '\n' ? 2 : 1;
        lines.append({data.mid(start, at - start), data.mid(at, next - at)});
        start = next;
    }
    return lines;
}

// The one key and its value QSettings reads from `line` below the group
// header `group` (its text between the brackets); false when the line
// holds not exactly one key or does not read.
bool readLine(const QByteArray& group, const QByteArray& line, QString* key, QVariant* value)
{
    const QString file = SafeSave::tempName(QDir::tempPath() + QStringLiteral("/settings-line"));
    SafeSave::RemoveOnExit remove(file);
    QByteArray text = group.isNull() ? QByteArray() : "[" + group + "]\n";
    text += line + "\n";
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(text) != text.size())
        return false;
    out.close();
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QStringList keys = settings.allKeys();
    if (settings.status() != QSettings::NoError || keys.size() != 1)
        return false;
    *key = keys.first();
    *value = settings.value(*key);
    return true;
}

bool isNumber(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    case QMetaType::QString: {
        bool ok = false;
        value.toString().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// A value text that spells a number that is not finite: "nan", "-inf",
// "Infinity", "1e999".
bool nonFinite(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2).trimmed();
    static const QRegularExpression spelled(QStringLiteral("^[+-]?(nan|inf|infinity)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)[eE][+-]?[0-9]+$"));
    if (spelled.match(value).hasMatch())
        return true;
    return number.match(value).hasMatch() && !std::isfinite(std::strtod(value.toLatin1().constData(), nullptr));
}

} // namespace

bool SettingsBackup::wholeLine(const QByteArray& group, const QByteArray& line)
{
    QString key;
    QVariant value;
    if (!m_programKeys || !readLine(group, line, &key, &value))
        return false;
    const QVariant program = m_programKeys(key);
    if (!program.isValid())
        return false;
    if (program.userType() == QMetaType::Bool)
        return value.toString() == QLatin1String("true") || value.toString() == QLatin1String("false");
    if (isNumber(program)) {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok && std::isfinite(number);
    }
    return true;
}

QByteArray SettingsBackup::mended(const QByteArray& original, QStringList* changes)
{
    QByteArray data = original;
    if (data.startsWith("\xef\xbb\xbf")) {
        while (data.startsWith("\xef\xbb\xbf"))
            data.remove(0, 3);
        *changes << tr("the byte-order mark at its start was dropped");
    }
    QList<IniLine> lines = iniLines(data);
    const QByteArray last = !lines.isEmpty() && lines.last().end.isEmpty() ? lines.takeLast().text : QByteArray();
    QByteArray out;
    out.reserve(data.size() + 1);
    QByteArray group; // null above the first group header
    int comments = 0;
    for (const IniLine& each : std::as_const(lines)) {
        const QByteArray& line = each.text;
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            group = trimmed.mid(1, trimmed.indexOf(']') - 1);
        } else if (trimmed.startsWith('#') && !trimmed.contains('=')) {
            // QSettings takes only ";" for a comment.
            out += line.left(line.indexOf('#')) + ';' + line.mid(line.indexOf('#') + 1) + each.end;
            ++comments;
            continue;
        } else if (const int eq = line.indexOf('='); eq > 0 && !trimmed.startsWith(';') &&
                                                     nonFinite(QString::fromUtf8(line.mid(eq + 1)))) {
            // The value as QSettings reads it decides. A string the program
            // keeps may be any text; a number key (or one the program does
            // not say) takes its default.
            QString key;
            QVariant value;
            const bool read = readLine(group, line, &key, &value);
            const QVariant program = m_programKeys && read ? m_programKeys(key) : QVariant();
            if (read && nonFinite(value.toString()) && (!program.isValid() || isNumber(program))) {
                const QString text =
                    tr("%1 held %2, which is no finite number: it takes its default").arg(key, value.toString());
                *changes << text;
                m_notTaken << text;
                continue;
            }
        }
        out += line + each.end;
    }
    if (comments > 0)
        *changes << tr("%n comment line(s) starting with \"#\" now start with \";\"", nullptr, comments);
    if (!last.isEmpty()) {
        // QSettings ends every line it writes: a last line without an end
        // is a person's only when it is whole.
        const QString shown = QString::fromUtf8(last.left(80));
        if (wholeLine(group, last)) {
            out += last + '\n';
            *changes << tr("its last line \"%1\" had no line end; it was kept").arg(shown);
        } else {
            const QString text = tr("it ended inside a line (it was cut short): the line \"%1\" was dropped, the "
                                    "rest is kept")
                                     .arg(shown);
            *changes << text;
            m_notTaken << text;
        }
    }
    return out;
}

bool SettingsBackup::mend()
{
    QByteArray data;
    QString why;
    if (!QFileInfo::exists(m_read))
        return true;
    if (!SafeSave::readWhole(m_read, &data, &why))
        return false;
    QStringList changes;
    // A line taken out can bring what was behind it to the start of the
    // file or of a line: mended again until nothing more changes.
    QByteArray whole = mended(data, &changes);
    for (int pass = 0; pass < 8; ++pass) {
        const QByteArray again = mended(whole, &changes);
        if (again == whole)
            break;
        whole = again;
    }
    if (whole == data)
        return judge(m_read) == Verdict::Good;
    const QString candidate = SafeSave::tempName(m_read);
    RemoveOnExit removeCandidate(candidate);
    if (!writeFile(candidate, whole, &why) || judge(candidate) != Verdict::Good) {
        m_notTaken.clear();
        return false;
    }
    // Both files of the pair held the file after the start's copy: both
    // are mended, and the work copy gets its digest.
    QByteArray other;
    const QString pair = m_read == m_work ? m_original : m_work;
    const bool pairSame = SafeSave::readWhole(pair, &other, &why) && other == data;
    if (!SafeSave::renameOver(candidate, m_read, &why))
        return judge(m_read) == Verdict::Good;
    removeCandidate.release();
    if (pairSame)
        writeFile(pair, whole, &why);
    if (m_read == m_work || pairSame)
        calcMD5();
    for (const QString& change : std::as_const(changes))
        TARV_WARNING() << " " << m_read << ": " << change;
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
    QByteArray work, stored;
    QString why;
    if (!SafeSave::readWhole(m_work, &work, &why)) {
        TARV_WARNING() << " Failed to read " << m_work << ": " << why;
        return false;
    }
    if (!SafeSave::readWhole(m_md5, &stored, &why)) {
        TARV_WARNING() << " Failed to read " << m_md5 << ": " << why;
        return false;
    }
    const QByteArray digest = md5(work);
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
    if (!SafeSave::prepareSettings(work, base, write, &checked, &bytes, failedStep, &why, true))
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
