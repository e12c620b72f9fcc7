/*
 * Drives the launcher, sync and spot pages the way a user would: widgets are found by object name,
 * set or clicked, then state, signals and INI keys are compared. The launcher tests start real
 * programs, so process states are polled with a timeout, and stop() ends what is still running.
 * Where a message box is expected, a BoxAnswer must exist before the action, because the box
 * blocks the test in an event loop and a timer has to press the button. SpotServer and SyncControl
 * are singletons that outlive a test, so their tests delete the page they get.
 */
#include "ConnectStatusWidget.h"
#include "Futures.h"
#include "SpotServer.h"
#include "SpotSettings.h"
#include "SyncControl.h"
#include "SyncOptions.h"

#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Generous: a loaded machine under the sanitizers starts programs slowly.
constexpr int WaitMs = 20000;

// Picks one widget of a launcher row. The rows share their object names, so the position in the
// list of equally named children serves as the row number, which holds as long as the page creates
// its rows in order.
template <typename T>
T* row(QWidget& page, const char* name, int index)
{
    // An index past the end gives a null pointer here, not an assertion inside the list.
    return page.findChildren<T*>(QLatin1String(name)).value(index);
}

// A program that writes its arguments, one a line, and then its working
// folder into `out`, and then stays until it is stopped.
QString writeScript(const QString& folder, const QString& out)
{
    // The blank in the file name is part of the check: a launcher that split the path at blanks,
    // as it splits the arguments, would not find the program.
    const QString path = folder + "/print args.sh";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The loop's redirection starts the file afresh and pwd appends to it, so the folder is the
    // last line. The final exec replaces the shell with sleep, so the process the page holds is
    // the sleeper itself and stopping it leaves no child behind.
    file.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + out.toUtf8() + "'\npwd >> '" +
               out.toUtf8() + "'\nexec sleep 600\n");
    // The file has to be closed before it is started, since the system may refuse to run a file
    // that is still open for writing.
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Made to be polled: a missing file or one cut off within a line gives an empty list, and the
// caller asks again. Arguments without the folder line come back as a shorter list, which the
// caller's comparison rejects until the last line is there.
QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // Only once the folder line is there the file is complete.
    if (!text.endsWith('\n'))
        return {};
    return text.split('\n', Qt::SkipEmptyParts);
}

// Answers the message boxes the page opens: records each text and presses
// the given button (Ok for a plain warning).
class BoxAnswer : public QObject
{
public:
    // Polls from the moment of construction until destruction, so it must be created before the
    // click or the read that may open a box.
    explicit BoxAnswer(QMessageBox::StandardButton answer)
        : m_answer(answer)
    {
        // A modal box runs its own event loop, in which this timer still fires; 20 ms keeps the
        // wait short.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null both when nothing modal is open and when the modal window is no
            // message box; either way the next tick tries again.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The text is taken before the click, because the click closes the box and its owner
            // may then destroy it.
            texts << box->text();
            QAbstractButton* button = box->button(m_answer);
            // A plain warning has no Yes or No button, so an answerer made for Yes presses Ok
            // there and the test is not left hanging.
            if (!button)
                button = box->button(QMessageBox::Ok);
            button->click();
        });
        m_timer.start();
    }
    // One entry for each box answered, in order of appearance. Joined with '|' it is an empty
    // string when no box came up, which is how the tests check for silence.
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

// The status is a widget laid over column 0, apart from the cell's item, whose text is the server
// address. A row without such a widget gives an empty string.
QString statusOf(QTableWidget* table, int row)
{
    auto* status = qobject_cast<ConnectStatusWidget*>(table->cellWidget(row, 0));
    return status ? status->statusText() : QString();
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot once per row of its
// namesake ending in _data. The pages are built inside the tests, so one test's widgets do not
// reach the next.
class tst_option_pages : public QObject
{
    Q_OBJECT
private slots:
    void launcherRows();
    void launcherStartsWithArgumentsInItsFolder();
    void launcherUncheckKeepsRunningCheckRestarts();
    void launcherCrashUnchecksTheRow();
    void launcherRefuses_data();
    void launcherRefuses();
    void launcherSettingsStartEnabledRows();
    void launcherProfile_data();
    void launcherProfile();
    void syncReceiverBoxes();
    void syncPort_data();
    void syncPort();
    void syncConnectAndProfileDefaults();
    void syncControllerFollowsThePage();
    void spotNumbers_data();
    void spotNumbers();
    void spotServersRead();
    void spotAddServer_data();
    void spotAddServer();
    void spotDeleteServer_data();
    void spotDeleteServer();
};

// Guards what row() relies on: the same number of widgets under each of the five names, and the
// first one belonging to the first row.
void tst_option_pages::launcherRows()
{
    Futures page;
    QCOMPARE(page.objectName(), QStringLiteral("WidgetFutures"));
    // With one widget missing in a column, the same index would point at different rows in
    // different columns.
    for (const char* name : {"checkboxFutures", "buttonFutures", "labelFutures", "lineEditFuturesArgument",
                             "pbFeaturesCloseApp"})
        QCOMPARE(page.findChildren<QWidget*>(QLatin1String(name)).size(), Futures::RowCount);
    // The user counts from 1.
    QCOMPARE(row<QPushButton>(page, "buttonFutures", 0)->text(), QStringLiteral("Prog 1"));
    QCOMPARE(row<QPushButton>(page, "buttonFutures", 9)->text(), QStringLiteral("Prog 10"));
    QCOMPARE(row<QLineEdit>(page, "lineEditFuturesArgument", 3)->width(), 150);
}

// Uses a script that reports its own arguments and folder, so the check rests on what the program
// received and not on what the page says it passed.
void tst_option_pages::launcherStartsWithArgumentsInItsFolder()
{
    QTemporaryDir dir;
    const QString out = dir.path() + "/args.txt";
    const QString script = writeScript(dir.path(), out);
    Futures page;
    row<QLabel>(page, "labelFutures", 2)->setText(script);
    // Two blanks between the words: still two arguments, no quoting.
    row<QLineEdit>(page, "lineEditFuturesArgument", 2)->setText(QStringLiteral("one  two"));
    // Checking the box is what starts the program, so path and arguments have to be set before it.
    row<QCheckBox>(page, "checkboxFutures", 2)->setChecked(true);
    // The three lines to wait for are "one", "two" and the script's folder. An empty argument
    // between the two blanks would add a line, which the list drops, but a single argument "one
    // two" would give two lines and fail.
    QTRY_COMPARE_WITH_TIMEOUT(lines(out).join('|'), QStringList({"one", "two", dir.path()}).join('|'), WaitMs);
    QCOMPARE(page.process(2)->state(), QProcess::Running);
    // The row above stays idle, so the start went to the row that was checked and to no neighbour.
    QCOMPARE(page.process(1)->state(), QProcess::NotRunning);
    page.stop();
    // Compared without waiting: stop() has to return with the program already ended.
    QCOMPARE(page.process(2)->state(), QProcess::NotRunning);
}

// Follows one row through check, uncheck and check again, and tells a surviving program from a new
// one by its process id.
void tst_option_pages::launcherUncheckKeepsRunningCheckRestarts()
{
    Futures page;
    row<QLabel>(page, "labelFutures", 0)->setText(QStringLiteral("/bin/sleep"));
    row<QLineEdit>(page, "lineEditFuturesArgument", 0)->setText(QStringLiteral("600"));
    auto* box = row<QCheckBox>(page, "checkboxFutures", 0);
    box->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(page.process(0)->state(), QProcess::Running, WaitMs);
    const qint64 first = page.process(0)->processId();
    box->setChecked(false);
    // Unchecking leaves the program alone. The id is compared as well, since a quick restart would
    // also show a running state.
    QCOMPARE(page.process(0)->state(), QProcess::Running);
    QCOMPARE(page.process(0)->processId(), first);
    box->setChecked(true);
    // The restart may still be under way, so the running state comes first. A process that is not
    // running has the id 0, which would differ from the old id and let the next check pass for the
    // wrong reason.
    QTRY_COMPARE_WITH_TIMEOUT(page.process(0)->state(), QProcess::Running, WaitMs);
    QVERIFY(page.process(0)->processId() != first);
    // The old program's end on the restart is no error of the row.
    QVERIFY(box->isChecked());
    page.stop();
    QCOMPARE(page.process(0)->state(), QProcess::NotRunning);
}

// The script kills itself with a signal, so the process ends as a crash and not with an exit code,
// and the row has to react by clearing its box.
void tst_option_pages::launcherCrashUnchecksTheRow()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/crash.sh";
    {
        // The inner scope closes the file before the page tries to run it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nkill -KILL $$\n");
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    Futures page;
    row<QLabel>(page, "labelFutures", 5)->setText(path);
    auto* box = row<QCheckBox>(page, "checkboxFutures", 5);
    box->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(!box->isChecked(), WaitMs);
    QCOMPARE(page.process(5)->state(), QProcess::NotRunning);
}

// "plain" and "folder" are markers, not paths: the temporary folder does not exist yet when the
// rows are made, so the test swaps them for real paths.
void tst_option_pages::launcherRefuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("not executable") << QStringLiteral("plain");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("missing") << QStringLiteral("/no/such/program");
}

// A refusal has to happen inside setChecked(), as the box is compared straight afterwards without
// waiting.
void tst_option_pages::launcherRefuses()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    if (path == "plain") {
        path = dir.path() + "/plain";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script is valid, but no execute permission is set, which is the one thing that makes
        // this row fail to start.
        file.write("#!/bin/sh\n");
    } else if (path == "folder") {
        path = dir.path();
    }
    Futures page;
    row<QLabel>(page, "labelFutures", 4)->setText(path);
    auto* box = row<QCheckBox>(page, "checkboxFutures", 4);
    box->setChecked(true);
    QVERIFY(!box->isChecked());
    QCOMPARE(page.process(4)->state(), QProcess::NotRunning);
    QSettings settings(dir.path() + "/s.ini", QSettings::IniFormat);
    page.writeSettings(&settings);
    // A refused row is saved as disabled while its path is kept. The keys count from 0, so index 4
    // gives Enable4 and Path4.
    QCOMPARE(settings.value("Futures/Enable4").toBool(), false);
    QCOMPARE(settings.value("Futures/Path4").toString(), path);
}

// Row 7 is stored as enabled and row 8 as disabled with a valid path, so reading must start the
// one and merely fill in the other.
void tst_option_pages::launcherSettingsStartEnabledRows()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/s.ini";
    {
        // Leaving this scope writes the keys out before the second settings object reads the file.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("Futures/Path7", "/bin/sleep");
        settings.setValue("Futures/arguments7", QByteArray("600"));
        settings.setValue("Futures/Enable7", true);
        settings.setValue("Futures/Path8", "/bin/sleep");
        settings.setValue("Futures/Enable8", false);
    }
    Futures page;
    QSettings settings(file, QSettings::IniFormat);
    page.readSettings(&settings);
    QTRY_COMPARE_WITH_TIMEOUT(page.process(7)->state(), QProcess::Running, WaitMs);
    QCOMPARE(page.process(8)->state(), QProcess::NotRunning);
    QCOMPARE(row<QLineEdit>(page, "lineEditFuturesArgument", 7)->text(), QStringLiteral("600"));

    QSettings out(dir.path() + "/out.ini", QSettings::IniFormat);
    // Settings go under "Futures" and the profile under "Features", so both can be written into
    // one file without overwriting each other.
    page.writeSettings(&out);
    page.writeProfile(&out);
    out.sync();
    QCOMPARE(out.value("Futures/Enable7").toBool(), true);
    QCOMPARE(out.value("Futures/arguments7").toByteArray(), QByteArray("600"));
    QCOMPARE(out.value("Features/Path7").toString(), QStringLiteral("/bin/sleep"));
    QCOMPARE(out.value("Features/Enable8").toBool(), false);
    page.stop();
    QCOMPARE(page.process(7)->state(), QProcess::NotRunning);
}

void tst_option_pages::launcherProfile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("keysThere");
    QTest::addColumn<bool>("restarted");
    // Changed arguments alone take effect in the field but leave the running program untouched; a
    // changed path restarts it, and a profile without keys changes nothing.
    QTest::newRow("other arguments only") << "/bin/sleep" << "500" << true << false;
    QTest::newRow("other path") << "/usr/bin/sleep" << "600" << true << true;
    QTest::newRow("no keys") << QString() << QString() << false << false;
}

// Starts row 1 with one program, reads a profile over it and decides by question count and process
// id whether a restart took place.
void tst_option_pages::launcherProfile()
{
    QFETCH(QString, path);
    QFETCH(QString, arguments);
    QFETCH(bool, keysThere);
    QFETCH(bool, restarted);
    QTemporaryDir dir;
    Futures page;
    row<QLabel>(page, "labelFutures", 1)->setText(QStringLiteral("/bin/sleep"));
    row<QLineEdit>(page, "lineEditFuturesArgument", 1)->setText(QStringLiteral("600"));
    row<QCheckBox>(page, "checkboxFutures", 1)->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(page.process(1)->state(), QProcess::Running, WaitMs);
    const qint64 first = page.process(1)->processId();

    QSettings profile(dir.path() + "/p.prfl", QSettings::IniFormat);
    if (keysThere) {
        profile.setValue("Features/Path1", path);
        profile.setValue("Features/arguments1", arguments.toLatin1());
        profile.setValue("Features/Enable1", true);
    }
    // A restart asks first; answered Yes, it restarts.
    BoxAnswer yes(QMessageBox::Yes);
    page.readProfile(&profile);
    // The question comes up just for the restart. A profile that needs none must not disturb the
    // user.
    QCOMPARE(yes.texts.size(), restarted ? 1 : 0);
    QTRY_COMPARE_WITH_TIMEOUT(page.process(1)->state(), QProcess::Running, WaitMs);
    QCOMPARE(page.process(1)->processId() != first, restarted);
    // Without keys in the profile, the label and the arguments keep what was set before the read.
    QCOMPARE(row<QLabel>(page, "labelFutures", 1)->text(), keysThere ? path : QStringLiteral("/bin/sleep"));
    QCOMPARE(row<QLineEdit>(page, "lineEditFuturesArgument", 1)->text(),
             keysThere ? arguments : QStringLiteral("600"));
    QVERIFY(row<QCheckBox>(page, "checkboxFutures", 1)->isChecked());
    page.stop();
}

void tst_option_pages::syncReceiverBoxes()
{
    SyncOptions page;
    // Listening before the boxes exist shows that creating them checked is not reported as a
    // change by the user.
    QSignalSpy sync(&page, &SyncOptions::changedSync);
    page.setReceivers(2);
    const QList<QCheckBox*> boxes = page.findChildren<QCheckBox*>();
    QStringList texts;
    for (QCheckBox* box : boxes) {
        // The page has other check boxes too, so the receiver boxes are picked by their text.
        if (box->text().startsWith("Sync RX")) {
            texts << box->text();
            QVERIFY(box->isChecked());
        }
    }
    QCOMPARE(texts.join('|'), QStringLiteral("Sync RX1|Sync RX2"));
    QCOMPARE(sync.count(), 0);
    QVERIFY(page.sync(1));
    // The captions count from 1 but sync() counts from 0, so "Sync RX2" is index 1. An index
    // without a box gives false.
    QVERIFY(!page.sync(5));
    // Fewer boxes later: the others are gone.
    page.setReceivers(1);
    QVERIFY(page.sync(0));
    QVERIFY(!page.sync(1));
}

void tst_option_pages::syncPort_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("port");
    QTest::newRow("valid") << QVariant(1234) << 1234;
    // 70000 lies above the largest port, 65535. Cut to 16 bits it would become 4464, so this row
    // also tells the fallback from a wrapped number.
    QTest::newRow("too large") << QVariant(70000) << 50040;
    QTest::newRow("a word") << QVariant("word") << 50040;
    // An invalid variant stands for a key that is not written at all.
    QTest::newRow("missing") << QVariant() << 50040;
}

void tst_option_pages::syncPort()
{
    QFETCH(QVariant, stored);
    QFETCH(int, port);
    QTemporaryDir dir;
    QSettings settings(dir.path() + "/s.ini", QSettings::IniFormat);
    if (stored.isValid())
        settings.setValue("Port", stored);
    SyncOptions page;
    // 999 is none of the expected ports, so a read that did nothing, or that kept the old port for
    // a bad value, would show.
    page.findChild<QSpinBox*>("sbPort")->setValue(999);
    QSignalSpy params(&page, &SyncOptions::paramChanged);
    page.readSettings(&settings);
    QCOMPARE(int(page.port()), port);
    QVERIFY(params.count() >= 1);
    QCOMPARE(page.address(), QStringLiteral("127.0.0.1"));
}

// Reads full settings first and a sparse profile second, to show which values a missing key resets
// and which it leaves alone.
void tst_option_pages::syncConnectAndProfileDefaults()
{
    QTemporaryDir dir;
    SyncOptions page;
    page.setReceivers(2);
    QSignalSpy open(&page, &SyncOptions::open);
    {
        QSettings settings(dir.path() + "/s.ini", QSettings::IniFormat);
        settings.setValue("Connect", true);
        settings.setValue("SyncFilter", true);
        settings.setValue("SyncRx1", false);
        settings.setValue("IP_Address", "10.1.2.3");
        page.readSettings(&settings);
    }
    // A stored Connect presses the button, which announces the connection once with true.
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.first().first().toBool(), true);
    QVERIFY(page.syncFilter());
    // SyncRx0 is not in the file, so its box stays checked; SyncRx1 is stored as false and clears
    // the other.
    QVERIFY(page.sync(0));
    QVERIFY(!page.sync(1));
    QCOMPARE(page.address(), QStringLiteral("10.1.2.3"));

    // A profile without the switches and the button: the filter switch
    // falls back to off, the button, address and boxes stay.
    QSettings profile(dir.path() + "/p.prfl", QSettings::IniFormat);
    profile.setValue("Port", 4321);
    page.readProfile(&profile);
    QVERIFY(!page.syncFilter());
    // Still the one signal from the settings: a profile without the Connect key neither opens nor
    // closes the connection.
    QCOMPARE(open.count(), 1);
    QVERIFY(page.findChild<QPushButton*>("pbStart")->isChecked());
    QCOMPARE(page.address(), QStringLiteral("10.1.2.3"));
    QCOMPARE(int(page.port()), 4321);
    QVERIFY(!page.sync(1));

    QSettings out(dir.path() + "/o.ini", QSettings::IniFormat);
    page.writeSettings(&out);
    QCOMPARE(out.value("Port").toInt(), 4321);
    QCOMPARE(out.value("SyncRx0").toBool(), true);
    QCOMPARE(out.value("SyncRx1").toBool(), false);
    QCOMPARE(out.value("Connect").toBool(), true);
}

// Checks that the controller mirrors its page live and wraps the page's keys in its own groups.
void tst_option_pages::syncControllerFollowsThePage()
{
    SyncControl* control = SyncControl::instance();
    control->setReceivers(2);
    SyncOptions* page = control->options();
    QVERIFY(page);
    // While the page lives, a second call hands out the same one.
    QCOMPARE(control->options(), page);
    QVERIFY(page->sync(1));
    QVERIFY(!page->sync(2));
    auto* filter = page->findChild<QCheckBox*>("chbFilter");
    auto* rit = page->findChild<QCheckBox*>("chbRitEnable");
    filter->setChecked(true);
    QVERIFY(control->syncFilter());
    rit->setChecked(true);
    QVERIFY(control->syncRit());

    // The page's keys inside the controller's groups.
    QTemporaryDir dir;
    QSettings settings(dir.path() + "/s.ini", QSettings::IniFormat);
    control->writeSettings(&settings);
    control->writeProfile(&settings);
    // Settings land under "SyncControl" and the profile under "Manager", although the page writes
    // the same key names.
    QCOMPARE(settings.value("SyncControl/SyncFilter").toBool(), true);
    QCOMPARE(settings.value("Manager/SyncRit").toBool(), true);
    settings.setValue("SyncControl/SyncRit", false);
    control->readSettings(&settings);
    QVERIFY(!control->syncRit());

    // Once its owner has deleted it, a fresh page.
    delete page;
    // The controller has to notice the deletion and must remember the receiver count itself, since
    // index 1 is checked on the new page without another setReceivers().
    SyncOptions* fresh = control->options();
    QVERIFY(fresh);
    QVERIFY(fresh->sync(1));
    delete fresh;
}

void tst_option_pages::spotNumbers_data()
{
    QTest::addColumn<QVariant>("lifetime");
    QTest::addColumn<QVariant>("maximum");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("spots");
    QTest::newRow("valid") << QVariant(3) << QVariant(120) << 3 << 120;
    // The values just outside the limits, below in this row and above in the next, fall back to 10
    // minutes and 50 spots; 30 minutes and 10 spots are still accepted.
    QTest::newRow("lifetime 0, maximum 5") << QVariant(0) << QVariant(5) << 10 << 50;
    QTest::newRow("lifetime 31, maximum 301") << QVariant(31) << QVariant(301) << 10 << 50;
    QTest::newRow("words") << QVariant("ten") << QVariant("many") << 10 << 50;
    QTest::newRow("edges") << QVariant(30) << QVariant(10) << 30 << 10;
}

// The spot store is fed through its page: the file sets the spin boxes, and the store must take
// its figures from them.
void tst_option_pages::spotNumbers()
{
    QFETCH(QVariant, lifetime);
    QFETCH(QVariant, maximum);
    QFETCH(int, minutes);
    QFETCH(int, spots);
    QTemporaryDir dir;
    QSettings settings(dir.path() + "/s.ini", QSettings::IniFormat);
    settings.setValue("Spots settings/lifetime", lifetime);
    settings.setValue("Spots settings/max_spots", maximum);
    settings.setValue("Spots settings/color", "not a colour");
    SpotServer* store = SpotServer::instance();
    // Away from the expected figures first, so the store must follow.
    auto* page = static_cast<SpotSettings*>(store->options());
    page->findChild<QSpinBox*>("sbLiveTime")->setValue(minutes == 7 ? 8 : 7);
    page->findChild<QSpinBox*>("sbSpotsCount")->setValue(spots == 77 ? 78 : 77);
    store->readSettings(&settings);
    QCOMPARE(page->liveTime(), minutes);
    // The page counts minutes and the store seconds, so 3 minutes are 180.
    QCOMPARE(store->lifetime(), minutes * 60);
    QCOMPARE(store->maximum(), spots);
    QCOMPARE(store->defaultColor(), QColor(Qt::black));

    // A lower maximum drops the oldest spots.
    store->clear();
    // The number in the callsign gives the age: C0 is the oldest.
    for (int i = 0; i < spots; ++i)
        store->append(Spot(QString("C%1").arg(i), "CW", 7000000 + i, QColor(Qt::red), QString()));
    QCOMPARE(store->count(), spots);
    page->findChild<QSpinBox*>("sbSpotsCount")->setValue(10);
    QCOMPARE(store->count(), 10);
    // With 120 spots, lowering the maximum to 10 leaves C110 to C119, so the first is C110, that
    // is 120 - 10. In the row with 10 spots nothing is dropped and C0 stays.
    QCOMPARE(store->spots().first().callsign().trimmed(), QString("C%1").arg(spots - 10));
    store->clear();
    // The page belongs to whoever asked for it. Deleting it gives the next row a new page from the
    // same store.
    delete page;
}

void tst_option_pages::spotServersRead()
{
    QTemporaryDir dir;
    QSettings settings(dir.path() + "/s.ini", QSettings::IniFormat);
    settings.beginGroup("Spots settings");
    settings.setValue("callsign", QByteArray("DL1ABC"));
    // Three servers are announced but the second is empty, so the read must skip it and end with
    // two rows.
    settings.setValue("servers", 3);
    settings.setValue("server0", QByteArray("dx.example.org:7300"));
    settings.setValue("server_color0", QColor(Qt::blue));
    settings.setValue("server1", QByteArray());
    settings.setValue("server2", QByteArray("cw.example.org:23"));
    settings.endGroup();
    SpotSettings page;
    QSignalSpy connects(&page, &SpotSettings::newConnect);
    // The page reads its keys relative to the open group, so the caller opens it first.
    settings.beginGroup("Spots settings");
    page.readSettings(&settings);
    auto* table = page.findChild<QTableWidget*>("tableWidget");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("dx.example.org:7300"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("cw.example.org:23"));
    QCOMPARE(statusOf(table, 0), QStringLiteral("connecting"));
    QCOMPARE(connects.count(), 2);
    // The signal carries address, port and callsign joined by colons, with the colour as its
    // second argument.
    QCOMPARE(connects.at(0).at(0).toString(), QStringLiteral("dx.example.org:7300:DL1ABC"));
    QCOMPARE(connects.at(0).at(1).value<QColor>(), QColor(Qt::blue));
    // Read again: no second row of a listed server.
    page.readSettings(&settings);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(connects.count(), 2);
    // Rows are found by address; state 2 shows as "working" and state 5 as "refused".
    page.onConnectStatus("cw.example.org:23", 2);
    QCOMPARE(statusOf(table, 1), QStringLiteral("working"));
    // A state the row does not know (past the last one) leaves it as it is.
    page.onConnectStatus("cw.example.org:23", 7);
    QCOMPARE(statusOf(table, 1), QStringLiteral("working"));
    page.onConnectStatus("cw.example.org:23", 5);
    QCOMPARE(statusOf(table, 1), QStringLiteral("refused"));

    // Written back in the same keys.
    QSettings out(dir.path() + "/o.ini", QSettings::IniFormat);
    page.writeSettings(&out);
    QCOMPARE(out.value("servers").toUInt(), 2u);
    // Writing numbers the servers anew: the one read from server2 is now server1, as the empty
    // entry is gone.
    QCOMPARE(out.value("server1").toByteArray(), QByteArray("cw.example.org:23"));
    QCOMPARE(out.value("server_color0").value<QColor>(), QColor(Qt::blue));
    QCOMPARE(out.value("callsign").toByteArray(), QByteArray("DL1ABC"));

    // Without a callsign no server is read.
    settings.setValue("callsign", QByteArray());
    SpotSettings empty;
    empty.readSettings(&settings);
    QCOMPARE(empty.findChild<QTableWidget*>("tableWidget")->rowCount(), 0);
}

// An empty message marks the row that succeeds; the others name the warning they expect.
void tst_option_pages::spotAddServer_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::newRow("added") << "DL1ABC" << "dx.example.org:7300" << QString();
    QTest::newRow("no callsign") << "" << "dx.example.org:7300"
                                 << "Please enter your callsign, prior adding the server!";
    QTest::newRow("no colon") << "DL1ABC" << "dx.example.org" << "Wrong server address!";
    // The address must split at colons into exactly two parts, so both one part and three parts
    // are refused.
    QTest::newRow("three parts") << "DL1ABC" << "a:1:2" << "Wrong server address!";
    QTest::newRow("port a word") << "DL1ABC" << "dx.example.org:telnet" << "Please enter server port!";
    QTest::newRow("twice") << "DL1ABC" << "listed.example.org:23" << "A connection already exists.";
}

void tst_option_pages::spotAddServer()
{
    QFETCH(QString, callsign);
    QFETCH(QString, address);
    QFETCH(QString, message);
    SpotSettings page;
    auto* table = page.findChild<QTableWidget*>("tableWidget");
    auto* addressEdit = page.findChild<QLineEdit*>("leAddress");
    auto* callsignEdit = page.findChild<QLineEdit*>("leCallsing");
    callsignEdit->setText("DL1ABC");
    addressEdit->setText("listed.example.org:23");
    // The first server is added before the answerer and the spy exist, so the counts below concern
    // the second attempt alone.
    page.findChild<QPushButton*>("pbAdd")->click();
    QCOMPARE(table->rowCount(), 1);

    QSignalSpy connects(&page, &SpotSettings::newConnect);
    BoxAnswer answer(QMessageBox::Ok);
    callsignEdit->setText(callsign);
    addressEdit->setText(address);
    page.findChild<QPushButton*>("pbAdd")->click();
    QCOMPARE(answer.texts.join('|'), message);
    if (!message.isEmpty()) {
        QCOMPARE(table->rowCount(), 1);
        // A refused server leaves the table as it was and asks for no connection.
        QCOMPARE(connects.count(), 0);
        return;
    }
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(connects.count(), 1);
    QCOMPARE(connects.first().first().toString(), address + ":" + callsign);
    QCOMPARE(statusOf(table, 1), QStringLiteral("connecting"));
    // The address is cleared for the next entry, while the callsign stays because further servers
    // need it too.
    QVERIFY(addressEdit->text().isEmpty());
    QCOMPARE(callsignEdit->text(), callsign);
}

void tst_option_pages::spotDeleteServer_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void tst_option_pages::spotDeleteServer()
{
    QFETCH(bool, yes);
    SpotSettings page;
    page.findChild<QLineEdit*>("leCallsing")->setText("DL1ABC");
    page.findChild<QLineEdit*>("leAddress")->setText("dx.example.org:7300");
    page.findChild<QPushButton*>("pbAdd")->click();
    auto* table = page.findChild<QTableWidget*>("tableWidget");
    page.findChild<QCheckBox*>("chbEnable")->setChecked(true);
    // The deletion acts on the current row, so one has to be selected before the key is pressed.
    table->setCurrentCell(0, 0);
    QSignalSpy deleted(&page, &SpotSettings::deleteConnect);
    BoxAnswer answer(yes ? QMessageBox::Yes : QMessageBox::No);
    // The key press returns once the question has been answered, so the table can be compared
    // directly.
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(answer.texts.join('|'), QStringLiteral("Do you really want to delete server connection?"));
    QCOMPARE(table->rowCount(), yes ? 0 : 1);
    QCOMPARE(deleted.count(), yes ? 1 : 0);
    // Here the address goes without the callsign, unlike the text sent when a connection is made.
    if (yes)
        QCOMPARE(deleted.first().first().toString(), QStringLiteral("dx.example.org:7300"));
}

QTEST_MAIN(tst_option_pages)
#include "tst_option_pages.moc"
