// The real program with the first-generation panel plug-in (libPultex) in its
// "pultex" folder, beside the simulated radio and two simulated panels
// reached over their socket (sim_pultex, TARVOS_PULTEX_SIM), with the TCI
// server on for the python3-websockets peer: each panel gets a controller of
// its own, which opens it; panel 2's key 1, set to "Band Up" in the settings,
// changes the band once (the radio's receive frequency, 0x08, in its log);
// "pultex_switch_rx:1,1;" from the TCI peer makes panel 2 select "RX 2" (its
// receiver LED comes on); panel 2 unplugged and plugged back is opened again
// by its controller alone (its "Enable" untouched), and its key 1 then
// changes the band once more.

#include "NetTestTools.h"
#include "ProgramRun.h"
#include "ProgramWatch.h"
#include "TciPeer.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

using namespace ProgramRun;

namespace {

// The receive frequencies (0.1 Hz) the radio logged, by receiver, in order.
QMap<int, QList<qint64>> receiveFrequencies(const QByteArray& log)
{
    QMap<int, QList<qint64>> out;
    static const QRegularExpression re(QStringLiteral("^REQ .* cmd=0x8 .*arg=(\\d+) .* freq=(\\d+)"));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (m.hasMatch())
            out[m.captured(1).toInt()] << m.captured(2).toLongLong();
    }
    return out;
}

// The LED reports one panel was written, in order (the LED byte).
QList<int> ledReports(const QByteArray& log, int panel)
{
    QList<int> out;
    const QRegularExpression re(QStringLiteral("^WRITE %1 00([0-9a-f]{2})$").arg(panel));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (m.hasMatch())
            out << m.captured(1).toInt(nullptr, 16);
    }
    return out;
}

constexpr int Led2 = 0x02; // "a receiver other than the first"
constexpr qint64 bandApart = 5000000; // 500 kHz in 0.1 Hz

} // namespace

class TstPultexProgram : public QObject
{
    Q_OBJECT

private slots:
    void twoPanels();
};

void TstPultexProgram::twoPanels()
{
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    ProgramWatch watch;

    // The radio as a host of its own at its default address.
    QProcess radio;
    radio.setProcessChannelMode(QProcess::SeparateChannels);
    radio.start(QStringLiteral(SIM_RADIO_PROGRAM),
                {"--stream", "--address", "0.0.0.0", "--link", "tsth,192.168.16.1/24,tstr,192.168.16.200/24"});
    watch.watch(radio, QStringLiteral("the radio"), true);
    QVERIFY2(watch.waitForOutput(radio, "READY", helperReadyMs), watch.failure());

    Sandbox box;
    QVERIFY(box.isValid());
    const QString socket = box.root() + "/panels";
    QProcess panels;
    panels.setProcessChannelMode(QProcess::SeparateChannels);
    panels.start(QStringLiteral(SIM_PULTEX_PROGRAM), {"--socket", socket, "--panels", "2"});
    watch.watch(panels, QStringLiteral("the panels"), true);
    QVERIFY2(watch.waitForOutput(panels, "READY", helperReadyMs), watch.failure());

    QVERIFY(QDir().mkpath(box.settings()));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    {
        QSettings s(box.file("options.ini"), QSettings::IniFormat);
        s.setValue("TCI/enable", true);
        s.setValue("TCI/port", port);
        s.setValue("Pultex1/Options/Enable", true);
        s.setValue("Pultex2/Options/Enable", true);
        s.setValue("Pultex2/FunctionButton0", 1); // key 1: "Band Up"
    }

    AppFolder app;
    QVERIFY(app.create(builtProgram(), {QStringLiteral("device/libKalyx2.so"), QStringLiteral("pultex/libPultex.so")}));
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    start(program, app.program(), box, {},
          {{"TARVOS2_TEST_QUIT_AFTER_MS", "1200000"},
           {"TARVOS2_TEST_POWER_ON_MS", "1000"},
           {"TARVOS2_TEST_SECOND_INSTANCE", "yes"},
           {"TARVOS_PULTEX_SIM", socket}});
    watch.watch(program, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(program, "main window shown", programStartMs), watch.failure());

    // Two controllers, each opening its own panel.
    QVERIFY2(watch.waitForOutput(panels, "OPEN 0", programStepMs), watch.failure());
    QVERIFY2(watch.waitForOutput(panels, "OPEN 1", programStepMs), watch.failure());

    // The radio runs and the program has tuned it; then it settles.
    QVERIFY2(watch.waitFor(QStringLiteral("a receive frequency in the radio's log"),
                           [&] { return !receiveFrequencies(watch.out(radio)).isEmpty(); }, programStepMs),
             watch.failure());
    int quiet = 0;
    int seen = -1;
    QVERIFY2(watch.waitFor(QStringLiteral("three seconds without a new receive frequency"),
                           [&] {
                               const int now = watch.out(radio).count("cmd=0x8 ");
                               quiet = now == seen ? quiet + 1 : 0;
                               seen = now;
                               return quiet >= 30;
                           },
                           programStepMs, 100),
             watch.failure());
    const QMap<int, QList<qint64>> before = receiveFrequencies(watch.out(radio));
    const int from = watch.out(radio).size();

    // Panel 2's key 1, pressed and let go.
    panels.write("input 1 0x2\ninput 1 0\n");
    // Frequencies logged since `from`, a band away from the last before.
    auto bandChanges = [&](const QMap<int, QList<qint64>>& before, int from) {
        QMap<int, QList<qint64>> after = receiveFrequencies(watch.out(radio).mid(from));
        QList<QPair<int, qint64>> moved;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const qint64 last = before.value(it.key()).value(before.value(it.key()).size() - 1, 0);
            for (qint64 f : it.value()) {
                if (qAbs(f - last) > bandApart && !moved.contains({it.key(), f}))
                    moved << qMakePair(it.key(), f);
            }
        }
        return moved;
    };
    auto changes = [&] { return bandChanges(before, from); };
    QVERIFY2(watch.waitFor(QStringLiteral("a band change in the radio's log"), [&] { return !changes().isEmpty(); },
                           programStepMs),
             watch.failure());
    QTest::qWait(3000);
    watch.take();
    const auto moved = changes();
    QVERIFY2(moved.size() == 1, qPrintable(QStringLiteral("%1 band changes").arg(moved.size())));
    qInfo("receiver %d moved to %lld (0.1 Hz)", moved.first().first, moved.first().second);
    // Panel 1's keys run nothing: none was set.

    // The TCI peer switches panel 2 to the second receiver.
    TciPeer peer;
    QVERIFY(peer.start());
    QString client;
    int attempt = 0;
    QVERIFY2(watch.waitFor(QStringLiteral("the TCI server to answer on port %1").arg(port),
                           [&] {
                               const QString name = QStringLiteral("a%1").arg(attempt++);
                               if (!peer.open(name, port))
                                   return false;
                               client = name;
                               return true;
                           },
                           programStepMs, 500),
             watch.failure());
    QVERIFY2(peer.waitFor(client, "ready;", programStepMs) >= 0, watch.describe("the TCI status dump"));
    QVERIFY(!(ledReports(watch.out(panels), 1).value(ledReports(watch.out(panels), 1).size() - 1, 0) & Led2));
    const int ledsBefore = ledReports(watch.out(panels), 1).size();
    peer.send(client, "pultex_switch_rx:1,1;");
    QVERIFY2(watch.waitFor(QStringLiteral("panel 2's receiver LED"),
                           [&] {
                               const QList<int> leds = ledReports(watch.out(panels), 1);
                               return leds.size() > ledsBefore && (leds.last() & Led2);
                           },
                           programStepMs),
             watch.failure());
    // Panel 1 stays on the first receiver.
    const QList<int> first = ledReports(watch.out(panels), 0);
    QVERIFY(!first.isEmpty());
    QVERIFY(!(first.last() & Led2));

    // Panel 2 unplugged: its controller lets it go and looks for it again;
    // plugged back, it is opened without a click on "Enable", gets its LEDs
    // (the receiver LED still on) and its key 1 acts again.
    const int opened = watch.out(panels).count("OPEN 1\n");
    panels.write("unplug 1\n");
    QVERIFY2(watch.waitForOutput(panels, "UNPLUGGED 1", programStepMs), watch.failure());
    QTest::qWait(2500); // a few of the controller's tries find no panel
    watch.take();
    QCOMPARE(watch.out(panels).count("OPEN 1\n"), opened);
    const int ledsUnplugged = ledReports(watch.out(panels), 1).size();
    panels.write("plug 1\n");
    QVERIFY2(watch.waitFor(QStringLiteral("panel 2 opened again with its receiver LED"),
                           [&] {
                               const QList<int> leds = ledReports(watch.out(panels), 1);
                               return watch.out(panels).count("OPEN 1\n") > opened && leds.size() > ledsUnplugged &&
                                      (leds.last() & Led2);
                           },
                           programStepMs),
             watch.failure());
    const QMap<int, QList<qint64>> beforeReplug = receiveFrequencies(watch.out(radio));
    const int fromReplug = watch.out(radio).size();
    panels.write("input 1 0x2\ninput 1 0\n");
    QVERIFY2(watch.waitFor(QStringLiteral("a band change after the panel came back"),
                           [&] { return !bandChanges(beforeReplug, fromReplug).isEmpty(); }, programStepMs),
             watch.failure());
    QTest::qWait(3000);
    watch.take();
    const auto movedAgain = bandChanges(beforeReplug, fromReplug);
    QVERIFY2(movedAgain.size() == 1, qPrintable(QStringLiteral("%1 band changes").arg(movedAgain.size())));
    // Panel 2 now works on the second receiver.
    QCOMPARE(movedAgain.first().first, 1);

    program.kill();
    program.waitForFinished(30000);
    panels.write("quit\n");
    panels.waitForFinished(30000);
    radio.write("quit\n");
    radio.waitForFinished(30000);
}

NETTEST_GUILESS_MAIN(TstPultexProgram)
#include "tst_pultex_program.moc"
