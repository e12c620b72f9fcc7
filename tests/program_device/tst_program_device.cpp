#include "NetTestTools.h"
#include "ProgramRun.h"
#include "ProgramWatch.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QtEndian>
#include <QRegularExpression>
#include <QtTest>


namespace {

// Commands of the radio's application set that the test looks for.
constexpr int startCommand = 0x01;
constexpr int stopCommand = 0x02;

// The simulated radio as a host of its own at the radio's default address,
// behind a private link inside this test's namespace; ready once it says so.
bool startRadio(QProcess& sim, ProgramWatch& watch)
{
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(SIM_RADIO_PROGRAM),
              {"--stream", "--address", "0.0.0.0", "--link", "tsth,192.168.16.1/24,tstr,192.168.16.200/24"});
    watch.watch(sim, QStringLiteral("the radio"), true);
    return watch.waitForOutput(sim, "READY", helperReadyMs);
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

// Starts the program with the given test seams (see TestSeam.h), without a
// screen, from an application folder of its own with the device plug-in, the
// only one these tests need (each further plug-in adds to the start).
bool startProgram(QProcess& program, ProgramRun::AppFolder& app, ProgramWatch& watch,
                  const QList<QPair<QString, QString>>& seams)
{
    if (!app.create(QStringLiteral(TARVOS2_PROGRAM), {QStringLiteral("device/libKalyx2.so")}))
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    for (const auto& [name, value] : seams)
        env.insert(name, value);
    program.setProcessEnvironment(env);
    program.start(app.program(), QStringList());
    watch.watch(program, QStringLiteral("the program"), true);
    return true;
}

// The payload of the radio's first logged start command, empty if none.
QByteArray startPayload(const QByteArray& log)
{
    static const QRegularExpression re(QStringLiteral("^REQ .* target=1 cmd=0x1 .* payload=([0-9a-fA-F]*)"));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (m.hasMatch())
            return QByteArray::fromHex(m.captured(1).toLatin1());
    }
    return {};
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

// Asks the radio for its counts until a new STREAM line reports more than
// `answered` packets answered.
bool waitForAnswered(ProgramWatch& watch, QProcess& sim, qint64 answered, int ms)
{
    QElapsedTimer clock;
    clock.start();
    const QString step = QStringLiteral("the radio's count of answered packets above %1").arg(answered);
    for (;;) {
        const int before = streamLines(watch.out(sim)).size();
        sim.write("stats\n");
        if (!watch.waitFor(step, [&] { return streamLines(watch.out(sim)).size() > before; }, ms))
            return false;
        if (streamLines(watch.out(sim)).last().answered > answered)
            return true;
        if (clock.elapsed() > ms) {
            watch.describe(QStringLiteral("waited %1 s for %2, in vain").arg(ms / 1000).arg(step));
            return false;
        }
        QTest::qWait(200);
    }
}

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
        ProgramWatch watch;
        QVERIFY2(startRadio(sim, watch), watch.failure());

        QProcess program;
        ProgramRun::AppFolder app;
        QVERIFY(startProgram(program, app, watch,
                             {{"TARVOS2_TEST_POWER_ON_MS", "1000"},
                              {"TARVOS2_TEST_POWER_OFF_MS", "5000"},
                              {"TARVOS2_TEST_QUIT_AFTER_MS", "7000"}}));
        QVERIFY2(watch.waitForSeam(program, "main window shown", programStartMs), watch.failure());

        // While the device runs, ask the radio how its stream goes.
        int asked = 0;
        if (watch.waitFor(QStringLiteral("the radio's start command"),
                          [&] { return loggedCommands(watch.out(sim)).contains(startCommand); }, programStepMs)) {
            QTest::qWait(1500);
            sim.write("stats\n");
            ++asked;
        }
        QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), program, programStepMs), watch.failure());
        const QByteArray programErr = watch.err(program);
        QVERIFY2(programErr.contains("test seam: power on"), watch.describe("no power on"));
        QVERIFY2(programErr.contains("test seam: power off"), watch.describe("no power off"));

        // The radio's counts after power off: its answers to both questions.
        sim.write("stats\n");
        ++asked;
        watch.waitFor(QStringLiteral("the radio's counts after power off"),
                      [&] { return streamLines(watch.out(sim)).size() >= asked; }, helperReadyMs);
        const QByteArray simOut = watch.out(sim);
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
        // and every packet it sent was answered but for the last few in
        // flight, those sent between the program's last answer and the
        // radio's handling of the stop: some 12 ms of the stream here (16
        // packets), and up to 50 ms (64) for a sanitized program on a
        // machine busy with other tests. A program that stopped answering
        // early would leave hundreds.
        QVERIFY(lines[1].sent >= lines[0].sent);
        QVERIFY2(lines[1].sent - lines[1].answered <= 64, qPrintable(lines[1].text));
    }

    void powerOnAfterLostStreamStartsAgain()
    {
        QString why;
        if (!nettest::insidePrivateNamespace(&why))
            QSKIP(qPrintable("needs a private network namespace: " + why));
        QProcess sim;
        QProcess program;
        ProgramRun::AppFolder app;
        ProgramWatch watch;
        QVERIFY2(startRadio(sim, watch), watch.failure());
        // Powered on once; the device powers on again itself after the loss.
        QVERIFY(startProgram(program, app, watch,
                             {{"TARVOS2_TEST_POWER_ON_MS", "1000"},
                              {"TARVOS2_TEST_MESSAGES", "yes"},
                              {"TARVOS2_TEST_QUIT_ON_EOF", "1"},
                              {"TARVOS2_TEST_QUIT_AFTER_MS", "1200000"}}));
        const auto said = [&](const char* text) { return [&watch, &program, text] { return watch.err(program).contains(text); }; };
        const auto starts = [&](int count) {
            return [&watch, &sim, count] { return loggedCommands(watch.out(sim)).count(startCommand) == count; };
        };

        // Streaming: the figures of a running device.
        QVERIFY2(watch.waitForSeam(program, "main window shown", programStartMs), watch.failure());
        QVERIFY2(watch.waitForSeam(program, "status Kalyx2: on", programStepMs), watch.failure());
        QVERIFY2(watch.waitFor(QStringLiteral("the radio's first start command"), starts(1), programStepMs),
                 watch.failure());
        QVERIFY2(waitForAnswered(watch, sim, 100, programStepMs), watch.failure());
        const Figures streaming = figuresOf(program.processId());
        QVERIFY(streaming.threads > 0 && streaming.descriptors > 0);

        // The radio falls silent for 1.5 s: the stream's watchdog closes the
        // device, which powers on once more by itself: the whole start again,
        // the stream answered again, the window still on, and the user told.
        const qint64 answeredBeforePause = streamLines(watch.out(sim)).last().answered;
        sim.write("pause 1500\n");
        QVERIFY2(watch.waitFor(QStringLiteral("the stream's loss in the log"), said("was silent for"), programStepMs),
                 watch.failure());
        QVERIFY2(watch.waitFor(QStringLiteral("the radio's second start command"), starts(2), programStepMs),
                 watch.failure());
        QVERIFY2(watch.waitFor(QStringLiteral("the word that it was powered on again"), said("It was powered on again."),
                               programStepMs),
                 watch.failure());
        QVERIFY2(waitForAnswered(watch, sim, answeredBeforePause + 100, programStepMs), watch.failure());
        const Figures again = figuresOf(program.processId());
        qInfo("threads/descriptors: streaming %d/%d, started again %d/%d", streaming.threads, streaming.descriptors,
              again.threads, again.descriptors);
        // Back to the figures of the first start: nothing of the closed
        // stream is left over, and nothing of it is missing.
        constexpr int tolerance = 2;
        QVERIFY2(qAbs(again.threads - streaming.threads) <= tolerance, qPrintable(QString::number(again.threads)));
        QVERIFY2(qAbs(again.descriptors - streaming.descriptors) <= tolerance,
                 qPrintable(QString::number(again.descriptors)));

        // The host never saw the device close, and the program ends cleanly.
        program.closeWriteChannel();
        QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), program, programStepMs), watch.failure());
        QCOMPARE(watch.err(program).count("device closed itself"), 0);
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, watch.describe("the program's end"));
        sim.terminate();
        sim.waitForFinished(5000);
    }

    void seamsRateReachesTheRadio_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("rate");
        QTest::newRow("78125 Hz") << 1 << QStringLiteral("78125");
        QTest::newRow("312500 Hz") << 3 << QStringLiteral("312500");
    }

    // The device rate the test seam asks for (the benchmarks' rows) is the
    // one the radio is started at, over the rate of the stored settings
    // (the first one when none is stored), which are read after the seam's
    // first say.
    void seamsRateReachesTheRadio()
    {
        QFETCH(int, index);
        QFETCH(QString, rate);
        QString why;
        if (!nettest::insidePrivateNamespace(&why))
            QSKIP(qPrintable("needs a private network namespace: " + why));
        QProcess sim;
        ProgramWatch watch;
        QVERIFY2(startRadio(sim, watch), watch.failure());
        QProcess program;
        ProgramRun::AppFolder app;
        QVERIFY(startProgram(program, app, watch,
                             {{"TARVOS2_TEST_POWER_ON_MS", "1000"},
                              {"TARVOS2_TEST_SAMPLE_RATE_INDEX", QString::number(index)},
                              {"TARVOS2_TEST_QUIT_ON_EOF", "1"},
                              {"TARVOS2_TEST_QUIT_AFTER_MS", "1200000"}}));
        QVERIFY2(watch.waitForSeam(program, "main window shown", programStartMs), watch.failure());
        QVERIFY2(watch.waitFor(QStringLiteral("the radio's start command"),
                               [&] { return loggedCommands(watch.out(sim)).contains(startCommand); }, programStepMs),
                 watch.failure());
        // The start block: receivers at 36, the rate's decimation code
        // (the rate's index) at 38 and 40.
        const QByteArray block = startPayload(watch.out(sim));
        QVERIFY2(block.size() >= 42, block.toHex().constData());
        QCOMPARE(qFromLittleEndian<quint16>(block.constData() + 38), quint16(index));
        QCOMPARE(qFromLittleEndian<quint16>(block.constData() + 40), quint16(index));
        QVERIFY2(watch.err(program).contains(("test seam: sample rate " + rate).toUtf8()),
                 watch.describe("no sample rate"));
        // And the radio streams at it, answered.
        QVERIFY2(waitForAnswered(watch, sim, 100, programStepMs), watch.failure());

        program.closeWriteChannel();
        QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), program, programStepMs), watch.failure());
        sim.terminate();
        sim.waitForFinished(5000);
    }
};

NETTEST_MAIN(TestProgramDevice)
#include "tst_program_device.moc"
