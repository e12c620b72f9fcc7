// The real program started in a sandbox (see ProgramRun.h): command line,
// exit codes, single instance, crash-safe settings and the log file.

#include "ProgramRun.h"
#include "SessionBusDaemon.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ProgramRun;

namespace {

const QString password = QStringLiteral("Tr0ub4dor&3-pass"); // 16 printable characters

// The close of its own of a program that the test ends itself: only should
// the test be stopped before it does.
constexpr int lastResortMs = 1200000;

// The lines of one settings file that the other lacks, both ways: what a
// failed comparison of two files prints.
QString lineDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> left = a.split('\n');
    const QList<QByteArray> right = b.split('\n');
    QStringList out;
    for (const QByteArray& line : left)
        if (!right.contains(line))
            out << "- " + QString::fromUtf8(line);
    for (const QByteArray& line : right)
        if (!left.contains(line))
            out << "+ " + QString::fromUtf8(line);
    return out.join('\n');
}

// The steps of a start, as the log (with "debug") and the test seam give
// them: wall and processor time of each step, and for the log the times
// since the start.
struct StepTime
{
    QString name;
    double wallMs = 0.0;
    double cpuMs = 0.0;
    double sinceMs = 0.0;
    double cpuInAllMs = 0.0;
};

// The steps logged with "debug", in order: those of main and of the main
// window's construction up to the close; spdlog is shut down before the
// window is deleted. "first frame painted" comes once the window's first
// paint is over: in this list where a start on the offscreen platform with
// a device has it, see firstFrameInPlace().
QStringList loggedStepNames()
{
    return {"application, arguments and log", "signal processing and FFT plans", "thread pools and timer",
            "fonts and languages", "splash screen", "shared objects and style sheet", "plug-ins",
            "window: CAT and panel plug-ins", "window: pages and controls", "window: device plug-in",
            "window: layout", "window: settings and profiles", "main window built", "style sheet applied",
            "first frame painted", "main window shown", "first events handled", "event loop ended",
            "FFT plans kept"};
}

// True when "first frame painted" is named once, after the window is
// styled for its show and before the event loop ends; it is then moved to
// where loggedStepNames() has it (the paint may end before or after the
// step of the show, as the platform delivers the window's exposure).
bool firstFrameInPlace(QStringList* names)
{
    const QString frame = QStringLiteral("first frame painted");
    const int at = names->indexOf(frame);
    if (names->count(frame) != 1 || at <= names->indexOf("style sheet applied") ||
        at >= names->indexOf("event loop ended"))
        return false;
    names->removeAt(at);
    names->insert(names->indexOf("style sheet applied") + 1, frame);
    return true;
}

// The timed lines of a log; a line that names a step but does not read as
// one fails the test.
QList<StepTime> loggedSteps(const QByteArray& log)
{
    QList<StepTime> steps;
    const QRegularExpression stepLine(R"(start-up: (.+) (\d+\.\d) ms, (\d+\.\d) ms since the start, )"
                                      R"(processor (\d+\.\d) ms, (\d+\.\d) ms in all$)");
    double lastSince = 0.0;
    double lastInAll = 0.0;
    for (const QByteArray& l : log.split('\n')) {
        if (!l.contains("start-up: "))
            continue;
        const QRegularExpressionMatch m = stepLine.match(QString::fromUtf8(l));
        if (!m.hasMatch()) {
            QTest::qFail(l.constData(), __FILE__, __LINE__);
            return {};
        }
        StepTime t{m.captured(1), m.captured(2).toDouble(), m.captured(4).toDouble(), m.captured(3).toDouble(),
                   m.captured(5).toDouble()};
        // Each figure since the start grows and holds the step's own.
        if (t.sinceMs < lastSince || t.wallMs > t.sinceMs + 0.05 || t.cpuInAllMs < lastInAll ||
            t.cpuMs > t.cpuInAllMs + 0.05) {
            QTest::qFail(l.constData(), __FILE__, __LINE__);
            return {};
        }
        lastSince = t.sinceMs;
        lastInAll = t.cpuInAllMs;
        steps << t;
    }
    return steps;
}

// The steps the test seam printed (TARVOS2_TEST_PRINT_STARTUP).
QList<StepTime> seamSteps(const QString& err)
{
    QList<StepTime> steps;
    const QRegularExpression seamLine(R"(^test seam: start-up (.+): wall (\d+\.\d) ms, processor (\d+\.\d) ms$)");
    for (const QString& l : err.split('\n')) {
        const QRegularExpressionMatch m = seamLine.match(l);
        if (m.hasMatch())
            steps << StepTime{m.captured(1), m.captured(2).toDouble(), m.captured(3).toDouble()};
    }
    return steps;
}

// A session bus socket that answers the greetings of its first `answers`
// connections as a daemon does (with the mechanisms it offers; by default
// the start's knock and the password store's) and then never says another
// word: not to those connections, nor to any later one, which it takes in
// and holds open. With no answers it is a bus that never says a word.
class AnswersOnce
{
public:
    explicit AnswersOnce(int answers = 2) : m_answers(answers) {}
    ~AnswersOnce()
    {
        if (m_thread.joinable()) {
            const char stop = 0;
            (void)::write(m_wake[1], &stop, 1);
            m_thread.join();
        }
        for (const int fd : {m_listener, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }

    bool listen(const QString& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (size_t(name.size()) >= sizeof(address.sun_path) || ::pipe(m_wake) != 0)
            return false;
        std::copy(name.begin(), name.end(), address.sun_path);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0)
            return false;
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    QString address(const QString& path) const { return "unix:path=" + path; }
    int connections() const { return m_connections.load(); }

private:
    void serve()
    {
        std::vector<int> taken;
        std::vector<int> answered;
        int accepted = 0;
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
            for (const int fd : taken)
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    taken.push_back(fd);
                    ++m_connections;
                    if (++accepted <= m_answers)
                        answered.push_back(fd);
                }
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                char buffer[256];
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    // Gone: poll it no more, but hold it to the end.
                    taken.erase(std::find(taken.begin(), taken.end(), fds[i].fd));
                    m_closed.push_back(fds[i].fd);
                    continue;
                }
                const auto toAnswer = std::find(answered.begin(), answered.end(), fds[i].fd);
                if (toAnswer != answered.end() && std::find(buffer, buffer + n, '\n') != buffer + n) {
                    static const char mechanisms[] = "REJECTED EXTERNAL\r\n";
                    (void)::send(fds[i].fd, mechanisms, sizeof mechanisms - 1, MSG_NOSIGNAL);
                    answered.erase(toAnswer);
                }
            }
        }
        for (const int fd : taken)
            ::close(fd);
        for (const int fd : m_closed)
            ::close(fd);
    }

    int m_answers;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<int> m_connections{0};
    std::vector<int> m_closed;
};

} // namespace

class tst_startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void setPasswordRefusesBadInput_data();
    void setPasswordRefusesBadInput();
    void commandLine_data();
    void commandLine();
    void logfileSwitch_data();
    void logfileSwitch();
    void logSetupFailure();
    void startupTimes_data();
    void startupTimes();
    void systemLanguage_data();
    void systemLanguage();
    void settingsFileArgument_data();
    void settingsFileArgument();
    void crashBetweenSettingsAndChecksum();
    void crashDuringFirstSave();
    void secondInstance_data();
    void secondInstance();
    void deadInstanceIsNotRunning();
    void lockOfNoLiveInstance_data();
    void lockOfNoLiveInstance();
    void lockThatIsAFolder_data();
    void lockThatIsAFolder();
    void noCredentialStoreIsNoWarning_data();
    void noCredentialStoreIsNoWarning();
    void silentSessionBusHoldsNothingUp_data();
    void silentSessionBusHoldsNothingUp();
    void silentSessionBusUnderX11_data();
    void silentSessionBusUnderX11();
    void busSilentAfterTheKnockHoldsNoQuit_data();
    void busSilentAfterTheKnockHoldsNoQuit();

private:
    bool startFirstInstance();

    AppFolder m_app;         // administrator password set
    AppFolder m_unconfigured; // no administrator password
    Sandbox m_shared;        // settings shared by the two-instance cases
    QProcess m_first;
    std::unique_ptr<ProgramWatch> m_firstWatch;
};

void tst_startup::initTestCase()
{
    QVERIFY2(QFile::exists(builtProgram()), qPrintable(builtProgram() + " is not built"));
    QVERIFY(m_app.create(builtProgram()));
    QVERIFY(m_unconfigured.create(builtProgram()));

    Sandbox box;
    const Run set = run(m_app.program(), box, {"--set-admin-password"}, {}, password.toUtf8() + "\n");
    QVERIFY2(set.finished, qPrintable(set.failure));
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));
    const QByteArray stored = readAll(m_app.path() + "/admin.ini");
    QVERIFY(!stored.isEmpty());
    QVERIFY2(!stored.contains(password.toUtf8()), "the password is stored in the clear");
}

void tst_startup::cleanupTestCase()
{
    if (m_first.state() != QProcess::NotRunning) {
        m_first.kill();
        m_first.waitForFinished(5000);
    }
}

void tst_startup::setPasswordRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("15 characters") << QByteArray("Tr0ub4dor&3-pas\n");
    QTest::newRow("17 characters") << QByteArray("Tr0ub4dor&3-passw\n");
    QTest::newRow("control character") << QByteArray("Tr0ub4dor&3-pa\ts\n");
    QTest::newRow("empty") << QByteArray("\n");
}

void tst_startup::setPasswordRefusesBadInput()
{
    QFETCH(QByteArray, input);
    const QByteArray before = readAll(m_app.path() + "/admin.ini");
    Sandbox box;
    const Run r = run(m_app.program(), box, {"--set-admin-password"}, {}, input);
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(readAll(m_app.path() + "/admin.ini"), before);
}

void tst_startup::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("debug");

    const QString other = QStringLiteral("not-the-password");
    QTest::newRow("admin with the password") << QStringList{"admin", password} << other << true << false << true << "on" << "off";
    QTest::newRow("admin, password typed") << QStringList{"admin"} << password << true << true << true << "on" << "off";
    QTest::newRow("admin, other letter case typed") << QStringList{"admin"} << "Tr0ub4dor&3-PASS" << true << true << false << "" << "";
    QTest::newRow("admin, wrong password typed") << QStringList{"admin"} << other << true << true << false << "" << "";
    QTest::newRow("admin, dialog cancelled") << QStringList{"admin"} << QString("") << true << true << false << "" << "";
    QTest::newRow("admin with a wrong password") << QStringList{"admin", "Tr0ub4dor&3-pas"} << QString("") << true << true << false << "" << "";
    QTest::newRow("admin, no password configured") << QStringList{"admin", password} << password << false << true << false << "" << "";
    QTest::newRow("password without admin") << QStringList{password} << other << true << false << true << "off" << "off";
    QTest::newRow("ADMIN") << QStringList{"ADMIN", password} << other << true << false << true << "off" << "off";
    QTest::newRow("Admin") << QStringList{"Admin"} << other << true << false << true << "off" << "off";
    QTest::newRow("debug") << QStringList{"debug"} << other << true << false << true << "off" << "on";
    QTest::newRow("DEBUG") << QStringList{"DEBUG"} << other << true << false << true << "off" << "off";
    QTest::newRow("Debug and admin") << QStringList{"Debug", "admin", password} << other << true << false << true << "on" << "off";
}

void tst_startup::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, typed);
    QFETCH(bool, configured);
    QFETCH(bool, asked);
    QFETCH(bool, started);
    QFETCH(QString, admin);
    QFETCH(QString, debug);

    Sandbox box;
    const AppFolder& app = configured ? m_app : m_unconfigured;
    const Run r = run(app.program(), box, args, {{"TARVOS2_TEST_PASSWORD", typed}});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.seamReported("password dialog answered"), asked);
    QCOMPARE(r.seamReported("message Incorrect password!"), asked && !started);
    QCOMPARE(r.seamReported("main window shown"), started);

    const QByteArray log = readAll(box.file("logfile.log"));
    if (started) {
        const QString line = QStringLiteral("started: debug %1, administrator mode %2").arg(debug, admin);
        QVERIFY2(log.contains(line.toUtf8()), log.constData());
        // With "debug", one timed line for each start-up step, in order, and
        // for the steps of the close; without it, none.
        const QList<StepTime> logged = loggedSteps(log);
        QStringList steps;
        for (const StepTime& t : logged)
            steps << t.name;
        if (debug == "on")
            QVERIFY2(firstFrameInPlace(&steps), qPrintable(steps.join(", ")));
        QCOMPARE(steps, debug == "on" ? loggedStepNames() : QStringList{});
    } else {
        QVERIFY(!QFile::exists(box.file("options.ini.back")));
    }
    // The password reaches no output and no file of the user.
    QVERIFY(!r.out.contains(password) && !r.err.contains(password));
    for (const QString& f : QDir(box.settings()).entryList(QDir::Files))
        QVERIFY2(!readAll(box.file(f)).contains(password.toUtf8()), qPrintable(f));
}

void tst_startup::logfileSwitch_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("handler");
    QTest::newRow("--logfile") << "--logfile" << true;
    QTest::newRow("--LOGFILE") << "--LOGFILE" << false;
    QTest::newRow("--Logfile") << "--Logfile" << false;
}

void tst_startup::logfileSwitch()
{
    QFETCH(QString, argument);
    QFETCH(bool, handler);

    Sandbox box;
    // A refused settings-file name makes the main window warn after the log is set up.
    const Run r = run(m_app.program(), box, {argument, "../escape.ini"});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);

    const QStringList lines = QString::fromUtf8(readAll(box.file("logfile.log"))).split('\n', Qt::SkipEmptyParts);
    const QRegularExpression spdlogLine(R"(^\[thread \d+ , time \d\d:\d\d:\d\d:\d{3}\] \S)");
    const QRegularExpression qtLine(
        R"(^Warning: (.*refused settings file name "\.\./escape\.ini".*) ; ([^;]*tarvMainWindow\.cpp) ; )"
        R"(([^;]*tarvMainWindow::initArguments[^;]*) ; (\d+)$)");
    int spdlogLines = 0, qtLines = 0;
    for (const QString& l : lines) {
        if (spdlogLine.match(l).hasMatch())
            ++spdlogLines;
        if (qtLine.match(l).hasMatch())
            ++qtLines;
    }
    QVERIFY2(spdlogLines >= 1, qPrintable(lines.join('\n')));
    QCOMPARE(qtLines, handler ? 1 : 0);
    // No plug-in below the sandboxed program: the loader's failure is logged
    // and start-up goes on to the main window.
    QVERIFY(r.seamReported("main window shown"));
    if (handler) {
        QVERIFY2(lines.filter(QRegularExpression(R"(^Warning: int main\(int, char \*\*\) .+ ; .*main\.cpp ; )")).size() == 1,
                 qPrintable(lines.join('\n')));
    }
    if (!handler) {
        for (const QString& l : lines)
            QVERIFY2(!l.startsWith("Warning: ") && !l.startsWith("Debug: "), qPrintable(l));
    }
}

void tst_startup::logSetupFailure()
{
    Sandbox box;
    // A folder where the log file belongs: it can be neither deleted nor
    // opened. The program runs on and logs to standard error instead.
    QVERIFY(QDir().mkpath(box.file("logfile.log")));
    const Run r = run(m_app.program(), box, {});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(!r.out.contains("any failed: "), qPrintable(r.out));
    QVERIFY(r.seamReported("main window shown"));
    QVERIFY2(r.err.contains("The log goes to standard error: "), qPrintable(r.err.right(2000)));
    QVERIFY(r.err.contains(" started: debug "));
}

void tst_startup::startupTimes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("debug") << QStringList{"debug"};
    QTest::newRow("without debug") << QStringList{};
}

// TARVOS2_TEST_PRINT_STARTUP prints every step from the process's start to
// the end of main with its wall and processor time, "debug" or not; with
// "debug" the log has the same steps and figures up to the close, and its
// processor time in all adds up the steps.
void tst_startup::startupTimes()
{
    QFETCH(QStringList, args);

    Sandbox box;
    const Run r = run(m_app.program(), box, args, {{"TARVOS2_TEST_PRINT_STARTUP", "1"}});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);

    const QList<StepTime> printed = seamSteps(r.err);
    QStringList names;
    for (const StepTime& t : printed)
        names << t.name;
    const QStringList expected = QStringList{"before main"} + loggedStepNames() +
                                 QStringList{"main window deleted", "shared objects deleted"};
    QVERIFY2(firstFrameInPlace(&names), qPrintable(names.join(", ")));
    QCOMPARE(names, expected);
    // Loading the program and its libraries costs processor time before main.
    QVERIFY2(printed.first().cpuMs > 0.0, qPrintable(r.err));
    double cpuMs = 0.0;
    for (const StepTime& t : printed)
        cpuMs += t.cpuMs;
    // No start of this program takes less, nor could the steps add up to
    // more than the run's whole time on every processor.
    QVERIFY2(cpuMs >= 50.0 && cpuMs <= double(r.ms) * QThread::idealThreadCount(), qPrintable(r.err));

    const QList<StepTime> logged = loggedSteps(readAll(box.file("logfile.log")));
    if (args.isEmpty()) {
        QVERIFY(logged.isEmpty());
        return;
    }
    // The log and the seam name the same steps in the same order.
    QCOMPARE(logged.size(), loggedStepNames().size());
    double inAll = printed.first().cpuMs;
    for (int i = 0; i < logged.size(); ++i) {
        const StepTime& l = logged.at(i);
        const StepTime& p = printed.at(i + 1);
        QCOMPARE(l.name, p.name);
        QCOMPARE(l.wallMs, p.wallMs);
        QCOMPARE(l.cpuMs, p.cpuMs);
        inAll += l.cpuMs;
        // Each step's figure is rounded to 0.1 ms.
        QVERIFY2(qAbs(l.cpuInAllMs - inAll) <= 0.05 * (i + 2) + 0.01, qPrintable(l.name));
    }
}

void tst_startup::systemLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("language");
    QTest::newRow("Russian system") << "ru_RU.UTF-8" << int(QLocale::Russian);
    QTest::newRow("system without a translation") << "C" << int(QLocale::English);
}

void tst_startup::systemLanguage()
{
    QFETCH(QString, locale);
    QFETCH(int, language);
    QVERIFY(QFile::exists(m_app.path() + "/translations/Tarvos2_ru.qm"));
    Sandbox box;
    const Run r = run(m_app.program(), box, {}, {{"LC_ALL", locale}, {"LANG", locale}});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    // The language in force is saved when the main window closes.
    const QSettings lang(box.file("lang.ini"), QSettings::IniFormat);
    QCOMPARE(lang.value("Tarvos2_language/current").toInt(), language);
}

void tst_startup::settingsFileArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("used");      // the last good copy's name in the settings folder
    QTest::addColumn<QString>("forbidden"); // a file that must not appear, relative to the sandbox
    QTest::addColumn<bool>("refused");      // told in the log and in a message box

    const QString folder = QStringLiteral("config/Kestrova/Tarvos2/");
    QTest::newRow("name in the folder") << "other.ini" << "other.ini" << "" << false;
    QTest::newRow("the default by name") << "options.ini" << "options.ini" << "" << false;
    QTest::newRow("parent folder") << "../escape.ini" << "options.ini" << "config/Kestrova/escape.ini" << true;
    QTest::newRow("sub-folder") << "sub/inner.ini" << "options.ini" << folder + "sub" << true;
    QTest::newRow("absolute path") << "@/abs.ini" << "options.ini" << "abs.ini" << true;
    QTest::newRow("only the suffix") << ".ini" << "options.ini" << folder + ".ini" << false;
    QTest::newRow("language file") << "lang.ini" << "options.ini" << folder + "lang.ini.back" << true;
    QTest::newRow("band plan") << "itu.ini" << "options.ini" << folder + "itu.ini.back" << true;
    const QString tooLong = QString(296, 'n') + ".ini";
    QTest::newRow("300 characters") << tooLong << "options.ini" << folder + tooLong << true;
}

void tst_startup::settingsFileArgument()
{
    QFETCH(QString, argument);
    QFETCH(QString, used);
    QFETCH(QString, forbidden);
    QFETCH(bool, refused);

    Sandbox box;
    argument.replace("@", box.root());
    const Run r = run(m_app.program(), box, {argument, "--logfile"});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(box.file(used + ".back")));
    QVERIFY(QFile::exists(box.file(used + ".back.md5")));
    if (used != "options.ini")
        QVERIFY(!QFile::exists(box.file("options.ini.back")));
    if (!forbidden.isEmpty())
        QVERIFY2(!QFile::exists(box.root() + "/" + forbidden), qPrintable(forbidden));
    // The user sees it once, and the log has it.
    QCOMPARE(r.seamCount("message Refused the settings file name \"" + argument + "\": "), refused ? 1 : 0);
    const QByteArray log = readAll(box.file("logfile.log"));
    QCOMPARE(log.contains(("refused settings file name \"" + argument + "\"").toUtf8()), refused);
    // The program's own files keep their format.
    if (argument == "lang.ini")
        QVERIFY(QSettings(box.file("lang.ini"), QSettings::IniFormat).contains("Tarvos2_language/current"));
}

void tst_startup::crashBetweenSettingsAndChecksum()
{
    Sandbox box;
    const Run first = run(m_app.program(), box, {});
    QVERIFY2(first.finished, qPrintable(first.failure));
    QCOMPARE(first.exitCode, 0);
    QVERIFY(!QFile::exists(box.file("options.ini")));
    const Run again = run(m_app.program(), box, {});
    QVERIFY2(again.finished, qPrintable(again.failure));
    QCOMPARE(again.exitCode, 0);
    const QByteArray good = readAll(box.file("options.ini"));
    QVERIFY(!good.isEmpty());
    const QByteArray second = readAll(box.file("options.ini.back"));
    QVERIFY2(second == good, qPrintable(lineDifference(good, second)));

    // The next save is cut short: the work file is written (here with a
    // state that differs from the last good copy), its checksum never is.
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    start(p, m_app.program(), box, {},
          {{"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(quitMs)}, {"TARVOS2_TEST_STALL_BEFORE_CHECKSUM", "1"}});
    ProgramWatch watch;
    watch.watch(p, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(p, "settings written, checksum pending", runTimeoutMs), watch.failure());
    QVERIFY(writeAll(box.file("options.ini.back"), "[Crash]\nleftover=1\n", QIODevice::Append));
    p.kill();
    const Run killed = collect(p, clock);
    QCOMPARE(killed.status, QProcess::CrashExit);
    QVERIFY(readAll(box.file("options.ini.back")).contains("leftover"));

    const Run next = run(m_app.program(), box, {});
    QVERIFY2(next.finished, qPrintable(next.failure));
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(readAll(box.file("options.ini")), good);
    const QByteArray work = readAll(box.file("options.ini.back"));
    QVERIFY2(!work.contains("leftover"), work.constData());
    QVERIFY2(work == good, qPrintable(lineDifference(good, work)));
    const QByteArray digest = readAll(box.file("options.ini.back.md5"));
    QCOMPARE(digest.size(), 16);
    QCOMPARE(digest, md5sumOf(box.file("options.ini.back")));
}

void tst_startup::crashDuringFirstSave()
{
    Sandbox box;
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    start(p, m_app.program(), box, {},
          {{"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(quitMs)}, {"TARVOS2_TEST_STALL_BEFORE_CHECKSUM", "1"}});
    ProgramWatch watch;
    watch.watch(p, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(p, "settings written, checksum pending", runTimeoutMs), watch.failure());
    p.kill();
    collect(p, clock);
    const QByteArray work = readAll(box.file("options.ini.back"));
    QVERIFY(!work.isEmpty());
    QVERIFY(!QFile::exists(box.file("options.ini.back.md5")));

    // With no last good copy the unverified work file is all there is: it is
    // kept, and the next clean save gives it its checksum.
    const Run next = run(m_app.program(), box, {});
    QVERIFY2(next.finished, qPrintable(next.failure));
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(readAll(box.file("options.ini.back")), work);
    QCOMPARE(readAll(box.file("options.ini.back.md5")), md5sumOf(box.file("options.ini.back")));
}

bool tst_startup::startFirstInstance()
{
    if (m_first.state() != QProcess::NotRunning)
        return true;
    // It stays up through all the rows (cleanupTestCase ends it); its own
    // close is only the last resort should the test itself be stopped.
    start(m_first, m_app.program(), m_shared, {}, {{"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(lastResortMs)}});
    m_firstWatch = std::make_unique<ProgramWatch>();
    m_firstWatch->watch(m_first, QStringLiteral("the first instance"), true);
    return m_firstWatch->waitForSeam(m_first, "main window shown", programStartMs);
}

void tst_startup::secondInstance_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("started");

    QTest::newRow("answer no") << QStringList{} << "no" << true << false;
    QTest::newRow("answer yes") << QStringList{} << "yes" << true << true;
    QTest::newRow("forcedstart") << QStringList{"forcedstart"} << "no" << false << true;
    QTest::newRow("FORCEDSTART") << QStringList{"FORCEDSTART"} << "no" << false << true;
    QTest::newRow("ForcedStart") << QStringList{"ForcedStart"} << "no" << false << true;
    QTest::newRow("forced-start is no switch") << QStringList{"forced-start"} << "no" << true << false;
}

void tst_startup::secondInstance()
{
    QFETCH(QStringList, args);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(bool, started);

    QVERIFY2(startFirstInstance(), m_firstWatch->failure());
    const Run r = run(m_app.program(), m_shared, args, {{"TARVOS2_TEST_SECOND_INSTANCE", answer}});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.seamReported("second-instance question answered"), asked);
    QCOMPARE(r.seamReported("main window shown"), started);
    QCOMPARE(m_first.state(), QProcess::Running);
}

void tst_startup::deadInstanceIsNotRunning()
{
    Sandbox box;
    QProcess first;
    QElapsedTimer clock;
    clock.start();
    start(first, m_app.program(), box, {}, {{"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(lastResortMs)}});
    ProgramWatch watch;
    watch.watch(first, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(first, "main window shown", programStartMs), watch.failure());
    first.kill();
    QCOMPARE(collect(first, clock).status, QProcess::CrashExit);

    // The lock left behind by the killed instance does not count.
    const Run r = run(m_app.program(), box, {}, {{"TARVOS2_TEST_SECOND_INSTANCE", "no"}});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!r.seamReported("second-instance question answered"));
    QVERIFY(r.seamReported("main window shown"));
}

void tst_startup::lockOfNoLiveInstance_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<bool>("unreadable"); // root's, mode 600, and the program runs as another user
    QTest::newRow("empty (a power loss after a start)") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("\x01\xff not a lock\n\n") << false;
    QTest::newRow("of another host") << QByteArray("4242\nTarvos2\nanother-host.example\n") << false;
    QTest::newRow("unreadable") << QByteArray("4242\nTarvos2\nanother-host.example\n") << true;
}

// A lock whose owner cannot be alive on this host is taken over: no start
// asks, and the lock is this host's afterwards. One that cannot be read is
// left, and the question names it.
void tst_startup::lockOfNoLiveInstance()
{
    QFETCH(QByteArray, lock);
    QFETCH(bool, unreadable);
    Sandbox box;
    if (unreadable) {
        if (::geteuid() != 0)
            QSKIP("a lock of another user takes root");
        constexpr uid_t user = 65534;
        QVERIFY(QDir().mkpath(box.settings()) && QDir().mkpath(box.home()) && QDir().mkpath(box.runtime()));
        // The box and the program's folder are the other user's to use.
        QDirIterator all(box.root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY(::chown(QFile::encodeName(box.root()).constData(), user, user) == 0);
        while (all.hasNext())
            QVERIFY(::chown(QFile::encodeName(all.next()).constData(), user, user) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_app.path()).constData(), 0755) == 0);
        // A tree built below a folder that only root may enter (a clone in a
        // private temporary folder) is out of the other user's reach.
        QProcess reach;
        reach.start(QStringLiteral("setpriv"),
                    {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
                     "test -x \"$1\" && test -w \"$2\"", "sh", m_app.program(), box.settings()});
        QVERIFY(reach.waitForFinished(30000));
        if (reach.exitStatus() != QProcess::NormalExit || reach.exitCode() != 0)
            QSKIP("the program or the settings folder is out of another user's reach below this tree's folder");
        QVERIFY(writeAll(box.file("instance.lock"), lock));
        QVERIFY(::chmod(QFile::encodeName(box.file("instance.lock")).constData(), 0600) == 0);
        const Run r = run("setpriv", box, {"--reuid=65534", "--regid=65534", "--clear-groups", m_app.program()},
                          {{"TARVOS2_TEST_SECOND_INSTANCE", "no"}});
        QVERIFY2(r.finished, qPrintable(r.failure));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.seamReported("second-instance question answered no: Another Tarvos2 instance may be running: its "
                                "lock file " + box.file("instance.lock") + " cannot be read"),
                 qPrintable(r.err.right(2000)));
        QVERIFY(!r.seamReported("main window shown"));
        QCOMPARE(readAll(box.file("instance.lock")), lock);
        return;
    }
    QVERIFY(QDir().mkpath(box.settings()));
    QVERIFY(writeAll(box.file("instance.lock"), lock));
    // Older than a lock that is being written just now.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
    QFile file(box.file("instance.lock"));
    QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    for (int start = 0; start < 2; ++start) {
        const Run r = run(m_app.program(), box, {}, {{"TARVOS2_TEST_SECOND_INSTANCE", "no"}});
        QVERIFY2(r.finished, qPrintable(r.failure));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.seamReported("second-instance question answered"), qPrintable(r.err.right(2000)));
        QVERIFY(r.seamReported("main window shown"));
        if (start == 0)
            QVERIFY2(r.err.contains("instance.lock") && r.err.contains("taken over"), qPrintable(r.err.right(2000)));
    }
}

void tst_startup::lockThatIsAFolder_data()
{
    QTest::addColumn<bool>("holdsAFile");
    QTest::newRow("an empty folder") << false;
    QTest::newRow("a folder holding a file") << true;
}

// A folder under the lock's name is no instance's lock: no start asks. An
// empty one is taken over; one holding a file stays as it is, the log says
// exactly what is in the way, and the lock is kept elsewhere.
void tst_startup::lockThatIsAFolder()
{
    QFETCH(bool, holdsAFile);
    Sandbox box;
    QVERIFY(QDir().mkpath(box.file("instance.lock")));
    if (holdsAFile)
        QVERIFY(writeAll(box.file("instance.lock") + "/notes.txt", "mine"));
    const Run r = run(m_app.program(), box, {}, {{"TARVOS2_TEST_SECOND_INSTANCE", "no"}});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(!r.seamReported("second-instance question answered"), qPrintable(r.err.right(2000)));
    QVERIFY(r.seamReported("main window shown"));
    if (holdsAFile) {
        QCOMPARE(readAll(box.file("instance.lock") + "/notes.txt"), QByteArray("mine"));
        QVERIFY2(r.err.contains("instance.lock is in the way: a folder holding 1 entries"),
                 qPrintable(r.err.right(2000)));
    } else {
        QVERIFY2(r.err.contains("instance.lock was an empty folder") && r.err.contains("taken over"),
                 qPrintable(r.err.right(2000)));
    }
}

// A first start on a desktop without a password store: the skimmer tabs
// look their passwords up, find no store and, holding none, say nothing, in
// the log or anywhere else.
void tst_startup::noCredentialStoreIsNoWarning_data()
{
    QTest::addColumn<bool>("bus");
    QTest::newRow("no session bus") << false;
    QTest::newRow("a session bus without a Secret Service") << true;
}

void tst_startup::noCredentialStoreIsNoWarning()
{
    QFETCH(bool, bus);
    Sandbox box;
    QVERIFY(box.isValid());
    SessionBusDaemon session;
    QString address = "unix:path=" + box.root() + "/no-bus";
    if (bus) {
        QVERIFY2(session.start(box.root()), "no session bus for the test (dbus-daemon, scripts/deps)");
        address = session.address();
    }
    // Long enough on the main window for the look-ups to be answered.
    const Run r = run(m_app.program(), box, {"--logfile"},
                      {{"DBUS_SESSION_BUS_ADDRESS", address}, {"TARVOS2_TEST_QUIT_AFTER_MS", "3000"}});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.seamReported("main window shown"));
    const QString log = QString::fromUtf8(readAll(box.file("logfile.log")));
    // The log is there and holds the start's own warning lines.
    QVERIFY2(log.contains("Warning: "), qPrintable(log));
    for (const QString& text : {log, r.err, r.out}) {
        for (const QString& line : text.split('\n')) {
            QVERIFY2(!line.contains("credential store", Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!line.contains("keyring", Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!line.contains("CW Skimmer:"), qPrintable(line));
        }
    }
}

// A session bus whose daemon takes connections and never answers (stopped):
// the start does not wait for it and the window shows; the skimmer password
// that the settings file held in the clear is kept in memory only, the log
// saying that the bus does not answer once the store's wait is over, and it
// reaches no file; the program ends by itself, with the question to the bus
// still out or after its wait.
void tst_startup::silentSessionBusHoldsNothingUp_data()
{
    QTest::addColumn<int>("quitAfterMs");
    QTest::addColumn<bool>("told");
    QTest::newRow("ends with the question out") << quitMs << false;
    QTest::newRow("ends after the store's wait") << 20000 << true;
}

void tst_startup::silentSessionBusHoldsNothingUp()
{
    QFETCH(int, quitAfterMs);
    QFETCH(bool, told);
    Sandbox box;
    QVERIFY(box.isValid());
    SessionBusDaemon session;
    QVERIFY2(session.start(box.root()), "no session bus for the test (dbus-daemon, scripts/deps)");
    QVERIFY(session.stop());
    const QByteArray secret = "skimmer-in-the-clear-5c1e";
    QVERIFY(QDir().mkpath(box.settings()));
    QVERIFY(writeAll(box.file("options.ini"), "[CwSkimmer]\nSkimmer0\\Password=@ByteArray(" + secret + ")\n"));
    const Run r = run(m_app.program(), box, {"--logfile"},
                      {{"DBUS_SESSION_BUS_ADDRESS", session.address()},
                       {"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(quitAfterMs)}});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.seamReported("main window shown"));
    const QString log = QString::fromUtf8(readAll(box.file("logfile.log")));
    if (told)
        QVERIFY2(log.contains("CW Skimmer: the password of CwSkimmer/Skimmer0 could not be stored in the credential "
                              "store (the session bus does not answer); it is kept in memory only"),
                 qPrintable(log.right(3000)));
    QVERIFY(!r.out.contains(secret) && !r.err.contains(secret));
    // The settings the program wrote (the work copy the next start takes
    // up) hold no password; no other file holds it but the test's own.
    QVERIFY(QFile::exists(box.file("options.ini.back")));
    QVERIFY(!QSettings(box.file("options.ini.back"), QSettings::IniFormat).contains("CwSkimmer/Skimmer0/Password"));
    QDirIterator files(box.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList read;
    while (files.hasNext()) {
        const QString file = files.next();
        if (file != box.file("options.ini"))
            QVERIFY2(!readAll(file).contains(secret), qPrintable(file));
        read << QFileInfo(file).fileName();
    }
    QVERIFY2(read.contains("logfile.log"), qPrintable(read.join(", ")));
}

// Under X11 the platform's accessibility bridge asks the session bus on the
// GUI thread as the first window shows: a bus that takes the connection and
// never says a word is set aside before Qt is up, said in the log, and the
// window shows; a bus that answers is kept, and nothing is said of it.
void tst_startup::silentSessionBusUnderX11_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("a socket that never answers") << true;
    QTest::newRow("a daemon that answers") << false;
}

void tst_startup::silentSessionBusUnderX11()
{
    QFETCH(bool, silent);
    Sandbox box;
    QVERIFY(box.isValid());
    AnswersOnce never(0);
    SessionBusDaemon session;
    QString address;
    if (silent) {
        QVERIFY(never.listen(box.root() + "/bus"));
        address = never.address(box.root() + "/bus");
    } else {
        QVERIFY2(session.start(box.root()), "no session bus for the test (dbus-daemon, scripts/deps)");
        address = session.address();
    }
    QMap<QString, QString> extra{{"DBUS_SESSION_BUS_ADDRESS", address},
                                 {"QT_QPA_PLATFORM", "xcb"},
                                 {"TARVOS2_TEST_QUIT_AFTER_MS", "2000"}};
    // The X11 platform leaves libdbus's process-long buffers behind (see
    // tests/extmeter); the program keeps the sanitizers' other checks.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    if (!asan.isEmpty())
        extra.insert("ASAN_OPTIONS", QString::fromLocal8Bit(asan) + ":detect_leaks=0");
    QProcess p;
    p.setProcessEnvironment(ProgramRun::environment(box, extra));
    p.start("xvfb-run", {"-a", m_app.program(), "--logfile"});
    ProgramWatch watch;
    watch.watch(p, QStringLiteral("the program under xvfb-run"), true);
    QVERIFY2(watch.waitForSeam(p, "main window shown", programStartMs), watch.failure());
    const bool ended = watch.waitForEnd("the program's end after its quit", p, programStepMs);
    if (!ended) {
        p.kill();
        p.waitForFinished(10000);
    }
    QVERIFY2(ended, watch.failure());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString log = QString::fromUtf8(readAll(box.file("logfile.log")));
    QVERIFY2(!log.isEmpty(), "no log file");
    QCOMPARE(log.contains("The session bus does not answer (no word within"), silent);
}

// A session bus that answers the password store's knock and then falls
// silent, before Qt's connection to it is through: a socket that answers
// only its first connection, and a real daemon stopped between the knock
// and Qt's connection (the test seam holds the question there until the
// daemon is stopped). Qt's D-Bus thread then waits for good; the program
// ends soon after its quit all the same, its tear-down done, its settings
// saved without the password, which reaches no file, and the log says it
// did not wait for the bus. A daemon stopped once Qt's question is over
// holds nothing: the program ends as always, and says nothing of the bus.
void tst_startup::busSilentAfterTheKnockHoldsNoQuit_data()
{
    QTest::addColumn<QString>("silent");   // "socket", "after the knock", "after Qt's answer"
    QTest::addColumn<bool>("heldUp");      // the program ends without waiting for Qt's D-Bus thread
    QTest::newRow("socket that answers once") << "socket" << true;
    QTest::newRow("daemon stopped after the knock") << "after the knock" << true;
    QTest::newRow("daemon stopped after Qt's answer") << "after Qt's answer" << false;
}

void tst_startup::busSilentAfterTheKnockHoldsNoQuit()
{
    QFETCH(QString, silent);
    QFETCH(bool, heldUp);
    const bool daemon = silent != "socket";
    Sandbox box;
    QVERIFY(box.isValid());
    const QString gate = box.root() + "/gate";
    AnswersOnce once;
    SessionBusDaemon session;
    QString address;
    if (daemon) {
        QVERIFY2(session.start(box.root()), "no session bus for the test (dbus-daemon, scripts/deps)");
        address = session.address();
    } else {
        QVERIFY(once.listen(box.root() + "/bus"));
        address = once.address(box.root() + "/bus");
    }
    if (silent != "after the knock")
        QVERIFY(writeAll(gate, "open\n"));
    const QByteArray secret = "skimmer-in-the-clear-9d2b";
    QVERIFY(QDir().mkpath(box.settings()));
    QVERIFY(writeAll(box.file("options.ini"), "[CwSkimmer]\nSkimmer0\\Password=@ByteArray(" + secret + ")\n"));

    QProcess p;
    start(p, m_app.program(), box, {"--logfile"},
          {{"DBUS_SESSION_BUS_ADDRESS", address},
           {"TARVOS2_TEST_BUS_GATE", gate},
           {"TARVOS2_TEST_QUIT_ON_EOF", "1"},
           {"TARVOS2_TEST_PRINT_STARTUP", "1"},
           {"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(lastResortMs)}});
    ProgramWatch watch;
    watch.watch(p, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(p, "main window shown", programStartMs), watch.failure());
    QVERIFY2(watch.waitForSeam(p, "password store: the session bus answered its knock", programStepMs),
             watch.failure());
    if (silent == "after the knock") {
        QVERIFY(session.stop());
        QVERIFY(session.stopped());
        QVERIFY(writeAll(gate, "open\n"));
    }
    QVERIFY2(watch.waitForSeam(p, "password store: asking the session bus through Qt", programStepMs),
             watch.failure());
    if (silent == "socket") {
        // Qt's connection reaches the silent socket (and waits on it for
        // good) before the quit.
        QVERIFY2(watch.waitFor("Qt's connection to the socket", [&once] { return once.connections() >= 3; },
                               programStepMs),
                 watch.failure());
    } else if (silent == "after Qt's answer") {
        QVERIFY2(watch.waitForSeam(p, "password store: the session bus answered through Qt", programStepMs),
                 watch.failure());
        QVERIFY(session.stop());
        QVERIFY(session.stopped());
    } else {
        // Qt's connection is on its way to the stopped daemon, which never
        // answers it: the quit comes with it out in any case.
        QTest::qWait(500);
    }

    QElapsedTimer quit;
    quit.start();
    p.closeWriteChannel();
    const bool ended = watch.waitForEnd("the program's end after its quit", p, programStepMs);
    const qint64 quitMs = quit.elapsed();
    if (!ended) {
        p.kill();
        p.waitForFinished(10000);
    }
    QVERIFY2(ended, watch.failure());
    qInfo("ended %lld ms after the quit", quitMs);
    watch.take();
    const QString err = QString::fromLocal8Bit(watch.err(p));
    const QString out = QString::fromLocal8Bit(watch.out(p));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    if (daemon)
        QVERIFY2(session.stopped(), "the test's bus daemon went on meanwhile");
    // main's tear-down to its last step, and the settings saved as at any
    // quit: the work copy with its checksum, without the password.
    QVERIFY2(err.contains("test seam: start-up shared objects deleted: "), qPrintable(err.right(3000)));
    QVERIFY(QFile::exists(box.file("options.ini.back")));
    QCOMPARE(readAll(box.file("options.ini.back.md5")), md5sumOf(box.file("options.ini.back")));
    const QSettings saved(box.file("options.ini.back"), QSettings::IniFormat);
    QVERIFY(saved.contains("CwSkimmer/Skimmer0/Host"));
    QVERIFY(!saved.contains("CwSkimmer/Skimmer0/Password"));
    const QString log = QString::fromUtf8(readAll(box.file("logfile.log")));
    QVERIFY2(log.contains("The session bus does not answer: the program ends without waiting for it") == heldUp,
             qPrintable(log.right(3000)));
    QVERIFY(!out.contains(secret) && !err.contains(secret));
    QDirIterator files(box.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (file != box.file("options.ini"))
            QVERIFY2(!readAll(file).contains(secret), qPrintable(file));
    }
}

QTEST_GUILESS_MAIN(tst_startup)
#include "tst_startup.moc"
