// A user writes a settings file by hand that points the program at a radio
// on another address and port, picks the third sample rate and a VOX
// threshold for microphone 1, starts the program and powers on. The
// simulated radio, a host of its own on a private link, logs what it gets.
#include "NetTestTools.h"
#include "ProgramWatch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstdio>

namespace {

constexpr int startCommand = 0x01;
constexpr int stopCommand = 0x02;
constexpr int voxThresholdCommand = 0x27;
const QString radioAddress = QStringLiteral("10.77.0.7");
constexpr int radioPort = 50011;

// The simulated radio on the file's address and port; ready once it says so.
bool startRadio(QProcess& sim, ProgramWatch& watch)
{
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(SIM_RADIO_PROGRAM),
              {"--stream", "--address", "0.0.0.0", "--port", QString::number(radioPort), "--link",
               "tsth,10.77.0.1/24,tstr," + radioAddress + "/24"});
    watch.watch(sim, QStringLiteral("the radio"), true);
    return watch.waitForOutput(sim, "READY", helperReadyMs);
}

// The payloads of the application commands `command` the radio logged, in order.
QList<QByteArray> payloads(const QByteArray& log, int command)
{
    QList<QByteArray> found;
    static const QRegularExpression re(
        QStringLiteral("^REQ .* target=1 cmd=0x([0-9a-fA-F]+) .* payload=([0-9a-fA-F]*)$"));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (m.hasMatch() && m.captured(1).toInt(nullptr, 16) == command)
            found << QByteArray::fromHex(m.captured(2).toLatin1());
    }
    return found;
}

QMap<QString, QString> configparserKeys(const QString& file)
{
    static const char* script = R"(
import configparser, sys
cp = configparser.ConfigParser(interpolation=None, strict=False)
cp.optionxform = str
cp.read(sys.argv[1])
for k, v in cp.items('Kalyx2'):
    if k.startswith('Kalyx2\\') and '\\' not in k[7:]:
        print(k[7:] + '\t' + v)
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {"-c", QLatin1String(script), file});
    QMap<QString, QString> keys;
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << "python3:" << python.errorString() << python.readAllStandardError();
        return keys;
    }
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            keys.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    return keys;
}

qint32 amplitude(double dB)
{
    return static_cast<qint32>(std::pow(10.0, dB / 20.0) * 2147483647.0);
}

} // namespace

class TestOptionsProgram : public QObject
{
    Q_OBJECT
private slots:
    void handWrittenSettingsReachTheRadio()
    {
        QString why;
        if (!nettest::insidePrivateNamespace(&why))
            QSKIP(qPrintable("needs a private network namespace: " + why));

        // The user's own file, as the last good copy a first start takes.
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/Kestrova/Tarvos2");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        {
            QFile file(folder + QStringLiteral("/options.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Kalyx2]\n"
                       "Kalyx2\\ip_addr=10.77.0.7\n"
                       "Kalyx2\\port=50011\n"
                       "Kalyx2\\sample_rate=2\n"
                       "Kalyx2\\VoxThreshold1=-41.5\n");
        }

        QProcess sim;
        ProgramWatch watch;
        QVERIFY2(startRadio(sim, watch), watch.failure());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
        env.insert("TARVOS2_TEST_MESSAGES", "yes");
        env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
        env.insert("TARVOS2_TEST_POWER_OFF_MS", "6000");
        env.insert("TARVOS2_TEST_QUIT_AFTER_MS", "8000");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TARVOS2_PROGRAM), QStringList());
        watch.watch(program, QStringLiteral("the program"), true);
        QVERIFY2(watch.waitForSeam(program, "main window shown", programStartMs), watch.failure());
        QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), program, programStepMs), watch.failure());
        const QByteArray programErr = watch.err(program);
        if (program.exitStatus() != QProcess::NormalExit) {
            // The offscreen platform's paint warnings would fill the tail,
            // and the test log cuts a long message short: the end of what
            // the program wrote, without them, goes to the error output.
            QByteArray tail;
            for (const QByteArray& line : programErr.split('\n'))
                if (!line.contains("composeAndFlush: makeCurrent() failed"))
                    tail += line + '\n';
            std::fprintf(stderr, "--- the program's last output:\n%s\n---\n", tail.right(6000).constData());
            QFAIL("the program did not end normally (its last output above)");
        }
        // What the radio logged up to the program's end, the stop command of
        // the power off included (its output may come a moment after).
        watch.waitFor(QStringLiteral("the radio's log of the stop command"),
                      [&] { return !payloads(watch.out(sim), stopCommand).isEmpty(); }, helperReadyMs);
        const QByteArray simOut = watch.out(sim);
        sim.terminate();
        sim.waitForFinished(5000);
        const QByteArray tail = simOut.right(3000) + "\n--\n" + programErr.right(3000);

        // The start went to the address and port of the file, with the
        // decimation and delay codes of the third rate.
        const QList<QByteArray> starts = payloads(simOut, startCommand);
        QVERIFY2(!starts.isEmpty(), tail.constData());
        const QByteArray start = starts.first();
        QVERIFY2(start.size() >= 48, start.toHex().constData());
        const auto* p = reinterpret_cast<const uchar*>(start.constData());
        QCOMPARE(qFromLittleEndian<quint16>(p + 38), quint16(2));
        QCOMPARE(qFromLittleEndian<quint16>(p + 40), quint16(2));
        const quint32 delays[8] = {8, 6, 6, 6, 3, 3, 3, 3};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(qFromLittleEndian<quint32>(p + 4 * i), delays[i]);

        // The VOX thresholds: microphone 1 from the file, microphone 2 at
        // its default, each with its release level 12 dB below.
        const QList<QByteArray> vox = payloads(simOut, voxThresholdCommand);
        QVERIFY2(!vox.isEmpty(), tail.constData());
        const QByteArray v = vox.last();
        QCOMPARE(v.size(), 16);
        const auto* q = reinterpret_cast<const uchar*>(v.constData());
        QCOMPARE(qFromLittleEndian<qint32>(q), amplitude(-41.5));
        QCOMPARE(qFromLittleEndian<qint32>(q + 4), amplitude(-53.5));
        QCOMPARE(qFromLittleEndian<qint32>(q + 8), amplitude(-40.0));
        QCOMPARE(qFromLittleEndian<qint32>(q + 12), amplitude(-52.0));

        // What the program left: every device key, with the user's values.
        const QMap<QString, QString> keys = configparserKeys(folder + QStringLiteral("/options.ini.back"));
        QCOMPARE(keys.size(), 267);
        QCOMPARE(keys.value(QStringLiteral("ip_addr")), radioAddress);
        QCOMPARE(keys.value(QStringLiteral("port")), QString::number(radioPort));
        QCOMPARE(keys.value(QStringLiteral("sample_rate")), QStringLiteral("2"));
        QCOMPARE(keys.value(QStringLiteral("VoxThreshold1")), QStringLiteral("-41.5"));
        QCOMPARE(keys.value(QStringLiteral("VoxThreshold2")), QStringLiteral("-40"));
    }
};

NETTEST_MAIN(TestOptionsProgram)
#include "tst_kalyx2_options_program.moc"
