#include "NetTestTools.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Commands of the radio's application set that the test looks for.
constexpr int startCommand = 0x01;
constexpr int stopCommand = 0x02;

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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
        env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
        env.insert("TARVOS2_TEST_POWER_OFF_MS", "5000");
        env.insert("TARVOS2_TEST_QUIT_AFTER_MS", "7000");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TARVOS2_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));

        // While the program runs, ask the radio how its stream goes.
        QByteArray simOut;
        QElapsedTimer clock;
        clock.start();
        bool askedWhileOn = false;
        while (program.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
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
        static const QRegularExpression stats(QStringLiteral("STREAM rxSent=(\\d+) rxAnswered=(\\d+) .* problems=(\\d+)"));
        QList<QRegularExpressionMatch> lines;
        auto it = stats.globalMatch(QString::fromLatin1(simOut));
        while (it.hasNext())
            lines << it.next();
        QCOMPARE(lines.size(), 2);
        const qint64 answeredWhileOn = lines[0].captured(2).toLongLong();
        QVERIFY2(answeredWhileOn > 100, qPrintable(lines[0].captured(0)));
        QCOMPARE(lines[0].captured(3).toLongLong(), 0);
        // After the stop the radio sends no more: sent stays where it ended
        // and every packet it sent was answered but for the last few in flight.
        const qint64 sentAtEnd = lines[1].captured(1).toLongLong();
        const qint64 answeredAtEnd = lines[1].captured(2).toLongLong();
        QVERIFY(sentAtEnd >= lines[0].captured(1).toLongLong());
        QVERIFY2(sentAtEnd - answeredAtEnd <= 16, qPrintable(lines[1].captured(0)));
    }
};

NETTEST_MAIN(TestProgramDevice)
#include "tst_program_device.moc"
