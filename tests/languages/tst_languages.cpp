// The translations folder beside this test program stands in for the one
// beside the real program; every case fills it with ".qm" files that the
// test compiles with lrelease. The system language of this process is
// Russian (set before the application object exists).

#include "Common.h"
#include "ManagerLanguages.h"

#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// init() deletes this file before each case, so a case that finds it afterwards knows the manager
// wrote it, and one that finds none knows nothing was stored.
QString langIni()
{
    return Common::settingsPath() + "/lang.ini";
}

// Prefers the tool of the Qt this test was built with and falls back to the search path. An empty
// result means neither was found, which initTestCase() turns into a failure.
QString lrelease()
{
    const QString beside = QLibraryInfo::location(QLibraryInfo::BinariesPath) + "/lrelease";
    return QFile::exists(beside) ? beside : QStandardPaths::findExecutable("lrelease");
}

// Compiles a translation of one text of the context "Probe" into `name` in
// the translations folder.
bool addTranslation(const QString& name, const QString& language, const QString& source, const QString& text)
{
    QTemporaryDir tmp;
    const QString ts = tmp.path() + "/probe.ts";
    QFile f(ts);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The three values are put in as they are, without XML escaping, so callers must pass texts
    // free of characters such as "&" and "<".
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                           "<TS version=\"2.1\" language=\"%1\"><context><name>Probe</name>"
                           "<message><source>%2</source><translation>%3</translation></message>"
                           "</context></TS>\n")
                .arg(language, source, text)
                .toUtf8());
    // lrelease is another process: the text has to be out of this object's buffer before it reads
    // the file.
    f.close();
    QDir().mkpath(ManagerLanguages::translationsFolder());
    QProcess p;
    p.start(lrelease(), {"-silent", ts, "-qm", ManagerLanguages::translationsFolder() + "/" + name});
    // A timeout, a failing exit code and a missing result are each reported as false, so the
    // callers can wrap the call in QVERIFY.
    return p.waitForFinished(30000) && p.exitCode() == 0
           && QFile::exists(ManagerLanguages::translationsFolder() + "/" + name);
}

void storeLanguage(int language)
{
    // The destructor writes the value out at the end of this function, before the caller
    // constructs the manager that reads it.
    QSettings s(langIni(), QSettings::IniFormat);
    s.setValue("Tarvos2_language/current", language);
}

int storedLanguage()
{
    // -1 is no QLocale language, so a missing file or key can't be mistaken for a stored choice.
    return QSettings(langIni(), QSettings::IniFormat).value("Tarvos2_language/current", -1).toInt();
}

QString probe(const char* text)
{
    // translate() hands back the source text when no installed translator knows it. "Hello" in,
    // "Hello" out therefore means that no translation of it is active.
    return QCoreApplication::translate("Probe", text);
}
} // namespace

class tst_languages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void languageOfFile_data();
    void languageOfFile();
    void noTranslations();
    void systemLanguageAtStart();
    void storedEnglishWinsOverSystem();
    void storedLanguageWithoutFiles();
    void switchAtRunTime();
    void englishWithoutFile();
    void unchangedFileLeftAlone_data();
    void unchangedFileLeftAlone();
    void severalFilesOfOneLanguage();
};

void tst_languages::initTestCase()
{
    QVERIFY2(!lrelease().isEmpty(), "lrelease not found");
    // Proves that the locale set in main() took hold; the cases that expect Russian at the start
    // depend on it.
    QCOMPARE(QLocale::system().language(), QLocale::Russian);
}

void tst_languages::init()
{
    QDir(ManagerLanguages::translationsFolder()).removeRecursively();
    QFile::remove(langIni());
}

void tst_languages::languageOfFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("language");
    QTest::newRow("Tarvos2_ru.qm") << "Tarvos2_ru.qm" << int(QLocale::Russian);
    QTest::newRow("Tarvos2_de.qm") << "Tarvos2_de.qm" << int(QLocale::German);
    // The language code ends at the first dot after the underscore: "fr" counts here, not
    // "fr.extra".
    QTest::newRow("dot before the suffix") << "Tarvos2_fr.extra.qm" << int(QLocale::French);
    // The name has two underscores. Cutting at the first one would give "Panel_uk", which names no
    // language.
    QTest::newRow("last underscore") << "Tarvos_Panel_uk.qm" << int(QLocale::Ukrainian);
}

void tst_languages::languageOfFile()
{
    QFETCH(QString, name);
    QFETCH(int, language);
    QCOMPARE(int(ManagerLanguages::languageOfFile(name)), language);
}

void tst_languages::noTranslations()
{
    ManagerLanguages m;
    // English, the program's own texts, is offered without a file.
    QCOMPARE(m.avalible(), QList<QLocale::Language>{QLocale::English});
    QCOMPARE(m.current(), QLocale::English);
    QVERIFY(!m.setCurrent(QLocale::German));
    // A refused switch must leave no trace in the settings.
    QVERIFY(!QFile::exists(langIni()));
}

void tst_languages::systemLanguageAtStart()
{
    QVERIFY(addTranslation("Tarvos2_ru.qm", "ru_RU", "Hello", "Привет"));
    QVERIFY(addTranslation("qt_de.qm", "de_DE", "Hello", "Hallo")); // not one of ours
    ManagerLanguages m;
    QCOMPARE(m.avalible(), (QList<QLocale::Language>{QLocale::English, QLocale::Russian}));
    QCOMPARE(m.current(), QLocale::Russian);
    QCOMPARE(probe("Hello"), QString("Привет"));
    // Russian came from the system, not from a choice, so starting with it stores nothing.
    QVERIFY(!QFile::exists(langIni()));
}

void tst_languages::storedEnglishWinsOverSystem()
{
    QVERIFY(addTranslation("Tarvos2_ru.qm", "ru_RU", "Hello", "Привет"));
    // The English file says something other than the source text; otherwise an installed English
    // translator would look the same as none.
    QVERIFY(addTranslation("Tarvos2_en.qm", "en_US", "Hello", "Hello there"));
    ManagerLanguages m;
    // No stored value reads as English, which has a file: it replaces Russian.
    QCOMPARE(m.current(), QLocale::English);
    QCOMPARE(probe("Hello"), QString("Hello there"));
    QCOMPARE(storedLanguage(), int(QLocale::English));
}

void tst_languages::storedLanguageWithoutFiles()
{
    QVERIFY(addTranslation("Tarvos2_ru.qm", "ru_RU", "Hello", "Привет"));
    storeLanguage(QLocale::German);
    ManagerLanguages m;
    QCOMPARE(m.current(), QLocale::Russian);
    // The fallback to Russian is for this run: the stored German is not overwritten.
    QCOMPARE(storedLanguage(), int(QLocale::German));
}

void tst_languages::switchAtRunTime()
{
    QVERIFY(addTranslation("Tarvos2_ru.qm", "ru_RU", "Hello", "Привет"));
    QVERIFY(addTranslation("Tarvos2_de.qm", "de_DE", "Hello", "Hallo"));
    ManagerLanguages m;
    QCOMPARE(m.avalible(), (QList<QLocale::Language>{QLocale::English, QLocale::German, QLocale::Russian}));
    QCOMPARE(probe("Hello"), QString("Привет"));

    QSignalSpy changed(&m, &ManagerLanguages::languageChanged);
    QSignalSpy retranslate(&m, &ManagerLanguages::retranslate);
    QString textAtRetranslate;
    // Sender and receiver live in one thread, so this runs inside setCurrent() and catches the
    // text that is active at the moment of the signal.
    connect(&m, &ManagerLanguages::retranslate, this, [&] { textAtRetranslate = probe("Hello"); });

    QVERIFY(m.setCurrent(QLocale::German));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), int(QLocale::German));
    QCOMPARE(retranslate.count(), 1);
    QCOMPARE(textAtRetranslate, QString("Hallo")); // installed before the windows are told
    QCOMPARE(storedLanguage(), int(QLocale::German));

    // The language already in use and one without a file are both refused, and the signal counts
    // below stay at one.
    QVERIFY(!m.setCurrent(QLocale::German));
    QVERIFY(!m.setCurrent(QLocale::French));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(retranslate.count(), 1);

    // The next start restores the choice.
    ManagerLanguages next;
    QCOMPARE(next.current(), QLocale::German);
}

// English, the program's own texts, needs no file: chosen, it takes the
// translations away, and the next start keeps it over the system's Russian.
void tst_languages::englishWithoutFile()
{
    QVERIFY(addTranslation("Tarvos2_ru.qm", "ru_RU", "Hello", "Привет"));
    {
        // This manager is gone before the next one is made, so its translators are gone too and
        // the file alone carries the choice over.
        ManagerLanguages m;
        QCOMPARE(m.current(), QLocale::Russian);
        QCOMPARE(probe("Hello"), QString("Привет"));
        QVERIFY(m.setCurrent(QLocale::English));
        QCOMPARE(m.current(), QLocale::English);
        QCOMPARE(probe("Hello"), QString("Hello"));
        QCOMPARE(storedLanguage(), int(QLocale::English));
    }
    ManagerLanguages next;
    QCOMPARE(next.current(), QLocale::English);
    QCOMPARE(probe("Hello"), QString("Hello"));
}

void tst_languages::unchangedFileLeftAlone_data()
{
    QTest::addColumn<bool>("switched");
    QTest::newRow("the stored language saved again") << false;
    QTest::newRow("another language saved") << true;
}

// Saving the language the file holds leaves the file alone; another one is
// written. The file is laid out as QSettings would never write it, so any
// rewrite shows.
void tst_languages::unchangedFileLeftAlone()
{
    QFETCH(bool, switched);
    QVERIFY(addTranslation("Tarvos2_ru.qm", "ru_RU", "Hello", "Привет"));
    QVERIFY(addTranslation("Tarvos2_de.qm", "de_DE", "Hello", "Hallo"));
    // The leading remark and the blanks around "=" are what a rewrite would change, so comparing
    // bytes exposes even a rewrite with the same value.
    const QByteArray text = "; kept as written\n[Tarvos2_language]\ncurrent = " + QByteArray::number(int(QLocale::German))
                            + "\n";
    {
        QFile f(langIni());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text), qint64(text.size()));
    }
    {
        ManagerLanguages m;
        QCOMPARE(m.current(), QLocale::German);
        if (switched)
            QVERIFY(m.setCurrent(QLocale::Russian));
        // The explicit save and the destructor at the end of this block both have their chance to
        // touch the file before it is read back.
        m.writeSettings();
    }
    QFile f(langIni());
    QVERIFY(f.open(QIODevice::ReadOnly));
    if (switched) {
        QVERIFY(f.readAll() != text);
        QCOMPARE(storedLanguage(), int(QLocale::Russian));
    } else {
        QCOMPARE(f.readAll(), text);
    }
}

// The two German files hold different texts, so both must be installed together for the two German
// checks to pass. The Russian file knows "Bye" but not "Hello", which shows whether the German
// ones were removed.
void tst_languages::severalFilesOfOneLanguage()
{
    QVERIFY(addTranslation("Tarvos2_de.qm", "de_DE", "Hello", "Hallo"));
    QVERIFY(addTranslation("TarvosPanel_de.qm", "de_DE", "Bye", "Tschüss"));
    QVERIFY(addTranslation("Tarvos2_ru.qm", "ru_RU", "Bye", "Пока"));
    ManagerLanguages m;
    QVERIFY(m.setCurrent(QLocale::German));
    QCOMPARE(probe("Hello"), QString("Hallo"));
    QCOMPARE(probe("Bye"), QString("Tschüss"));
    QVERIFY(m.setCurrent(QLocale::Russian));
    QCOMPARE(probe("Hello"), QString("Hello")); // the German translators are gone
    QCOMPARE(probe("Bye"), QString("Пока"));
}

int main(int argc, char** argv)
{
    // LC_ALL outranks LANG and the other LC_ variables, so the language of the machine running the
    // test doesn't matter.
    qputenv("LC_ALL", "ru_RU.UTF-8");
    QCoreApplication app(argc, argv);
    tst_languages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languages.moc"
