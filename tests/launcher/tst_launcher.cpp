// The program launcher's page with real outside programs: the peer scripts of
// peers/ (one ends when asked to, one ignores the request and is killed)
// write their pid, arguments and working folder beside themselves. Starting
// a row, stopping one and all of them, a profile's question before it starts
// or restarts a program, and the settings as Python's configparser reads
// them. Times are printed for the record; the checks hold on a loaded
// machine (lower bounds, and one upper bound that tells waiting together
// from waiting in turn).

#include "Futures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

// Generous: a loaded machine under the sanitizers starts programs slowly.
constexpr int WaitMs = 20000;

// Finds the widget of a row by counting the page's children of that name and type, so it relies on
// them being found in row order. An index past the last one gives null, which the callers don't
// check.
template <typename T>
T* row(QWidget& page, const char* name, int index)
{
    return page.findChildren<T*>(QLatin1String(name)).value(index);
}

// A copy of a peer script at folder/name (the folder is made).
QString placePeer(const QString& folder, const QString& name, bool ignoresTerm = false)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    // QFile::copy() refuses to replace an existing file, so a leftover has to go first.
    QFile::remove(path);
    const QString source = QStringLiteral(LAUNCHER_PEERS) + (ignoresTerm ? "/stubborn_peer.sh" : "/peer.sh");
    if (!QFile::copy(source, path))
        return {};
    // The copy must be executable for its owner even where the checked-out source is not.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    return path;
}

// What a peer wrote about itself; pid 0 until it has written it.
struct Report
{
    qint64 pid = 0;
    QStringList arguments;
    QString folder;
};

// Can be called at any time: while the peer hasn't written its file the result is the default one
// with pid 0. Each line is cut after its four-character tag, so "pid 123" gives 123 and two "arg "
// lines give two list entries in their order.
Report report(const QString& peer)
{
    Report r;
    QFile file(peer + ".out");
    if (!file.open(QIODevice::ReadOnly))
        return r;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("pid "))
            r.pid = line.mid(4).toLongLong();
        else if (line.startsWith("arg "))
            r.arguments << line.mid(4);
        else if (line.startsWith("cwd "))
            r.folder = line.mid(4);
    }
    return r;
}

// Signal 0 delivers nothing and just asks whether the process exists. Errors other than ESRCH,
// such as a lack of permission, still mean it exists. The test for pid > 0 comes first because
// kill() reads 0 and negative numbers as process groups. An ended child that was not yet waited
// for counts as alive, so a false result after stop() also shows that it was collected.
bool alive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

// Answers the message boxes the page opens: records each text and presses
// the given button.
class BoxAnswer : public QObject
{
public:
    // A message box run with exec() blocks the code that opened it, so the answer has to come from
    // a timer served by the box's own event loop. Create the object before the call that asks; its
    // timer stops when it goes out of scope.
    explicit BoxAnswer(QMessageBox::StandardButton answer)
        : m_answer(answer)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The text is taken before the click, because the click closes the box.
            texts << box->text();
            box->button(m_answer)->click();
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

// Starts a peer in a row of the page; its report once written.
Report startRow(Futures& page, int index, const QString& peer, const QString& arguments = QString())
{
    // Checking the box is what starts the program, so path and arguments must be in place first.
    row<QLabel>(page, "labelFutures", index)->setText(peer);
    row<QLineEdit>(page, "lineEditFuturesArgument", index)->setText(arguments);
    row<QCheckBox>(page, "checkboxFutures", index)->setChecked(true);
    QElapsedTimer until;
    until.start();
    // qWait() keeps the event loop running while the peer starts. After WaitMs without a report
    // the loop gives up and the caller sees pid 0.
    while (report(peer).pid == 0 && until.elapsed() < WaitMs)
        QTest::qWait(5);
    return report(peer);
}

} // namespace

class tst_launcher : public QObject
{
    Q_OBJECT
private slots:
    void startPathWithBlanks();
    void stopEndsOrKills_data();
    void stopEndsOrKills();
    void closeAppAnsweredNoKeepsItUntilStop();
    void stopEndsAllTogether();
    void profileAsksFirst_data();
    void profileAsksFirst();
    void settingsForConfigparser();
};

void tst_launcher::startPathWithBlanks()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/a folder";
    const QString peer = placePeer(folder, "the peer.sh");
    Futures page;
    QElapsedTimer since;
    since.start();
    // Two blanks between the words: still two arguments, no quoting.
    const Report r = startRow(page, 6, peer, QStringLiteral("one  two"));
    qInfo("the pid file was there %lld ms after the row was checked", since.elapsed());
    QVERIFY2(r.pid > 0, "the peer wrote no pid");
    // Equal numbers show that the peer itself is the page's child process, with no shell left in
    // between.
    QCOMPARE(r.pid, page.process(6)->processId());
    QCOMPARE(r.arguments, QStringList({"one", "two"}));
    QCOMPARE(r.folder, folder);
    QVERIFY(alive(r.pid));
    page.stop();
    // Checked without waiting: stop() has to return with the program already ended.
    QCOMPARE(page.process(6)->state(), QProcess::NotRunning);
    QVERIFY(!alive(r.pid));
}

void tst_launcher::stopEndsOrKills_data()
{
    QTest::addColumn<bool>("ignoresTerm");
    QTest::addColumn<int>("endedBy");
    QTest::newRow("ends when asked") << false << int(SIGTERM);
    QTest::newRow("ignores the request") << true << int(SIGKILL);
}

void tst_launcher::stopEndsOrKills()
{
    QFETCH(bool, ignoresTerm);
    QFETCH(int, endedBy);
    QTemporaryDir dir;
    const QString peer = placePeer(dir.path(), "peer.sh", ignoresTerm);
    Futures page;
    const Report r = startRow(page, 3, peer);
    QVERIFY(r.pid > 0);
    QElapsedTimer took;
    took.start();
    page.stop();
    const qint64 ms = took.elapsed();
    qInfo("stop() took %lld ms", ms);
    QVERIFY(!alive(r.pid));
    // QProcess reports a program ended by a signal as a crash, and on Unix its exit code is then
    // the signal's number. This is how the case tells a peer that obeyed SIGTERM from one that
    // needed SIGKILL.
    QCOMPARE(page.process(3)->exitStatus(), QProcess::CrashExit);
    // The signal that ended it.
    QCOMPARE(page.process(3)->exitCode(), endedBy);
    // One that ignores the request is given its time before the kill.
    if (ignoresTerm)
        QVERIFY2(ms >= Futures::StopWaitMs - 300, qPrintable(QString::number(ms)));
}

void tst_launcher::closeAppAnsweredNoKeepsItUntilStop()
{
    QTemporaryDir dir;
    const QString peer = placePeer(dir.path(), "peer.sh");
    Futures page;
    const Report r = startRow(page, 1, peer, QStringLiteral("x"));
    QVERIFY(r.pid > 0);
    {
        // Has to exist before the click below, which doesn't return until the question is
        // answered.
        BoxAnswer no(QMessageBox::No);
        row<QPushButton>(page, "pbFeaturesCloseApp", 1)->click();
        QCOMPARE(no.texts, QStringList{"Do you want to close a running program?"});
    }
    QVERIFY(!row<QCheckBox>(page, "checkboxFutures", 1)->isChecked());
    QVERIFY(row<QLabel>(page, "labelFutures", 1)->text().isEmpty());
    QVERIFY(row<QLineEdit>(page, "lineEditFuturesArgument", 1)->text().isEmpty());
    // Leaves time for an end that was requested but arrives late to show up in the next check.
    QTest::qWait(200);
    QVERIFY(alive(r.pid));
    // The row is empty now, yet the page still holds the process. stop() must therefore go by the
    // process and not by what the row shows.
    QCOMPARE(page.process(1)->processId(), r.pid);
    page.stop();
    QVERIFY(!alive(r.pid));
    QCOMPARE(page.process(1)->state(), QProcess::NotRunning);
}

void tst_launcher::stopEndsAllTogether()
{
    QTemporaryDir dir;
    Futures page;
    QList<qint64> pids;
    for (int index : {0, 4, 9}) {
        // The peers get names of their own (peer0.sh, peer4.sh, peer9.sh) because each writes its
        // report beside itself under its own name; a shared name would mix the reports.
        const Report r = startRow(page, index, placePeer(dir.path(), QString("peer%1.sh").arg(index), true));
        QVERIFY(r.pid > 0);
        pids << r.pid;
    }
    QElapsedTimer took;
    took.start();
    page.stop();
    const qint64 ms = took.elapsed();
    qInfo("stop() of three programs that ignore the request took %lld ms", ms);
    for (int index : {0, 4, 9})
        QCOMPARE(page.process(index)->exitCode(), int(SIGKILL));
    for (qint64 pid : pids)
        QVERIFY(!alive(pid));
    // The lower bound shows that the programs were given their time, the upper one that they
    // shared it.
    QVERIFY2(ms >= Futures::StopWaitMs - 300, qPrintable(QString::number(ms)));
    // In turn it takes three times the wait.
    QVERIFY2(ms < 2 * Futures::StopWaitMs, qPrintable(QString::number(ms)));
}

void tst_launcher::profileAsksFirst_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("answer");
    QTest::newRow("new path on a running row, Yes") << true << int(QMessageBox::Yes);
    QTest::newRow("new path on a running row, No") << true << int(QMessageBox::No);
    QTest::newRow("an unchecked row, Yes") << false << int(QMessageBox::Yes);
    QTest::newRow("an unchecked row, No") << false << int(QMessageBox::No);
}

void tst_launcher::profileAsksFirst()
{
    QFETCH(bool, running);
    QFETCH(int, answer);
    QTemporaryDir dir;
    const QString oldPeer = placePeer(dir.path() + "/old", "peer.sh");
    const QString newPeer = placePeer(dir.path() + "/new", "peer.sh");
    Futures page;
    // The same QProcess object serves the row before and after a restart, so the signals connected
    // below cover the end of the old program as well as the start of the new one.
    const QProcess* process = page.process(2);
    Report old;
    if (running) {
        old = startRow(page, 2, oldPeer, QStringLiteral("a"));
        QVERIFY(old.pid > 0);
    }
    QElapsedTimer clock;
    clock.start();
    // -1 stands for "did not happen"; the clock itself gives zero or more.
    qint64 oldEnded = -1;
    qint64 newStarted = -1;
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [&] { oldEnded = clock.elapsed(); });
    connect(process, &QProcess::started, this, [&] { newStarted = clock.elapsed(); });

    QSettings profile(dir.path() + "/p.prfl", QSettings::IniFormat);
    profile.setValue("Features/Path2", newPeer);
    profile.setValue("Features/arguments2", QByteArray("b  c"));
    profile.setValue("Features/Enable2", true);
    BoxAnswer box{QMessageBox::StandardButton(answer)};
    // Returns after the question was answered and, for Yes on a running row, after the restart:
    // both times are taken from signals that arrive during this call.
    page.readProfile(&profile);
    // The lambdas write to local variables. Without this, the later stop() would overwrite
    // oldEnded, and a signal from the page's destructor would reach variables that no longer
    // exist.
    disconnect(process, nullptr, this, nullptr);

    QCOMPARE(box.texts.size(), 1);
    QVERIFY2(box.texts.at(0).contains(newPeer), qPrintable(box.texts.at(0)));
    // The question shows the split arguments joined by one blank, while the row keeps the text as
    // the profile had it, with two.
    QVERIFY2(box.texts.at(0).contains("b c"), qPrintable(box.texts.at(0)));
    QCOMPARE(row<QLabel>(page, "labelFutures", 2)->text(), newPeer);
    QCOMPARE(row<QLineEdit>(page, "lineEditFuturesArgument", 2)->text(), QStringLiteral("b  c"));
    if (answer == int(QMessageBox::Yes)) {
        QTRY_VERIFY_WITH_TIMEOUT(report(newPeer).pid > 0, WaitMs);
        const Report r = report(newPeer);
        QCOMPARE(r.arguments, QStringList({"b", "c"}));
        QCOMPARE(r.pid, process->processId());
        QVERIFY(alive(r.pid));
        QVERIFY(row<QCheckBox>(page, "checkboxFutures", 2)->isChecked());
        if (running) {
            QVERIFY(!alive(old.pid));
            qInfo("the new program started %lld ms after the old one ended", newStarted - oldEnded);
            QVERIFY(oldEnded >= 0);
            QVERIFY2(newStarted - oldEnded >= Futures::ProfileRestartPauseMs,
                     qPrintable(QString::number(newStarted - oldEnded)));
        }
    } else {
        QVERIFY(!row<QCheckBox>(page, "checkboxFutures", 2)->isChecked());
        QCOMPARE(newStarted, qint64(-1));
        // newStarted covers just the time inside readProfile(); this wait catches a start that
        // comes later.
        QTest::qWait(300);
        QCOMPARE(report(newPeer).pid, qint64(0));
        // Nothing was stopped either.
        if (running) {
            // After No the row shows the new path while the old program keeps running behind it.
            QVERIFY(alive(old.pid));
            QCOMPARE(process->processId(), old.pid);
        } else {
            QCOMPARE(process->state(), QProcess::NotRunning);
        }
        // The row as the profile had it, started only when the user checks it.
        QSettings out(dir.path() + "/out.ini", QSettings::IniFormat);
        // The page's own settings go to the group "Futures", whereas the profile above was read
        // from "Features".
        page.writeSettings(&out);
        QCOMPARE(out.value("Futures/Path2").toString(), newPeer);
        QCOMPARE(out.value("Futures/Enable2").toBool(), false);
    }
    page.stop();
    // These two hold for each data row: a program that was never started has pid 0, which alive()
    // reports as false.
    QVERIFY(!alive(report(newPeer).pid));
    QVERIFY(!alive(old.pid));
}

void tst_launcher::settingsForConfigparser()
{
    QTemporaryDir dir;
    const QString peer = placePeer(dir.path() + "/a folder", "the peer.sh");
    Futures page;
    row<QLabel>(page, "labelFutures", 2)->setText(peer);
    row<QLineEdit>(page, "lineEditFuturesArgument", 2)->setText(QStringLiteral("one  two"));
    row<QLabel>(page, "labelFutures", 9)->setText(QStringLiteral("/bin/true"));
    // Checked without a start: the path cannot run.
    row<QLabel>(page, "labelFutures", 5)->setText(dir.path() + "/missing");
    row<QCheckBox>(page, "checkboxFutures", 5)->setChecked(true);
    const QString file = dir.path() + "/options.ini";
    {
        // The block ends the life of the settings object, which writes the file before Python
        // opens it.
        QSettings settings(file, QSettings::IniFormat);
        page.writeSettings(&settings);
        page.writeProfile(&settings);
    }
    QProcess python;
    // By default configparser lowers the case of keys and gives "%" a meaning; optionxform and
    // interpolation=None turn both off. The sort key strips the letters from the left, so
    // "arguments2" becomes 2, and keys are ordered by row number first and by name within a row.
    python.start("python3", {"-c", R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
c.read(sys.argv[1])
for group in ("Futures", "Features"):
    keys = sorted(c.options(group), key=lambda k: (int(k.lstrip("PathEnablearguments")), k))
    print(group, " ".join(keys))
    print(group, c.get(group, "Path2"), "|", c.get(group, "arguments2"), "|", c.get(group, "Enable2"), "|",
          c.get(group, "Path9"), "|", c.get(group, "Enable5"), "|", c.get(group, "arguments0"))
)PY",
                          file});
    QVERIFY(python.waitForFinished(WaitMs));
    QCOMPARE(python.exitCode(), 0);
    const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QStringList keys;
    // Same order as the Python sort: within a row capitals come before small letters, hence
    // Enable, Path, arguments.
    for (int i = 0; i < Futures::RowCount; ++i)
        keys << QString("Enable%1").arg(i) << QString("Path%1").arg(i) << QString("arguments%1").arg(i);
    // The values in the order the script prints them. Arguments are stored as byte arrays, which
    // QSettings writes as @ByteArray(...), also when empty. Enable5 is false although the box was
    // checked, because its program could not start.
    const QString row2 = peer + " | @ByteArray(one  two) | false | /bin/true | false | @ByteArray()";
    QCOMPARE(out, QStringList({"Futures " + keys.join(' '), "Futures " + row2, "Features " + keys.join(' '),
                               "Features " + row2}));
}

QTEST_MAIN(tst_launcher)
#include "tst_launcher.moc"
