/*
 * Maps each language to its translation files and swaps the installed Qt translators when the
 * language changes. The constructor fills that map first, installs the system's language and then
 * lets the stored choice replace it; setCurrent() later does the same swap and saves the choice.
 * initLanguage() sends its signals after the new translators are in place, so a receiver can fetch
 * its texts again at once. Saving goes through SafeSave and starts from the file's present
 * content.
 */
#include "ManagerLanguages.h"

#include "Common.h"
#include "SafeSave.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTranslator>

namespace {
ManagerLanguages* g_languages = nullptr;

QString languageGroup()
{
    return QString::fromLatin1(Common::applicationName) + "_language";
}

QString langFile()
{
    return Common::settingsPath() + "/lang.ini";
}
} // namespace

ManagerLanguages* ManagerLanguages::instance()
{
    if (!g_languages)
        g_languages = new ManagerLanguages();
    return g_languages;
}

ManagerLanguages::ManagerLanguages(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<QLocale::Language>("QLocale::Language");
    loadTranslations(avalibleTranslateFiles());
    const QLocale::Language system = QLocale::system().language();
    // Without files for the system's language m_current keeps its initial value, English.
    if (m_files.contains(system))
        m_current = system;
    initLanguage(m_current);
    readSettings();
}

ManagerLanguages::~ManagerLanguages()
{
    // The translators have no parent, so this list owns them.
    for (QTranslator* t : qAsConst(m_translators)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    // An object built directly, not through instance(), leaves the shared pointer alone.
    if (g_languages == this)
        g_languages = nullptr;
}

QString ManagerLanguages::translationsFolder()
{
    return QCoreApplication::applicationDirPath() + "/translations";
}

QStringList ManagerLanguages::avalibleTranslateFiles() const
{
    const QDir dir(translationsFolder());
    QStringList names;
    for (const QString& name : dir.entryList({QStringLiteral("*.qm")})) {
        if (name.contains(QLatin1String("Tarvos")))
            names << name;
    }
    return names;
}

QLocale::Language ManagerLanguages::languageOfFile(const QString& fileName)
{
    const QString stem = fileName.section('.', 0, 0);
    // Without an underscore lastIndexOf() gives -1, and -1 + 1 = 0 keeps the whole stem:
    // "Tarvos2.qm" asks for the locale "Tarvos2", which is unknown and so yields QLocale::C.
    const QString localeName = stem.mid(stem.lastIndexOf('_') + 1);
    return QLocale(localeName).language();
}

void ManagerLanguages::loadTranslations(const QStringList& files)
{
    // Several files of one language are all kept, in the order given. The lists are appended to,
    // so loading the same names twice would enter them twice.
    for (const QString& name : files)
        m_files[languageOfFile(name)].append(translationsFolder() + "/" + name);
}

QList<QLocale::Language> ManagerLanguages::avalible() const
{
    // The program's own texts are English: that language needs no file and
    // is always offered.
    QList<QLocale::Language> languages = m_files.keys();
    // keys() is sorted and lower_bound() finds the place that keeps it so: files for German and
    // Russian alone give English, German, Russian.
    if (!m_files.contains(QLocale::English))
        languages.insert(std::lower_bound(languages.begin(), languages.end(), QLocale::English), QLocale::English);
    return languages;
}

QLocale::Language ManagerLanguages::current() const
{
    return m_current;
}

bool ManagerLanguages::setCurrent(QLocale::Language language)
{
    if ((!m_files.contains(language) && language != QLocale::English) || language == m_current)
        return false;
    // Set before the swap, because slots of its signals may ask current(), and writeSettings()
    // saves this member. The result is true even when saving fails; that only logs a warning.
    m_current = language;
    initLanguage(language);
    writeSettings();
    return true;
}

bool ManagerLanguages::partial(QLocale::Language language) const
{
    if (language == QLocale::English)
        return false;
    // A language without files skips the loop and counts as partial.
    for (const QString& path : m_files.value(language)) {
        QTranslator probe;
        if (!probe.load(QLocale(language, QLocale::AnyCountry), path))
            continue;
        // translate() gives an empty string for a text the file lacks, so one hit in one file is
        // enough. The probe is never installed, so the running interface does not change.
        if (!probe.translate("tarvOptions", "Options").isEmpty() || !probe.translate("tarvOptions", "Apply").isEmpty())
            return false;
    }
    return true;
}

void ManagerLanguages::initLanguage(QLocale::Language language)
{
    // English without a file of its own: the texts as written.
    if (!m_files.contains(language) && language != QLocale::English)
        return;
    for (QTranslator* t : qAsConst(m_translators)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    m_translators.clear();
    // Qt asks the translator installed last first, so where two files translate the same text the
    // later one in the list wins. For English without files the list is empty and the removal
    // above was the whole change.
    for (const QString& path : m_files.value(language)) {
        auto* translator = new QTranslator();
        m_translators.append(translator);
        translator->load(QLocale(language, QLocale::AnyCountry), path);
        QCoreApplication::installTranslator(translator);
    }
    emit languageChanged(language);
    emit retranslate();
}

void ManagerLanguages::readSettings()
{
    QSettings s(langFile(), QSettings::IniFormat);
    s.beginGroup(languageGroup());
    bool ok = false;
    // A missing key reads as English with ok true, which is why contains() is asked below; stored
    // text that is no number makes ok false and is ignored.
    const int value = s.value(QStringLiteral("current"), static_cast<int>(QLocale::English)).toInt(&ok);
    const auto language = static_cast<QLocale::Language>(value);
    // English chosen before needs no file; no choice stored keeps the
    // system's language unless English has a file.
    const bool usable = m_files.contains(language) ||
                        (language == QLocale::English && s.contains(QStringLiteral("current")));
    if (ok && usable && language != m_current) {
        m_current = language;
        initLanguage(language);
        writeSettings();
    }
    s.endGroup();
}

void ManagerLanguages::writeSettings()
{
    const QString file = langFile();
    const QString key = languageGroup() + QStringLiteral("/current");
    const int current = static_cast<int>(m_current);
    // A file that already holds the language is left as it is: the close
    // saves it every time, and a rewrite waits for the disk.
    {
        // The block closes this reader before the file is replaced below.
        const QSettings s(file, QSettings::IniFormat);
        const QVariant stored = s.value(key);
        if (stored.isValid() && stored.toString() == QString::number(current))
            return;
    }
    QByteArray base;
    QString why;
    // The present content becomes the base of the new file, so the other keys survive. If it
    // cannot be read, saving stops: an empty base would drop them. A file that does not exist yet
    // starts empty.
    if (QFile::exists(file) && !SafeSave::readWhole(file, &base, &why)) {
        qWarning("The language was not saved to %s: %s", qPrintable(file), qPrintable(why));
        return;
    }
    if (!SafeSave::writeSettings(file, [&](QSettings& s) { s.setValue(key, current); }, &why, base))
        qWarning("The language was not saved to %s: %s", qPrintable(file), qPrintable(why));
}
