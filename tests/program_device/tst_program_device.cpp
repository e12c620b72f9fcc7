#include "NetTestTools.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

// Commands of the radio's application set that the test looks for.
constexpr int startCommand = 0x01;
constexpr int stopCommand = 0x02;

// How long the program may take to show its main window: a few seconds
// normally, far more in the sanitized build on a busy two-core machine.
constexpr int startMs = 120000;

// The simulated radio as a host of its own at the radio's default address,
// behind a private link inside this test's namespace.
bool startRadio(QProcess& sim)
{
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(SIM_RADIO_PROGRAM),
              {"--stream", "--address", "0.0.0.0", "--link", "tsth,192.168.16.1/24,tstr,192.168.16.200/24"});
    if (!sim.waitForStarted(5000))
        return false;
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && !out.contains("READY")) {
        sim.waitForReadyRead(200);
        out += sim.readAllStandardOutput();
    }
    return out.contains("READY");
}

// The application commands the radio logged ("REQ ... cmd=0x.. ..."), in order.
QList<int> loggedCommands(const QByteArray& log)
{
    QList<int> codes;
    static const QRegularExpression re(QStringLiteral("^REQ .* target=1 cmd=0x([0-9a-fA-F]+)"));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (m.hasMatch())
            codes << m.captured(1).toInt(nullptr, 16);
    }
    return codes;
}

// Starts the program from the application folder with the given test seams
// (see TestSeam.h), without a screen.
bool startProgram(QProcess& program, const QList<QPair<QString, QString>>& seams)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    for (const auto& [name, value] : seams)
        env.insert(name, value);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARVOS2_PROGRAM), QStringList());
    return program.waitForStarted(10000);
}

// The program's standard error without the offscreen platform's notes (the
// splash screen's fade asks for an opacity forty times).
QByteArray withoutPlatformNotes(const QByteArray& err)
{
    QByteArray out;
    for (const QByteArray& line : err.split('\n')) {
        if (!line.startsWith("This plugin does not support"))
            out += line + '\n';
    }
    return out;
}

// The radio's STREAM lines ("stats"), in order: packets sent, answered and
// the problems it found.
struct StreamLine
{
    qint64 sent = 0;
    qint64 answered = 0;
    qint64 problems = 0;
    QString text;
};

QList<StreamLine> streamLines(const QByteArray& log)
{
    static const QRegularExpression re(QStringLiteral("STREAM rxSent=(\\d+) rxAnswered=(\\d+) .* problems=(\\d+)"));
    QList<StreamLine> lines;
    auto it = re.globalMatch(QString::fromLatin1(log));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        lines.append({m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                      m.captured(0)});
    }
    return lines;
}

// Threads and open descriptors of a running process.
struct Figures
{
    int threads = -1;
    int descriptors = -1;
};

Figures figuresOf(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    const QDir::Filters entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    return {int(QDir(proc + "task").entryList(entries).size()), int(QDir(proc + "fd").entryList(entries).size())};
}

// The simulated radio and the program side by side: both outputs collected
// while the test waits.
struct Pair
{
    QProcess sim;
    QProcess program;
    QByteArray simOut;
    QByteArray programErr;

    void pump()
    {
        simOut += sim.readAllStandardOutput();
        programErr += program.readAllStandardError();
    }
    // Waits (reading both outputs) until `done` holds; false after `ms`.
    bool waitFor(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            pump();
            if (done())
                return true;
            if (clock.elapsed() > ms || program.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
    }
    // Asks the radio for its counts until a new STREAM line reports more
    // than `answered` packets answered; false after `ms`.
    bool waitForAnswered(qint64 answered, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            const int before = streamLines(simOut).size();
            sim.write("stats\n");
            if (!waitFor([&] { return streamLines(simOut).size() > before; }, 5000))
                return false;
            if (streamLines(simOut).last().answered > answered)
                return true;
            QTest::qWait(200);
        }
        return false;
    }
    ~Pair()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        sim.terminate();
        sim.waitForFinished(5000);
    }
};

} // namespace

class TestProgramDevice : public QObject
{
    Q_OBJECT
private slots:
    void powerOnStreamsPowerOffStops()
    {
        QString why;
        if (!nettest::insidePrivateNamespace(&why))
            QSKIP(qPrintable("needs a private network namespace: " + why));
        QProcess sim;
        QVERIFY2(startRadio(sim), sim.readAllStandardError().constData());

        QProcess program;
        QVERIFY(startProgram(program, {{"TARVOS2_TEST_POWER_ON_MS", "1000"},
                                       {"TARVOS2_TEST_POWER_OFF_MS", "5000"},
                                       {"TARVOS2_TEST_QUIT_AFTER_MS", "7000"}}));

        // While the program runs, ask the radio how its stream goes.
        QByteArray simOut;
        QElapsedTimer clock;
        clock.start();
        bool askedWhileOn = false;
        while (program.state() != QProcess::NotRunning && clock.elapsed() < startMs + 60000) {
            QTest::qWait(200); // both processes' pipes are read meanwhile
            simOut += sim.readAllStandardOutput();
            if (!askedWhileOn && loggedCommands(simOut).contains(startCommand)) {
                QTest::qWait(1500);
                sim.write("stats\n");
                askedWhileOn = true;
            }
        }
        const QByteArray programErr = program.readAllStandardError();
        QCOMPARE(program.state(), QProcess::NotRunning);
        QVERIFY2(programErr.contains("test seam: power on"), programErr.constData());
        QVERIFY2(programErr.contains("test seam: power off"), programErr.constData());

        sim.write("stats\n");
        QTest::qWait(500);
        simOut += sim.readAllStandardOutput();
        sim.terminate();
        sim.waitForFinished(5000);

        const QList<int> codes = loggedCommands(simOut);
        QVERIFY2(codes.contains(startCommand), simOut.right(2000).constData());
        QVERIFY2(codes.lastIndexOf(stopCommand) > codes.indexOf(startCommand), simOut.right(2000).constData());

        // The STREAM lines: one while powered on, one after power off.
        const QList<StreamLine> lines = streamLines(simOut);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].answered > 100, qPrintable(lines[0].text));
        QCOMPARE(lines[0].problems, 0);
        // After the stop the radio sends no more: sent stays where it ended
        // and every packet it sent was answered but for the last few in flight.
        QVERIFY(lines[1].sent >= lines[0].sent);
        QVERIFY2(lines[1].sent - lines[1].answered <= 16, qPrintable(lines[1].text));
    }

    void powerOnAfterLostStreamStartsAgain()
    {
        QString why;
        if (!nettest::insidePrivateNamespace(&why))
            QSKIP(qPrintable("needs a private network namespace: " + why));
        Pair run;
        QVERIFY2(startRadio(run.sim), run.sim.readAllStandardError().constData());
        // Powered on once; pressed again 1.5 s after the device closed
        // itself, when the radio's pause is over.
        QVERIFY(startProgram(run.program, {{"TARVOS2_TEST_POWER_ON_MS", "1000"},
                                           {"TARVOS2_TEST_POWER_ON_AFTER_CLOSE_MS", "1500"},
                                           {"TARVOS2_TEST_QUIT_AFTER_MS", "25000"}}));
        const auto tail = [&run] { return run.simOut.right(1500) + "\n--\n" + withoutPlatformNotes(run.programErr).right(3000); };

        // Streaming: the figures of a running device.
        QVERIFY2(run.waitFor([&] { return run.programErr.contains("test seam: main window shown"); }, startMs),
                 tail().constData());
        QVERIFY2(run.waitFor([&] { return run.programErr.contains("test seam: status Kalyx2: on"); }, 20000),
                 tail().constData());
        QVERIFY2(run.waitFor([&] { return loggedCommands(run.simOut).count(startCommand) == 1; }, 10000),
                 tail().constData());
        QVERIFY2(run.waitForAnswered(100, 10000), tail().constData());
        const Figures streaming = figuresOf(run.program.processId());
        QVERIFY(streaming.threads > 0 && streaming.descriptors > 0);

        // The radio falls silent for 1.5 s: the stream's watchdog closes the
        // device, and the window says so.
        const qint64 answeredBeforePause = streamLines(run.simOut).last().answered;
        run.sim.write("pause 1500\n");
        QVERIFY2(run.waitFor([&] { return run.programErr.contains("device closed itself; status Kalyx2: off"); },
                             10000),
                 tail().constData());
        const Figures closed = figuresOf(run.program.processId());

        // Pressed again: the whole start once more, the stream answered
        // again and the window says on.
        QVERIFY2(run.waitFor([&] { return run.programErr.contains("test seam: power on again"); }, 10000),
                 tail().constData());
        QVERIFY2(run.waitFor([&] { return loggedCommands(run.simOut).count(startCommand) == 2; }, 10000),
                 tail().constData());
        const auto afterAgain = [&run] { return run.programErr.mid(run.programErr.indexOf("test seam: power on again")); };
        QVERIFY2(run.waitFor([&] { return afterAgain().contains("test seam: status Kalyx2: on"); }, 10000),
                 afterAgain().constData());
        QVERIFY2(run.waitForAnswered(answeredBeforePause + 100, 10000), tail().constData());
        const Figures again = figuresOf(run.program.processId());
        qInfo("threads/descriptors: streaming %d/%d, closed %d/%d, started again %d/%d", streaming.threads,
              streaming.descriptors, closed.threads, closed.descriptors, again.threads, again.descriptors);
        // Back to the figures of the first start: nothing of the closed
        // stream is left over, and nothing of it is missing.
        constexpr int tolerance = 2;
        QVERIFY2(qAbs(again.threads - streaming.threads) <= tolerance, qPrintable(QString::number(again.threads)));
        QVERIFY2(qAbs(again.descriptors - streaming.descriptors) <= tolerance,
                 qPrintable(QString::number(again.descriptors)));

        // The device closed itself once only, and the program ends cleanly.
        QVERIFY(run.program.waitForFinished(60000));
        run.pump();
        QCOMPARE(run.programErr.count("device closed itself"), 1);
        QVERIFY2(run.program.exitStatus() == QProcess::NormalExit, tail().constData());
    }
};

NETTEST_MAIN(TestProgramDevice)
#include "tst_program_device.moc"
