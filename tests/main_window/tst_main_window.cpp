#include "AntSaver.h"
#include "AntSwitcher.h"
#include "Common.h"
#include "FaultyFileCalls.h"
#include "DeviceManagerAbstract.h"
#include "HighResTimer.h"
#include "KeyControl.h"
#include "KeySequence.h"
#include "ManagerLoader.h"
#include "SkimmerControl.h"
#include "SettingsBackup.h"
#include "Tarvos2.h"
#include "EqualizerProfileManager.h"
#include "TxProcProfileManager.h"
#include "tarvMainWindow.h"
#include "tarvOptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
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

// The contents of the three settings files.
QByteArrayList settingsFiles()
{
    QByteArrayList contents;
    for (const QString& f : SettingsBackup::instance()->allFiles())
        contents << (QFile::exists(f) ? readAll(f) : QByteArray());
    return contents;
}

// Answers every message box that comes up, noting its text and window.
class MessageBoxes : public QObject
{
public:
    struct Shown
    {
        QString text;
        QPointer<QWidget> parent;
    };

    MessageBoxes()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown.append({box->text(), box->parentWidget()});
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(10);
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Shown& s : shown)
            list << s.text;
        return list;
    }

    QList<Shown> shown;

private:
    QTimer m_timer;
};

enum class Action { Start, Save, Apply, Close };
} // namespace

Q_DECLARE_METATYPE(Action)

class tst_main_window : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void settingsArgument_data();
    void settingsArgument();
    void closeSavesSettingsAndLanguage();
    void closeShutsTheServicesDown();
    void antennaSwitcherGoesWithTheWindow();
    void applyMakesTheLastGoodCopy();
    void resetDeletesTheFiles();
    void saveFailureIsToldOnce_data();
    void saveFailureIsToldOnce();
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
    QTest::addColumn<QStringList>("refused"); // arguments refused with a warning and a message box
    QTest::addColumn<QString>("why");         // the reason the message box gives

    const QString outside("it must name a file inside the settings folder");
    const QString own("the program keeps its own data in that file");
    const QString tooLong("the name is too long for a file");
    QTest::newRow("none") << QStringList{"debug"} << "" << QStringList{} << QStringList{} << "";
    QTest::newRow("new name") << QStringList{"contest.ini"} << "contest.ini" << QStringList{"contest.ini"} << QStringList{} << "";
    QTest::newRow("the default by name") << QStringList{"options.ini"} << "options.ini" << QStringList{"options.ini"} << QStringList{} << "";
    QTest::newRow("first of two") << QStringList{"a.ini", "b.ini"} << "a.ini" << QStringList{"a.ini"} << QStringList{} << "";
    QTest::newRow("name, then other arguments") << QStringList{"a.ini", "debug"} << "a.ini" << QStringList{"a.ini"} << QStringList{} << "";
    QTest::newRow("suffix only") << QStringList{".ini"} << "" << QStringList{} << QStringList{} << "";
    QTest::newRow("upper-case suffix") << QStringList{"A.INI"} << "" << QStringList{} << QStringList{} << "";
    QTest::newRow("parent folder refused") << QStringList{"../up.ini"} << "" << QStringList{} << QStringList{"../up.ini"} << outside;
    QTest::newRow("refused, then a good name") << QStringList{"x/y.ini", "ok.ini"} << "ok.ini" << QStringList{"ok.ini"} << QStringList{"x/y.ini"} << outside;
    QTest::newRow("backslash refused") << QStringList{"..\\\\w.ini"} << "" << QStringList{} << QStringList{"..\\\\w.ini"} << outside;
    QTest::newRow("dots refused") << QStringList{"a..ini"} << "" << QStringList{} << QStringList{"a..ini"} << outside;
    for (const QString& file : SettingsBackup::reservedNames())
        QTest::addRow("own file %s", qPrintable(file)) << QStringList{file} << "" << QStringList{} << QStringList{file} << own;
    QTest::newRow("own file, then a good name") << QStringList{"lang.ini", "contest.ini"} << "contest.ini" << QStringList{"contest.ini"} << QStringList{"lang.ini"} << own;
    const QString longName = QString(296, 'n') + ".ini";
    QTest::newRow("300 characters") << QStringList{longName} << "" << QStringList{} << QStringList{longName} << tooLong;
    const QString longest = QString(228, 'n') + ".ini";
    QTest::newRow("232 characters") << QStringList{longest} << longest << QStringList{longest} << QStringList{} << "";
}

void tst_main_window::settingsArgument()
{
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QFETCH(QStringList, created);
    QFETCH(QStringList, refused);
    QFETCH(QString, why);

    tarvMainWindow window;
    // The program's own files as they are before.
    QByteArrayList ownFiles;
    for (const QString& f : SettingsBackup::reservedNames())
        ownFiles << readAll(inFolder(f));
    const QStringList before = QDir(Common::settingsPath()).entryList(QDir::Files);
    for (const QString& argument : refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused settings file name \"" + QRegularExpression::escape(argument)
                                                              + "\": " + QRegularExpression::escape(why)));
    window.initArguments(args);
    QCOMPARE(window.settingsName(), name);
    QStringList added = QDir(Common::settingsPath()).entryList(QDir::Files);
    for (const QString& f : before)
        added.removeAll(f);
    QCOMPARE(added, created);
    QVERIFY(!QFile::exists(Common::settingsPath() + "/../up.ini"));
    for (const QString& f : created)
        QCOMPARE(readAll(inFolder(f)), QByteArray()); // created empty

    // Each refusal comes up once in a box on the main window when it shows.
    MessageBoxes boxes;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), refused.size(), 10000);
    QCoreApplication::processEvents();
    QCOMPARE(boxes.shown.size(), refused.size());
    for (int i = 0; i < refused.size(); ++i) {
        QCOMPARE(boxes.shown.at(i).text, QString("Refused the settings file name \"%1\": %2").arg(refused.at(i), why));
        QCOMPARE(boxes.shown.at(i).parent.data(), &window);
    }

    // The settings go to the file chosen, and the program's own files stay
    // what they were.
    window.readSettings();
    QVERIFY(window.writeSettings());
    const QString used = name.isEmpty() ? QStringLiteral("options.ini") : name;
    QCOMPARE(SettingsBackup::instance()->settingsFile(), inFolder(used + ".back"));
    QVERIFY(QFile::exists(inFolder(used + ".back.md5")));
    for (int i = 0; i < ownFiles.size(); ++i) {
        const QString f = SettingsBackup::reservedNames().at(i);
        QCOMPARE(readAll(inFolder(f)), ownFiles.at(i));
        QVERIFY2(!QFile::exists(inFolder(f + ".back")), qPrintable(f));
    }
    window.hide();
}

void tst_main_window::closeSavesSettingsAndLanguage()
{
    tarvMainWindow window;
    QCOMPARE(SettingsBackup::instance()->settingsFile(), inFolder("options.ini.back"));
    QVERIFY(!QFile::exists(inFolder("options.ini.back")));
    // A transmit profile the panels added is in its store's file after close.
    TxProcProfileItem contest;
    contest.setName(QStringLiteral("Contest"));
    TxProcProfileManager::instance()->append(contest);
    window.show();
    window.close();
    QCOMPARE(QSettings(inFolder("options.ini.back"), QSettings::IniFormat).value("Devices/currentDevice", -1).toInt(), 0);
    QVERIFY(TxProcProfileManager(inFolder(TxProcProfileManager::fileName)).profilesNames().contains("Contest"));
    QVERIFY(QFile::exists(inFolder(EqualizerProfileManager::fileName)));
    QCOMPARE(readAll(inFolder("options.ini.back.md5")),
             QCryptographicHash::hash(readAll(inFolder("options.ini.back")), QCryptographicHash::Md5));
    QVERIFY(!QFile::exists(inFolder("options.ini")));
    QVERIFY(QFile::exists(inFolder("lang.ini")));
}

void tst_main_window::closeShutsTheServicesDown()
{
    tarvMainWindow window;
    window.show();
    window.optionsDialog()->show();
    HighResTimer::instance()->open(1);
    QSignalSpy shutDown(KeyControl::instance(), &KeyControl::shutDown);
    QPointer<QWidget> skimmerPage = window.skimmerControl()->mainWidget();
    QVERIFY(skimmerPage);
    QVERIFY(window.optionsDialog()->isAncestorOf(skimmerPage));
    QCOMPARE(KeySequence::instance()->mainWindow(), static_cast<QWidget*>(&window));
    window.close();
    // The shortcuts let go of the window, the 1 ms timer stops, the key
    // control hears of the end, the hub knows the program is closing.
    QVERIFY(!KeySequence::instance()->mainWindow());
    QVERIFY(!HighResTimer::instance()->isOpen());
    QCOMPARE(shutDown.count(), 1);
    QVERIFY(window.managerLoader()->getManager()->m_closing);
    // The options dialog is closed and the skimmer's page taken out of it.
    QVERIFY(!window.optionsDialog()->isVisible());
    QVERIFY(!window.skimmerControl()->mainWidget());
    QVERIFY(!window.optionsDialog()->isAncestorOf(skimmerPage));
    QTRY_VERIFY_WITH_TIMEOUT(skimmerPage.isNull(), 10000);
}

void tst_main_window::antennaSwitcherGoesWithTheWindow()
{
    QPointer<AntSwitcher> first;
    QPointer<QWidget> panel;
    {
        tarvMainWindow window;
        first = AntSwitcher::instance();
        panel = first->widget();
        QVERIFY(panel);
        QCOMPARE(window.managerLoader()->getManager()->antennaSwitcher(),
                 static_cast<AntennaSwitcherAbstract*>(first.data()));
    }
    // Gone with the window, its tool-bar panel too.
    QVERIFY(first.isNull());
    QVERIFY(panel.isNull());

    // The next window has a switcher of its own, and the per-band antenna
    // memory follows that one.
    tarvMainWindow window;
    AntSwitcher* second = AntSwitcher::instance();
    QCOMPARE(window.managerLoader()->getManager()->antennaSwitcher(), static_cast<AntennaSwitcherAbstract*>(second));
    AntSaver* saver = AntSaver::instance();
    saver->setBandCount(12);
    saver->setVhfMode(false);
    emit second->rxHfChanged(2);
    QCOMPARE(saver->getRxIndex(saver->currentBand()), 2u);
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

void tst_main_window::saveFailureIsToldOnce_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("failingWrite"); // the first write that finds the disk full
    QTest::addColumn<QString>("reason");

    // A save writes the scratch copy and the digest, applying then copies.
    const QString noSpace("No space left on device");
    QTest::newRow("the copy at start") << Action::Start << 1 << noSpace;
    QTest::newRow("a save") << Action::Save << 1 << noSpace;
    QTest::newRow("the digest of a save") << Action::Save << 2 << noSpace;
    QTest::newRow("applying") << Action::Apply << 3 << noSpace;
    QTest::newRow("the save at close") << Action::Close << 1 << noSpace;
}

void tst_main_window::saveFailureIsToldOnce()
{
    QFETCH(Action, action);
    QFETCH(int, failingWrite);
    QFETCH(QString, reason);

    {
        // Settings saved and applied once, then saved again without applying:
        // the next start copies the work copy to the last good copy.
        tarvMainWindow first;
        first.applySettings();
        QSettings(SettingsBackup::instance()->settingsFile(), QSettings::IniFormat).setValue("Other/key", 7);
        SettingsBackup::instance()->calcMD5();
    }
    QByteArrayList before = settingsFiles();
    QVERIFY(before.at(0) != before.at(1));

    MessageBoxes boxes;
    std::unique_ptr<FaultyFileCalls> full;
    if (action == Action::Start)
        full.reset(new FaultyFileCalls(FaultyFileCalls::NoSpace, failingWrite));
    {
        tarvMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!full) {
            // The start has made the work copy the last good copy.
            QCOMPARE(settingsFiles().at(0), before.at(1));
            before = settingsFiles();
            full.reset(new FaultyFileCalls(FaultyFileCalls::NoSpace, failingWrite));
        }
        switch (action) {
        case Action::Start:
            break;
        case Action::Save:
            QVERIFY(!window.writeSettings());
            break;
        case Action::Apply:
            window.applySettings();
            break;
        case Action::Close:
            window.close();
            break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), 1, 10000);
        QVERIFY(full->hit());
        QCOMPARE(boxes.shown.at(0).text, "Failed to save the settings: " + reason);
        QCOMPARE(boxes.shown.at(0).parent.data(), &window);

        // The disk stays full: later saves fail without another box.
        QVERIFY(!window.writeSettings());
        window.applySettings();
        window.close();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.shown.size(), 1);
    }
    full.reset();
    QCOMPARE(boxes.shown.size(), 1);

    // What failed changed nothing: a save that failed at its digest put the
    // work copy back; a failed copy to the last good copy leaves that as it
    // was beside the new, verified work copy (the next start takes it).
    const QByteArrayList after = settingsFiles();
    if (action == Action::Apply) {
        QCOMPARE(after.at(0), before.at(0));
        QVERIFY(SettingsBackup::instance()->checkBecup());
    } else {
        QCOMPARE(after, before);
    }
    QCOMPARE(QDir(Common::settingsPath()).entryList({"options.ini*"}, QDir::Files).size(), 3);

    // With room again the same start comes up with the saved settings.
    tarvMainWindow again;
    QCOMPARE(QSettings(SettingsBackup::instance()->readFile(), QSettings::IniFormat).value("Other/key").toInt(), 7);
    QVERIFY(again.writeSettings());
    QCOMPARE(boxes.shown.size(), 1);
}

QTEST_MAIN(tst_main_window)
#include "tst_main_window.moc"
