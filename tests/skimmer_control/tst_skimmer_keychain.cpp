// The skimmer tabs' password store on a session bus whose daemon does not
// answer (a private dbus-daemon, stopped before the test's first word to
// it): reading and writing the tabs' settings come back at once, the event
// loop runs while the tabs wait, the tabs say they wait and then that the
// bus does not answer, the password stays in the field and reaches no file
// of the test's home or configuration folders. A tab or a store that goes
// before the answer comes is no matter. The test's stopped daemon ends with
// the test, however the test ends.

#include "SessionBusDaemon.h"
#include "SkimmerControl.h"
#include "SkimmerControlCredentials.h"
#include "SkimmerControlItem.h"
#include "SkimmerControlKeychain.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>

namespace {

const QString secret = QStringLiteral("skimmer-secret-7f3a");
const QString waitingNote = QStringLiteral("Waiting for the desktop's credential store to answer: until it does, the "
                                           "password is kept in memory only.");

// The test's own session bus, its daemon stopped once its address is known.
SessionBusDaemon* g_bus = nullptr;

// Ends the test when the GUI thread has not come back from a call within
// the bound: the call waits for the bus.
class HangGuard
{
public:
    HangGuard(const char* what, int boundMs)
        : m_thread([this, what, boundMs] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return m_back; }))
                return;
            if (g_bus)
                g_bus->end();
            qFatal("%s: the GUI thread has not come back after %d s (it waits for the session bus)", what,
                   boundMs / 1000);
        })
    {
    }
    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_back = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_back = false;
    std::thread m_thread;
};

constexpr int callBoundMs = 60000;

template <typename T> T* in(SkimmerControlItem* item, const char* name)
{
    return item ? item->findChild<T*>(QLatin1String(name)) : nullptr;
}

// The files below `dir` that hold `text`.
QStringList filesHolding(const QString& dir, const QString& text)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            out << file.fileName();
    }
    return out;
}

} // namespace

class tst_skimmer_keychain : public QObject
{
    Q_OBJECT
private slots:
    void startDoesNotWaitForTheBus();
    void tabsAndStoresGoneBeforeTheAnswer();
    void silentBusOfEitherSocketKind_data();
    void silentBusOfEitherSocketKind();
    void stoppedDaemonEndsWithTheTest_data();
    void stoppedDaemonEndsWithTheTest();
};

void tst_skimmer_keychain::startDoesNotWaitForTheBus()
{
    auto* keychain = dynamic_cast<SkimmerControlKeychain*>(SkimmerControlCredentials::platform());
    QVERIFY(keychain);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/options.ini");

    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(20);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();

    // The program's way: the platform's store, set by the link itself.
    SkimmerControl skimmer;
    SkimmerControlItem* item = skimmer.item(0);
    auto* password = in<QLineEdit>(item, "lePassword");
    auto* line = in<QLabel>(item, "lbPasswordStore");
    QVERIFY(password && line);
    QSettings s(file, QSettings::IniFormat);
    {
        HangGuard guard("reading the settings", callBoundMs);
        skimmer.readSettings(&s);
    }
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^CW Skimmer: the password of CwSkimmer/Skimmer0 could not "
                                                           "be read from the credential store \\(the session bus does "
                                                           "not answer\\)$")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^CW Skimmer: the password of CwSkimmer/Skimmer0 could not "
                                                           "be stored in the credential store \\(the session bus does "
                                                           "not answer\\); it is kept in memory only")));
    QTest::keyClicks(password, secret);
    {
        HangGuard guard("writing the settings", callBoundMs);
        skimmer.writeSettings(&s);
        s.sync();
    }
    // While the bus keeps silent the tab says it waits, and the event loop
    // goes on meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), waitingNote, 60000);
    QVERIFY(line->isVisibleTo(item));
    const int atTheNote = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= atTheNote + 10, 60000);
    QCOMPARE(password->text(), secret);

    // The bound: the tab says the bus does not answer; the password stays.
    QTRY_COMPARE_WITH_TIMEOUT(keychain->pending(), 0, 120000);
    QCOMPARE(line->text(), QStringLiteral("The password could not be kept in the system's keyring (the session bus "
                                          "does not answer): it is used until the program ends and must be entered "
                                          "again at the next start."));
    QVERIFY(line->isVisibleTo(item));
    QCOMPARE(password->text(), secret);
    {
        HangGuard guard("writing the settings again", callBoundMs);
        skimmer.writeSettings(&s);
        s.sync();
    }
    QCOMPARE(password->text(), secret);
    QVERIFY(!s.contains(QStringLiteral("CwSkimmer/Skimmer0/Password")));
    QVERIFY(QFile::exists(file));
    QVERIFY2(g_bus->stopped(), "the test's bus daemon went on meanwhile");
    for (const QString& dir : {QDir::homePath(), qEnvironmentVariable("XDG_CONFIG_HOME")})
        QCOMPARE(filesHolding(dir, secret), QStringList());
}

// A tab deleted with its look-up and its password on their way, then
// stores deleted while their question to the bus is still out: the
// answers go nowhere (the sanitized build tells any use of what is gone).
void tst_skimmer_keychain::tabsAndStoresGoneBeforeTheAnswer()
{
    constexpr int boundMs = 2000;
    const QString file = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                         QStringLiteral("/gone.ini");
    auto keychain = std::make_unique<SkimmerControlKeychain>(QStringLiteral("tst_skimmer_keychain"), boundMs);
    {
        auto skimmer = std::make_unique<SkimmerControl>();
        skimmer->setCredentials(keychain.get());
        skimmer->setChannels(2);
        QSettings s(file, QSettings::IniFormat);
        HangGuard guard("reading and writing the settings", callBoundMs);
        skimmer->readSettings(&s);
        QTest::keyClicks(in<QLineEdit>(skimmer->item(1), "lePassword"), secret);
        skimmer->writeSettings(&s);
    }
    QCOMPARE(keychain->pending(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(keychain->pending(), 0, 120000);

    // Stores that go with their questions out: each thread's knock ends
    // within its bound and finds no one to tell.
    for (int i = 0; i < 3; ++i) {
        auto gone = std::make_unique<SkimmerControlKeychain>(QStringLiteral("tst_skimmer_keychain"), boundMs);
        HangGuard guard("asking a store that goes", callBoundMs);
        gone->fetch(QStringLiteral("CwSkimmer/Skimmer0"), [](SkimmerControlCredentials::Found, const QString&,
                                                             const QString&) { QFAIL("answered after its end"); });
        gone->store(QStringLiteral("CwSkimmer/Skimmer0"), secret,
                    [](SkimmerControlCredentials::Kept, const QString&) { QFAIL("answered after its end"); });
    }
    // Longer than the threads' bound: their ends have come.
    QTest::qWait(2 * boundMs);
    QCOMPARE(filesHolding(QDir::homePath(), secret), QStringList());
    QVERIFY2(g_bus->stopped(), "the test's bus daemon went on meanwhile");
}

// The question itself, on a stopped bus that listens on a socket path and on
// one that listens on an abstract socket: the bus is told silent within the
// bound, and Qt's connection is never tried (it would wait for good).
void tst_skimmer_keychain::silentBusOfEitherSocketKind_data()
{
    QTest::addColumn<bool>("abstract");
    QTest::newRow("socket path") << false;
    QTest::newRow("abstract socket") << true;
}

void tst_skimmer_keychain::silentBusOfEitherSocketKind()
{
    QFETCH(bool, abstract);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SessionBusDaemon bus;
    QVERIFY2(bus.start(dir.path(), abstract ? SessionBusDaemon::Socket::Abstract : SessionBusDaemon::Socket::Path),
             "no session bus for the test (dbus-daemon, scripts/deps)");
    QVERIFY(bus.stop());
    QCOMPARE(bus.address().startsWith(abstract ? "unix:abstract=" : "unix:path="), true);
    const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    SkimmerControlKeychain::Reach reach = SkimmerControlKeychain::Reach::Store;
    {
        HangGuard guard("asking the bus", callBoundMs);
        reach = SkimmerControlKeychain::askSessionBus(500);
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", before);
    QCOMPARE(reach, SkimmerControlKeychain::Reach::NoAnswer);
    QVERIFY(bus.stopped());
}

namespace {

// What this program does when started as the test below's child: it
// starts a bus in `dir`, stops it, prints its pid and then ends as `how`
// says ("abort": at once, by SIGABRT as a failed check or a crash does;
// "killed": it waits to be killed).
const char* const leaveEnvironment = "TST_SKIMMER_KEYCHAIN_LEAVE";
const char* const leaveDirEnvironment = "TST_SKIMMER_KEYCHAIN_LEAVE_DIR";

int leaveABus(const QByteArray& how, const QString& dir)
{
    SessionBusDaemon bus;
    if (!bus.start(dir) || !bus.stop())
        return 2;
    std::printf("daemon %lld\n", static_cast<long long>(bus.pid()));
    std::fflush(stdout);
    if (how == "abort")
        std::abort();
    for (int i = 0; i < 600; ++i)
        ::sleep(1);
    return 3;
}

// Whether process `pid` is there and not a zombie.
bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

// A test that ends without its clean-up (aborted on a failed check or a
// hang guard, crashed, or killed) with its bus daemon stopped: the daemon
// ends with it and none is left behind.
void tst_skimmer_keychain::stoppedDaemonEndsWithTheTest_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::newRow("test aborted") << QByteArray("abort");
    QTest::newRow("test killed") << QByteArray("killed");
}

void tst_skimmer_keychain::stoppedDaemonEndsWithTheTest()
{
    QFETCH(QByteArray, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess test;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(leaveEnvironment), QString::fromLatin1(how));
    env.insert(QString::fromLatin1(leaveDirEnvironment), dir.path());
    test.setProcessEnvironment(env);
    test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    test.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(test.waitForStarted(60000));
    QElapsedTimer waited;
    waited.start();
    while (!test.canReadLine() && test.state() == QProcess::Running && waited.elapsed() < 120000)
        test.waitForReadyRead(1000);
    const QByteArray line = test.readLine().trimmed();
    QVERIFY2(line.startsWith("daemon "), line.constData());
    const qint64 daemon = line.mid(7).toLongLong();
    QVERIFY(daemon > 0);
    if (how == "killed") {
        QVERIFY(alive(daemon));
        ::kill(pid_t(test.processId()), SIGKILL);
    }
    QVERIFY(test.waitForFinished(60000));
    QCOMPARE(test.exitStatus(), QProcess::CrashExit);
    QTRY_VERIFY2_WITH_TIMEOUT(!alive(daemon), qPrintable(QStringLiteral("dbus-daemon %1 outlived its test").arg(daemon)),
                              60000);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(leaveEnvironment))
        return leaveABus(qgetenv(leaveEnvironment), qEnvironmentVariable(leaveDirEnvironment));

    // Fresh home and configuration folders, and a session bus whose daemon
    // is stopped before anything of this process speaks to it.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toUtf8());
    qunsetenv("DISPLAY");
    SessionBusDaemon bus;
    if (!bus.start(home.path()) || !bus.stop()) {
        qWarning("no session bus for the test (dbus-daemon, scripts/deps)");
        return 2;
    }
    g_bus = &bus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("tst_skimmer_keychain"));
        tst_skimmer_keychain test;
        result = QTest::qExec(&test, argc, argv);
    }
    g_bus = nullptr;
    return result;
}

#include "tst_skimmer_keychain.moc"
