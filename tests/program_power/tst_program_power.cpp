#include "NetTestTools.h"
#include "ProgramBench.h"
#include "ProgramRun.h"
#include "ProgramWatch.h"
#include "RawPtyPeer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QWebSocket>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace ProgramRun;

namespace {

constexpr int startCommand = 0x01;
constexpr int stopCommand = 0x02;
constexpr int transmitCommand = 0x06;
constexpr int txFrequencyCommand = 0x09;

// The radio's application commands ("REQ ... target=1 cmd=0x.. ..."), in
// order, with their payloads.
struct Logged
{
    int code;
    QByteArray payload;
};

QList<Logged> loggedCommands(const QByteArray& log)
{
    QList<Logged> codes;
    static const QRegularExpression re(QStringLiteral("^REQ .* target=1 cmd=0x([0-9a-fA-F]+) .*payload=([0-9a-fA-F]*)"));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (m.hasMatch())
            codes.append({m.captured(1).toInt(nullptr, 16), QByteArray::fromHex(m.captured(2).toLatin1())});
    }
    return codes;
}

// The last start or stop command the radio got: 1 started, 0 stopped, -1 none.
int radioStarted(const QByteArray& log)
{
    const QList<Logged> codes = loggedCommands(log);
    for (auto it = codes.crbegin(); it != codes.crend(); ++it) {
        if (it->code == startCommand)
            return 1;
        if (it->code == stopCommand)
            return 0;
    }
    return -1;
}

QByteArray times(const QByteArray& text, int count)
{
    QByteArray out;
    out.reserve(text.size() * count);
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// One run: the simulated radio on its own link, the program with its TCI
// server and its CAT port on a pseudo-terminal.
struct Bench : ProgramBench
{
    // The program is ended before the TCI client goes.
    ~Bench() { stop(); }
    bool startProgram(const QMap<QString, QString>& seams)
    {
        QMap<QString, QString> env = seams;
        env.insert("TARVOS2_TEST_PRINT_FRAMES", "1");
        return ProgramBench::startProgram(env);
    }
    bool openTci() { return ProgramBench::openTci(tci, tciReceived); }
    // How the program ended, for a failure message.
    QString end()
    {
        if (program.state() != QProcess::NotRunning)
            return QStringLiteral("still running");
        return program.exitStatus() == QProcess::CrashExit
            ? QStringLiteral("ended by a crash (signal %1)").arg(program.exitCode())
            : QStringLiteral("ended with status %1").arg(program.exitCode());
    }
    // The main window's composition lines, each a second apart while it runs.
    int frameLines() { return watch.err(program).count("test seam: frames composed"); }

    QWebSocket tci;
    QString tciReceived;
};

} // namespace

class TstProgramPower : public QObject
{
    Q_OBJECT
private slots:
    void peers_data();
    void peers();
};

void TstProgramPower::peers_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QByteArray>("on");
    QTest::addColumn<QByteArray>("off");
    // Power toggled as fast as a socket sends, some 1000 pairs a second for
    // 6 s; the last word switches the radio on.
    QTest::newRow("TCI start and stop") << "tci" << QByteArray("start;") << QByteArray("stop;");
    QTest::newRow("CAT PS1 and PS0") << "cat" << QByteArray("PS1;") << QByteArray("PS0;");
    // 30,000 transmit switch pairs in one write to a running radio, the last
    // word receive.
    QTest::newRow("CAT TX and RX") << "cat" << QByteArray("TX;") << QByteArray("RX;");
    // A radio that answers 170 ms late, switched off 250 ms after it was
    // switched on.
    QTest::newRow("power off inside a slow start") << "slow" << QByteArray() << QByteArray();
    // The same with the window closed 250 ms after the power-on.
    QTest::newRow("close inside a slow start") << "slow close" << QByteArray() << QByteArray();
    // A TCI peer tunes every 20 ms all through a slow start.
    QTest::newRow("TCI tuning inside a slow start") << "tune" << QByteArray() << QByteArray();
}

void TstProgramPower::peers()
{
    QFETCH(QString, peer);
    QFETCH(QByteArray, on);
    QFETCH(QByteArray, off);
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    Bench b;
    QVERIFY2(b.startRadio(), b.watch.failure());
    ProgramWatch& watch = b.watch;

    if (peer == QLatin1String("tune")) {
        b.sim.write("delay -1 -1 170\n");
        QVERIFY2(b.startProgram({}), watch.failure());
        QVERIFY2(b.openTci(), watch.failure());
        b.tci.sendTextMessage(QStringLiteral("start;"));
        QElapsedTimer clock;
        clock.start();
        int sent = 0;
        while (radioStarted(watch.out(b.sim)) != 1 && clock.elapsed() < programStepMs
               && b.program.state() == QProcess::Running) {
            b.tci.sendTextMessage(QStringLiteral("vfo:0,0,%1;").arg(7000000 + 10 * ++sent));
            QTest::qWait(20);
            watch.take();
        }
        QVERIFY2(radioStarted(watch.out(b.sim)) == 1, watch.describe(QStringLiteral("the radio was not started")));
        // Nothing the peer asked reached the radio before the start's own
        // start command; what it asked was applied after the start.
        int inside = 0;
        for (const Logged& l : loggedCommands(watch.out(b.sim))) {
            if (l.code == startCommand)
                break;
            inside += l.code == txFrequencyCommand;
        }
        qInfo("%d tunings sent, %d frequency commands at the radio inside its start", sent, inside);
        QVERIFY2(inside == 0, qPrintable(QStringLiteral("%1 frequency commands inside the start").arg(inside)));
        QVERIFY2(watch.waitFor(QStringLiteral("the held setters applied"),
                               [&] { return watch.err(b.program).contains("held setter(s) applied"); }, programStepMs),
                 watch.failure());
        b.program.closeWriteChannel();
        QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), b.program, programStepMs), watch.failure());
        QCOMPARE(b.program.exitStatus(), QProcess::NormalExit);
        return;
    }
    if (peer.startsWith(QLatin1String("slow"))) {
        const bool close = peer.endsWith(QLatin1String("close"));
        b.sim.write("delay -1 -1 170\n");
        QMap<QString, QString> seams{{"TARVOS2_TEST_POWER_ON_MS", "1000"}};
        seams.insert(close ? "TARVOS2_TEST_QUIT_AFTER_MS" : "TARVOS2_TEST_POWER_OFF_MS", "1250");
        QVERIFY2(b.startProgram(seams), watch.failure());
        if (!close) {
            QVERIFY2(watch.waitForSeam(b.program, "power off", programStepMs), watch.failure());
            // Time for a start that ran on to reach its stream and its boxes.
            QTest::qWait(8000);
            b.program.closeWriteChannel();
        }
        QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), b.program, programStepMs), watch.failure());
        const QByteArray err = watch.err(b.program);
        const int offAt = close ? err.indexOf("test seam: power on") : err.indexOf("test seam: power off");
        QVERIFY(offAt >= 0);
        const int shown = err.indexOf("test seam: message ", offAt);
        QVERIFY2(shown < 0, watch.describe(QStringLiteral("a message after the power-off or close: ")
                                           + QString::fromLocal8Bit(err.mid(shown, err.indexOf('\n', shown) - shown))));
        const QByteArray radio = watch.out(b.sim);
        QVERIFY2(radioStarted(radio) != 1, watch.describe(QStringLiteral("the radio was left started")));
        QCOMPARE(b.program.exitStatus(), QProcess::NormalExit);
        return;
    }

    const bool transmit = on == "TX;";
    QVERIFY2(b.startProgram(transmit ? QMap<QString, QString>{{"TARVOS2_TEST_POWER_ON_MS", "1000"}}
                                     : QMap<QString, QString>{}),
             watch.failure());
    if (peer == QLatin1String("tci"))
        QVERIFY2(b.openTci(), watch.failure());

    if (transmit) {
        QVERIFY2(watch.waitFor(QStringLiteral("the radio's start"), [&] { return radioStarted(watch.out(b.sim)) == 1; },
                               programStepMs),
                 watch.failure());
        QTest::qWait(2000);
        const int before = loggedCommands(watch.out(b.sim)).size();
        // The window's longest stop: the longest time between two of its
        // once-a-second lines, from the burst until 5 s after it.
        QElapsedTimer clock;
        clock.start();
        int lines = b.frameLines();
        qint64 lastLineAt = 0, longestStop = 0;
        QVERIFY(b.cat.send(times(on + off, 30000), programStepMs, RawPtyPeer::WhileBlocked::DropAnswers));
        const auto quiet = [&] {
            const int now = b.frameLines();
            if (now != lines) {
                longestStop = qMax(longestStop, clock.elapsed() - lastLineAt);
                lastLineAt = clock.elapsed();
                lines = now;
            }
            b.cat.drain();
            return false;
        };
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 5000 && b.program.state() == QProcess::Running) {
            watch.take();
            quiet();
            QTest::qWait(50);
        }
        // A window still stopped counts until its next line.
        const int seen = lines;
        QVERIFY2(watch.waitFor(QStringLiteral("the window's next line"),
                               [&] {
                                   quiet();
                                   return lines > seen;
                               },
                               programStepMs, 50),
                 watch.failure());
        longestStop = qMax(longestStop, clock.elapsed() - lastLineAt);
        QVERIFY2(b.program.state() == QProcess::Running, watch.describe(QStringLiteral("the program %1").arg(b.end())));
        // Every switch the burst caused has reached the radio by now.
        const QList<Logged> codes = loggedCommands(watch.out(b.sim)).mid(before);
        QList<Logged> switches;
        for (const Logged& l : codes) {
            if (l.code == transmitCommand)
                switches << l;
        }
        qInfo("%d transmit switches at the radio, the window's longest stop %lld ms", int(switches.size()),
              qlonglong(longestStop));
        QVERIFY2(switches.size() <= 100, qPrintable(QStringLiteral("%1 transmit switches").arg(switches.size())));
        if (!switches.isEmpty())
            QVERIFY2(switches.last().payload.count('\0') == switches.last().payload.size(),
                     "the radio was left transmitting");
        // The port's last word is what the radio does: transmit, then receive.
        const auto lastSwitch = [&] {
            const QList<Logged> all = loggedCommands(watch.out(b.sim));
            for (auto it = all.crbegin(); it != all.crend(); ++it) {
                if (it->code == transmitCommand)
                    return it->payload.count('\0') == it->payload.size() ? 0 : 1;
            }
            return -1;
        };
        QVERIFY(b.cat.send(on, programStepMs, RawPtyPeer::WhileBlocked::DropAnswers));
        QVERIFY2(watch.waitFor(QStringLiteral("the radio transmitting"), [&] { return lastSwitch() == 1; },
                               programStepMs),
                 watch.failure());
        QVERIFY(b.cat.send(off, programStepMs, RawPtyPeer::WhileBlocked::DropAnswers));
        QVERIFY2(watch.waitFor(QStringLiteral("the radio receiving"), [&] { return lastSwitch() == 0; },
                               programStepMs),
                 watch.failure());
        // A healthy window prints a line a second; a 10 s gap is a stop
        // whatever the machine's load.
        QVERIFY2(longestStop < 10000, qPrintable(QStringLiteral("the window stopped for %1 ms").arg(longestStop)));
    } else {
        // About 1000 pairs a second for 6 s, then the last word: on.
        QElapsedTimer clock;
        clock.start();
        int pairs = 0;
        while (clock.elapsed() < 6000 && b.program.state() == QProcess::Running) {
            for (int i = 0; i < 10; ++i, ++pairs) {
                if (peer == QLatin1String("tci")) {
                    b.tci.sendTextMessage(QString::fromLatin1(on));
                    b.tci.sendTextMessage(QString::fromLatin1(off));
                } else {
                    b.cat.send(on + off, programStepMs, RawPtyPeer::WhileBlocked::DropAnswers);
                }
            }
            b.tci.flush();
            QTest::qWait(10);
        }
        if (peer == QLatin1String("tci"))
            b.tci.sendTextMessage(QString::fromLatin1(on));
        else
            b.cat.send(on, programStepMs, RawPtyPeer::WhileBlocked::DropAnswers);
        qInfo("%d pairs sent in %lld ms", pairs, qlonglong(clock.elapsed()));
        QVERIFY2(b.program.state() == QProcess::Running,
                 watch.describe(QStringLiteral("the program %1 while the peer toggled").arg(b.end())));
        QVERIFY2(watch.waitFor(QStringLiteral("the radio started by the last word"),
                               [&] { return radioStarted(watch.out(b.sim)) == 1; }, programStepMs),
                 watch.failure());
        // And it stays so: nothing left of the toggles switches it again.
        QTest::qWait(3000);
        QVERIFY2(b.program.state() == QProcess::Running, watch.describe(QStringLiteral("the program %1").arg(b.end())));
        QVERIFY2(radioStarted(watch.out(b.sim)) == 1, watch.describe(QStringLiteral("the radio was stopped again")));
    }
    b.program.closeWriteChannel();
    QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), b.program, programStepMs), watch.failure());
    QCOMPARE(b.program.exitStatus(), QProcess::NormalExit);
}

NETTEST_GUILESS_MAIN(TstProgramPower)
#include "tst_program_power.moc"
