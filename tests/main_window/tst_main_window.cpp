#include "Common.h"
#include "SettingsBackup.h"
#include "Tarvos2.h"
#include "tarvMainWindow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {
QString inFolder(const QString& name)
{
    return Common::settingsPath() + "/" + name;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class tst_main_window : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void settingsArgument_data();
    void settingsArgument();
    void closeSavesSettingsAndLanguage();
    void applyMakesTheLastGoodCopy();
    void resetDeletesTheFiles();
};

void tst_main_window::init()
{
    QDir(Common::settingsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(Common::settingsPath()));
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
}

void tst_main_window::settingsArgument_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("created"); // files the search creates in the settings folder

    QTest::newRow("none") << QStringList{"debug"} << "" << QStringList{};
    QTest::newRow("new name") << QStringList{"station.ini"} << "station.ini" << QStringList{"station.ini"};
    QTest::newRow("first of two") << QStringList{"a.ini", "b.ini"} << "a.ini" << QStringList{"a.ini"};
    QTest::newRow("name, then other arguments") << QStringList{"a.ini", "debug"} << "a.ini" << QStringList{"a.ini"};
    QTest::newRow("suffix only") << QStringList{".ini"} << "" << QStringList{};
    QTest::newRow("upper-case suffix") << QStringList{"A.INI"} << "" << QStringList{};
    QTest::newRow("parent folder refused") << QStringList{"../up.ini"} << "" << QStringList{};
    QTest::newRow("refused, then a good name") << QStringList{"x/y.ini", "ok.ini"} << "ok.ini" << QStringList{"ok.ini"};
    QTest::newRow("backslash refused") << QStringList{"..\\\\w.ini"} << "" << QStringList{};
    QTest::newRow("dots refused") << QStringList{"a..ini"} << "" << QStringList{};
}

void tst_main_window::settingsArgument()
{
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QFETCH(QStringList, created);

    tarvMainWindow window;
    const QStringList before = QDir(Common::settingsPath()).entryList(QDir::Files);
    if (args.join(' ').contains("/") || args.join(' ').contains("..") || args.join(' ').contains("\\"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused settings file name"));
    window.initArguments(args);
    QCOMPARE(window.settingsName(), name);
    QStringList added = QDir(Common::settingsPath()).entryList(QDir::Files);
    for (const QString& f : before)
        added.removeAll(f);
    QCOMPARE(added, created);
    QVERIFY(!QFile::exists(Common::settingsPath() + "/../up.ini"));
    for (const QString& f : created)
        QCOMPARE(readAll(inFolder(f)), QByteArray()); // created empty
}

void tst_main_window::closeSavesSettingsAndLanguage()
{
    tarvMainWindow window;
    QCOMPARE(SettingsBackup::instance()->settingsFile(), inFolder("options.ini.back"));
    QVERIFY(!QFile::exists(inFolder("options.ini.back")));
    window.show();
    window.close();
    QCOMPARE(QSettings(inFolder("options.ini.back"), QSettings::IniFormat).value("Devices/currentDevice", -1).toInt(), 0);
    QCOMPARE(readAll(inFolder("options.ini.back.md5")),
             QCryptographicHash::hash(readAll(inFolder("options.ini.back")), QCryptographicHash::Md5));
    QVERIFY(!QFile::exists(inFolder("options.ini")));
    QVERIFY(QFile::exists(inFolder("lang.ini")));
}

void tst_main_window::applyMakesTheLastGoodCopy()
{
    tarvMainWindow window;
    {
        // Another component's group in the work file survives the save.
        QSettings s(SettingsBackup::instance()->settingsFile(), QSettings::IniFormat);
        s.setValue("Other/key", 7);
    }
    window.applySettings();
    const QByteArray work = readAll(inFolder("options.ini.back"));
    QVERIFY(work.contains("currentDevice=0"));
    QVERIFY(work.contains("key=7"));
    QCOMPARE(readAll(inFolder("options.ini")), work);
    QVERIFY(SettingsBackup::instance()->checkBecup());
}

void tst_main_window::resetDeletesTheFiles()
{
    tarvMainWindow window;
    window.applySettings();
    QVERIFY(QFile::exists(inFolder("options.ini")));
    window.changedDefaultSettings();
    for (const QString& f : SettingsBackup::instance()->allFiles())
        QVERIFY2(!QFile::exists(f), qPrintable(f));
}

QTEST_MAIN(tst_main_window)
#include "tst_main_window.moc"
