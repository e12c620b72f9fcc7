#include "CatTestSupport.h"
#include "Control.h"
#include "Options.h"
#include "tarvCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QtTest>

#include <memory>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

const QByteArray kIdle = "IF0000190000000000+000000000030000000;";

QStringList g_warnings;

void recordWarning(const QString& title, const QString& text)
{
    g_warnings << title + QLatin1Char('|') + text;
}

// Processor time (user and system, in clock ticks) of this process's
// thread named `name`; -1 without one.
qint64 threadTicks(const QByteArray& name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // After the name in parentheses: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            return fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return -1;
}

std::atomic<int> g_openDelayMs{0};

// Opens, in place of the named port, a fresh pseudo-terminal whose other
// end is closed at once: a port that hangs up right after every opening.
std::atomic<int> g_failingOpens{0};

bool failingOpen(QSerialPort* port)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return false;
    port->setPortName(QString::fromLocal8Bit(::ptsname(master)));
    const bool open = port->open(QIODevice::ReadWrite);
    ::close(master);
    ++g_failingOpens;
    return open;
}

bool slowOpen(QSerialPort* port)
{
    QThread::msleep(g_openDelayMs.load());
    return port->open(QIODevice::ReadWrite);
}

// One channel on pseudo-terminal A, its peer on B, and the program's end of
// the command bus.
struct Rig
{
    Rig()
    {
        offerPorts({pty.a(), pty.b()});
        // Joined both ways, as the program's CAT host joins the plug-in.
        QObject::connect(&bus, &tarvCommand::sCommand, &host, &tarvCommand::setCommand);
        QObject::connect(&host, &tarvCommand::sCommand, &bus, &tarvCommand::setCommand);
        // The program reports a tuned VFO back, as its transceiver window does.
        QObject::connect(&host, &tarvCommand::sRxVfo, &host, &tarvCommand::rxVfo);
        channel = std::make_unique<Control>(0, &bus);
    }
    Ui_BrevoV1Options& ui() { return channel->page()->ui; }
    bool open()
    {
        ui().cbPortName->setCurrentIndex(Control::getIndex(ui().cbPortName, pty.a()));
        for (int i = 0; i < 20 && !channel->catOpen(); ++i)
            ui().chbEnable->setChecked(true);
        return channel->catOpen() && peer.open(pty.b());
    }
    // Sends the chunks one by one (each one read on its own), then an LM as
    // a sentinel; returns what came back before the sentinel's answer.
    QByteArray exchange(const QList<QByteArray>& chunks)
    {
        // Counted on this thread: the log reaches it queued from the CAT thread.
        QObject context;
        int received = 0;
        QObject::connect(channel.get(), &Control::logMessage, &context, [&received](const QString&, bool sent) {
            received += sent ? 0 : 1;
        });
        for (const QByteArray& chunk : chunks) {
            // Each chunk is its own read: the next one goes once the channel
            // has logged this one as received.
            const int before = received;
            peer.send(chunk);
            QElapsedTimer wait;
            wait.start();
            while (received == before && wait.elapsed() < 10000)
                QTest::qWait(2);
        }
        peer.send("LM;");
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (!got.endsWith("LM10000;") && clock.elapsed() < 10000)
            got += peer.readAtLeast(1, 100);
        return got.endsWith("LM10000;") ? got.chopped(8) : QByteArray("no sentinel: ") + got;
    }

    PtyPair pty;
    tarvCommand bus{false, false};
    tarvCommand host{false, false};
    std::unique_ptr<Control> channel;
    PeerPort peer;
};

} // namespace

class tst_cat_wire : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void framing_data();
    void framing();
    void answers_data();
    void answers();
    void unansweredFlood();
    void frequencySetsCoalesce();
    void nothingTunesWhileTransmitting();
    void filterSetsFollowAPendingMode();
    void levelsAreLimited();
    void logShowsTextNotMarkup();
    void slowOpenIsKept();
    void toggledWhileOpening_data();
    void toggledWhileOpening();
    void lateOpenIsClosed();
    void missingPortOpensNothing();
    void portGoesAway_data();
    void portGoesAway();
    void failingPortIsToldOnce();
    void replugsReopenAtOnce();
    void noiseFloodIsNoLoss();

private:
    std::unique_ptr<Rig> m_rig;
};

void tst_cat_wire::initTestCase()
{
    Control::setWarningSink(&recordWarning);
    recordPortLog();
}

void tst_cat_wire::init()
{
    g_warnings.clear();
    m_rig = std::make_unique<Rig>();
    QVERIFY(m_rig->pty.isReady());
}

void tst_cat_wire::cleanup()
{
    m_rig.reset();
    Control::setPortOpener(nullptr);
}

void tst_cat_wire::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("IF cut after its first letter") << QList<QByteArray>{"I", "F;"} << kIdle;
    QTest::newRow("letter after the last ; carried over")
        << QList<QByteArray>{"FA;I", "F;"} << QByteArray("FA00001900000;") + kIdle;
    QTest::newRow("one letter and ; is a command of its own") << QList<QByteArray>{"A;", "ID;"}
                                                             << QByteArray("?;ID020;");
    QTest::newRow("lower case has no letters") << QList<QByteArray>{"fa;"} << QByteArray("?;");
    QTest::newRow("a blank inside refuses the command") << QList<QByteArray>{"F A 0;"} << QByteArray("?;");
    QTest::newRow("CR LF after the last ; are dropped") << QList<QByteArray>{"FA;\r\n"}
                                                       << QByteArray("FA00001900000;");
    QTest::newRow("two commands in one read") << QList<QByteArray>{"FA;IF;"} << QByteArray("FA00001900000;") + kIdle;
    QTest::newRow("empty commands") << QList<QByteArray>{";;;"} << QByteArray();
    QTest::newRow("waits for ;") << QList<QByteArray>{"F", "A", ";"} << QByteArray("FA00001900000;");
}

void tst_cat_wire::framing()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, expected);
    QVERIFY(m_rig->open());
    QCOMPARE(m_rig->exchange(chunks), expected);
}

void tst_cat_wire::answers_data()
{
    QTest::addColumn<double>("vfoA");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rit");
    QTest::addColumn<bool>("txOff");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("IF at start") << 0.0 << -1 << 0 << false << QByteArray("IF;") << kIdle;
    QTest::newRow("FA at start") << 0.0 << -1 << 0 << false << QByteArray("FA;") << QByteArray("FA00001900000;");
    QTest::newRow("MD in CW") << 0.0 << -1 << 0 << false << QByteArray("MD;") << QByteArray("MD3;");
    QTest::newRow("CW at 14 MHz: IF 7, MD 3")
        << 14000000.0 << 5 << 0 << false << QByteArray("IF;MD;")
        << QByteArray("IF0001400000000000+000000000070000000;MD3;");
    QTest::newRow("RIT limited in IF") << 0.0 << -1 << -12345 << false << QByteArray("IF;")
                                       << QByteArray("IF0000190000000000-999900000030000000;");
    QTest::newRow("drive limited") << 0.0 << -1 << 0 << false << QByteArray("PC050;PC;") << QByteArray("PC020;");
    QTest::newRow("drive 20") << 0.0 << -1 << 0 << false << QByteArray("PC020;PC;") << QByteArray("PC020;");
    QTest::newRow("tone limited") << 0.0 << -1 << 0 << false << QByteArray("CN50;CN;") << QByteArray("CN42;");
    QTest::newRow("TX and RX with transmit off") << 0.0 << -1 << 0 << true << QByteArray("TX;RX;RX;")
                                                 << QByteArray("RX0;");
    QTest::newRow("TX set answers TX0") << 0.0 << -1 << 0 << false << QByteArray("TX1;") << QByteArray("TX0;");
    QTest::newRow("ID") << 0.0 << -1 << 0 << false << QByteArray("ID;") << QByteArray("ID020;");
    QTest::newRow("AI with or without digit") << 0.0 << -1 << 0 << false << QByteArray("AI;AI1;")
                                              << QByteArray("AI2;AI2;");
    QTest::newRow("AG full") << 0.0 << -1 << 0 << false << QByteArray("AG0255;AG0;AG;") << QByteArray("AG0255;?;");
    QTest::newRow("unknown read and set") << 0.0 << -1 << 0 << false << QByteArray("ZZ;ZZ1;ABC;12;")
                                          << QByteArray("?;?;?;");
    QTest::newRow("XIT") << 0.0 << -1 << 0 << false << QByteArray("XT1;XT;") << QByteArray("XT1;");
    QTest::newRow("USB high cut") << 0.0 << 4 << 0 << false << QByteArray("SH05;SH;") << QByteArray("SH05;");
    QTest::newRow("LSB low cut") << 0.0 << 3 << 0 << false << QByteArray("SL03;SL;") << QByteArray("SL03;");
    QTest::newRow("CW width") << 0.0 << 5 << 0 << false << QByteArray("FW0500;FW;") << QByteArray("FW0500;");
    QTest::newRow("CW width at start") << 0.0 << -1 << 0 << false << QByteArray("FW;") << QByteArray("FW0100;");
    QTest::newRow("wrong length is silent") << 0.0 << -1 << 0 << false << QByteArray("FA0001407400;KS1;")
                                            << QByteArray();
    QTest::newRow("key speed and power") << 0.0 << -1 << 0 << false << QByteArray("KS025;KS;PS;")
                                         << QByteArray("KS025;PS0;");
}

void tst_cat_wire::answers()
{
    QFETCH(double, vfoA);
    QFETCH(int, mode);
    QFETCH(int, rit);
    QFETCH(bool, txOff);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, expected);
    Rig& rig = *m_rig;
    if (vfoA > 0)
        rig.host.rxVfo(0, 0, vfoA);
    if (mode >= 0)
        rig.host.rxMode(0, 1, uint(mode));
    if (rit != 0)
        rig.host.rxRit(0, 0, rit);
    rig.channel->setTxEnable(!txOff);
    QSignalSpy mute(&rig.host, &tarvCommand::sRxMute);
    QVERIFY(rig.open());
    QCOMPARE(rig.exchange({sent}), expected);
    if (txOff) {
        // Without a transmitter the receiver is muted instead; the batch
        // ends in receive, its last word, and only that is handed on.
        QTRY_COMPARE_WITH_TIMEOUT(mute.count(), 1, 10000);
        QCOMPARE(mute.at(0), QVariantList({0u, 0, false}));
        QTest::qWait(3 * Control::TransmitIntervalMs);
        QCOMPARE(mute.count(), 1);
    }
}

void tst_cat_wire::unansweredFlood()
{
    Rig& rig = *m_rig;
    QVERIFY(rig.open());
    const QByteArray flood(1 << 20, 'x');
    for (int i = 0; i < flood.size(); i += 65536)
        rig.peer.send(flood.mid(i, 65536));
    QTRY_VERIFY_WITH_TIMEOUT(rig.channel->pendingBytes() == CatFramer::kMaxPending, 30000);
    // The piece that lost its start is refused whole at its ";"; what
    // follows is a command again.
    QCOMPARE(rig.exchange({";"}), QByteArray("?;"));
    QCOMPARE(rig.channel->pendingBytes(), 0);
}

void tst_cat_wire::frequencySetsCoalesce()
{
    Rig& rig = *m_rig;
    QSignalSpy vfo(&rig.host, &tarvCommand::sRxVfo);
    QVERIFY(rig.open());
    rig.peer.send("FA00014074000;FA00014075000;FA00014076000;");
    QTRY_VERIFY_WITH_TIMEOUT(vfo.count() >= 1, 10000);
    // A later FB push comes after anything left of the FA sets.
    rig.peer.send("FB00007000000;");
    QTRY_COMPARE_WITH_TIMEOUT(vfo.count(), 2, 10000);
    QCOMPARE(vfo.at(0), QVariantList({0u, 0u, 14076000.0}));
    QCOMPARE(vfo.at(1), QVariantList({0u, 1u, 7000000.0}));
    QCOMPARE(rig.exchange({"FA;"}), QByteArray("FA00014076000;"));
}

void tst_cat_wire::nothingTunesWhileTransmitting()
{
    Rig& rig = *m_rig;
    rig.host.mox(0, true);
    QSignalSpy vfo(&rig.host, &tarvCommand::sRxVfo);
    QSignalSpy mode(&rig.host, &tarvCommand::sRxMode);
    QVERIFY(rig.open());
    rig.peer.send("FA00014074000;FB00014074000;MD2;");
    QTRY_COMPARE_WITH_TIMEOUT(mode.count(), 1, 10000);
    QCOMPARE(vfo.count(), 0);
    QCOMPARE(rig.exchange({"FA;IF;"}), QByteArray("FA00001900000;IF0000190000000000+000000000120000000;"));
}

void tst_cat_wire::filterSetsFollowAPendingMode()
{
    Rig& rig = *m_rig;
    QSignalSpy mode(&rig.host, &tarvCommand::sRxMode);
    QSignalSpy filter(&rig.host, &tarvCommand::sRxFilter);
    QVERIFY(rig.open());
    rig.peer.send("MD2;FW0000;");
    QTRY_COMPARE_WITH_TIMEOUT(mode.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(filter.count(), 1, 10000);
    QCOMPARE(mode.at(0), QVariantList({0u, 0u, 4u}));
    QCOMPARE(filter.at(0), QVariantList({0u, 0u, 0.0, 2000.0}));
}

void tst_cat_wire::levelsAreLimited()
{
    Rig& rig = *m_rig;
    QSignalSpy volume(&rig.host, &tarvCommand::sRxVolume);
    QSignalSpy squelch(&rig.host, &tarvCommand::sRxSqlLevel);
    QSignalSpy gain(&rig.host, &tarvCommand::sRxAgcGain);
    QSignalSpy mic(&rig.host, &tarvCommand::sTxMicGain);
    QVERIFY(rig.open());
    QCOMPARE(rig.exchange({"AG0999;SQ0999;RG999;MG999;RG;MG;"}), QByteArray("RG100;MG100;"));
    QTRY_COMPARE_WITH_TIMEOUT(mic.count(), 1, 10000);
    QCOMPARE(volume.value(0), QVariantList({0u, 0, 0}));
    QCOMPARE(squelch.value(0), QVariantList({0u, 0u, 0}));
    QCOMPARE(gain.value(0), QVariantList({0u, 0u, 120}));
    QCOMPARE(mic.value(0), QVariantList({0u, 70}));
}

void tst_cat_wire::logShowsTextNotMarkup()
{
    Rig& rig = *m_rig;
    rig.ui().chbLog->setChecked(true);
    QVERIFY(rig.open());
    QCOMPARE(rig.exchange({"<b>x;"}), QByteArray("?;"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ui().tbLog->toPlainText().contains(QStringLiteral("<b>x;")), 10000);
    QVERIFY(rig.ui().tbLog->toPlainText().contains(QStringLiteral("?;")));
}

// An opening that takes 600 ms (a program starting on a busy machine) is an
// opening, not a failure: the port was counted as failed after 200 ms and the
// user told it could not be opened.
void tst_cat_wire::slowOpenIsKept()
{
    Rig& rig = *m_rig;
    g_openDelayMs.store(600);
    Control::setPortOpener(&slowOpen);
    rig.ui().cbPortName->setCurrentIndex(Control::getIndex(rig.ui().cbPortName, rig.pty.a()));
    rig.ui().chbEnable->setChecked(true);
    Control::setPortOpener(nullptr);
    QVERIFY(rig.ui().chbEnable->isChecked());
    QVERIFY(rig.channel->catOpen());
    QCOMPARE(g_warnings, QStringList());
    QVERIFY(rig.peer.open(rig.pty.b()));
    rig.peer.send("ID;");
    QCOMPARE(rig.peer.readAtLeast(6), QByteArray("ID020;"));
}

// The opening's wait runs the events: Enable toggled meanwhile (a click, a
// stored setting) gives the opening up when it is switched off, with nothing
// told, and is the same opening when it is switched on again.
void tst_cat_wire::toggledWhileOpening_data()
{
    QTest::addColumn<bool>("againOn");
    QTest::newRow("switched off") << false;
    QTest::newRow("switched off and on") << true;
}

void tst_cat_wire::toggledWhileOpening()
{
    QFETCH(bool, againOn);
    Rig& rig = *m_rig;
    g_openDelayMs.store(600);
    Control::setPortOpener(&slowOpen);
    rig.ui().cbPortName->setCurrentIndex(Control::getIndex(rig.ui().cbPortName, rig.pty.a()));
    QTimer::singleShot(100, rig.ui().chbEnable, [&rig, againOn] {
        rig.ui().chbEnable->setChecked(false);
        if (againOn)
            rig.ui().chbEnable->setChecked(true);
    });
    rig.ui().chbEnable->setChecked(true);
    Control::setPortOpener(nullptr);
    QCOMPARE(g_warnings, QStringList());
    QCOMPARE(rig.ui().chbEnable->isChecked(), againOn);
    QVERIFY(rig.peer.open(rig.pty.b()));
    if (againOn) {
        QVERIFY(rig.channel->catOpen());
        rig.peer.send("ID;");
        QCOMPARE(rig.peer.readAtLeast(6), QByteArray("ID020;"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!rig.channel->isRunning(), 10000);
    QVERIFY(!rig.channel->catOpen());
    rig.peer.send("ID;");
    QCOMPARE(rig.peer.readAtLeast(1, 500), QByteArray());
}

void tst_cat_wire::lateOpenIsClosed()
{
    Rig& rig = *m_rig;
    // Past the channel's bound for an opening.
    g_openDelayMs.store(Control::openBoundMs + 600);
    Control::setPortOpener(&slowOpen);
    rig.ui().cbPortName->setCurrentIndex(Control::getIndex(rig.ui().cbPortName, rig.pty.a()));
    rig.ui().chbEnable->setChecked(true);
    QVERIFY(!rig.ui().chbEnable->isChecked());
    QCOMPARE(g_warnings, QStringList{QStringLiteral("Tarvos2 CAT|Failed to open serial port ") + rig.pty.a() + "!\n"});
    // The opening finishes late and is undone: nobody answers on B.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.channel->isRunning(), 10000);
    QVERIFY(!rig.channel->catOpen());
    QVERIFY(rig.peer.open(rig.pty.b()));
    rig.peer.send("ID;");
    QCOMPARE(rig.peer.readAtLeast(1, 500), QByteArray());
    // The next check opens the port and reads what waited there.
    Control::setPortOpener(nullptr);
    for (int i = 0; i < 20 && !rig.channel->catOpen(); ++i)
        rig.ui().chbEnable->setChecked(true);
    QVERIFY(rig.channel->catOpen());
    QCOMPARE(rig.peer.readAtLeast(6), QByteArray("ID020;"));
}

void tst_cat_wire::missingPortOpensNothing()
{
    Rig& rig = *m_rig;
    QTemporaryDir dir;
    QSettings settings(dir.filePath("options.ini"), QSettings::IniFormat);
    const QByteArray gone = "/dev/cat-port-unplugged";
    settings.beginGroup("Options0");
    settings.setValue("CAT_Name", gone);
    settings.setValue("Enable", true);
    settings.endGroup();
    rig.channel->readSettings(&settings);
    QVERIFY(!rig.ui().chbEnable->isChecked());
    QVERIFY(!rig.channel->catOpen());
    QCOMPARE(g_warnings, QStringList{QStringLiteral("Tarvos2 CAT|Failed to open serial port ") + gone + "!\n"});
    QVERIFY(rig.peer.open(rig.pty.b()));
    rig.peer.send("ID;");
    QCOMPARE(rig.peer.readAtLeast(1, 500), QByteArray());
    // Written back as it was read.
    settings.clear();
    rig.channel->writeSettings(&settings);
    QCOMPARE(settings.value("Options0/CAT_Name").toByteArray(), gone);
    QCOMPARE(settings.value("Options0/Enable").toBool(), true);
}

void tst_cat_wire::portGoesAway_data()
{
    QTest::addColumn<bool>("transmitting");
    QTest::newRow("receiving") << false;
    QTest::newRow("transmit asked by the port") << true;
}

void tst_cat_wire::portGoesAway()
{
    QFETCH(bool, transmitting);
    Rig& rig = *m_rig;
    RecordingKeys keys;
    rig.bus.setCwKeyControl(&keys);
    clearPortLog();
    QVERIFY(rig.open());
    QCOMPARE(rig.exchange({"ID;"}), QByteArray("ID020;"));
    const auto keyed = [&keys](bool state) {
        for (const auto& call : keys.calls()) {
            if (call.kind == QLatin1String("trx") && call.source == 2 && call.state == state)
                return true;
        }
        return false;
    };
    if (transmitting) {
        rig.peer.send("TX;");
        QTRY_VERIFY_WITH_TIMEOUT(keyed(true), 10000);
    }

    // The pair ends: both pseudo-terminals hang up and their names go.
    rig.peer.port().close();
    QElapsedTimer sinceLoss;
    sinceLoss.start();
    rig.pty.stop();
    QTRY_VERIFY_WITH_TIMEOUT(portLogged("went away") > 0, 10000);
    const QString told = QStringLiteral("Tarvos2 CAT|Serial port ") + rig.pty.a() + QStringLiteral(" went away");
    QTRY_VERIFY_WITH_TIMEOUT(!g_warnings.filter(told).isEmpty(), 10000);
    if (transmitting) {
        QTRY_VERIFY_WITH_TIMEOUT(keyed(false), 10000);
        qInfo("transmit released %lld ms after the pair ended", qlonglong(sinceLoss.elapsed()));
    }

    // Closed, the port costs the CAT thread nothing while its name is gone.
    const qint64 before = threadTicks("Control");
    QVERIFY(before >= 0);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(2000);
    const double seconds = clock.elapsed() / 1000.0;
    const double share = (threadTicks("Control") - before) / double(::sysconf(_SC_CLK_TCK)) / seconds;
    qInfo("the CAT thread used %.1f %% of a core over %.1f s without its port", share * 100.0, seconds);
    QVERIFY2(share < 0.05, qPrintable(QStringLiteral("%1 % of a core").arg(share * 100.0)));
    QCOMPARE(g_warnings.filter(told).size(), 1);

    // The names come back: the port is opened again and answers.
    QVERIFY(rig.pty.start());
    PeerPort again;
    QVERIFY(again.open(rig.pty.b()));
    QByteArray answer;
    QElapsedTimer back;
    back.start();
    while (!answer.contains("ID020;") && back.elapsed() < 30000) {
        again.send("ID;");
        answer += again.readAtLeast(6, 1000);
    }
    QVERIFY2(answer.contains("ID020;"), answer.constData());
    QVERIFY(portLogged("is back") > 0);
    QVERIFY(rig.channel->catOpen());
    QVERIFY(rig.ui().chbEnable->isChecked());
}

void tst_cat_wire::failingPortIsToldOnce()
{
    Rig& rig = *m_rig;
    g_failingOpens.store(0);
    Control::setPortOpener(&failingOpen);
    QVERIFY(rig.open() || rig.channel->catOpen());
    // The first loss and the first one right after a reopening are told;
    // then it is looked for at the slow pace, untold.
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(g_failingOpens.load() >= 3, 30000);
    const qint64 third = clock.elapsed();
    QTest::qWait(2 * Control::SlowReopenIntervalMs);
    const double seconds = clock.elapsed() / 1000.0;
    const int opens = g_failingOpens.load();
    qInfo("%d openings in %.1f s (the third after %lld ms)", opens, seconds, qlonglong(third));
    QVERIFY2(opens <= 3 + 2 * seconds * 1000 / Control::SlowReopenIntervalMs,
             qPrintable(QStringLiteral("%1 openings in %2 s").arg(opens).arg(seconds)));
    QCOMPARE(g_warnings.filter(QStringLiteral(" went away")).size(), 2);
    QVERIFY(rig.channel->catOpen());
}

void tst_cat_wire::replugsReopenAtOnce()
{
    // A user who replugs the adapter twice, 3 s apart: each time the port is
    // open again at the quick pace once its names are back. Only a port that
    // fails right after every opening is looked for at the slow pace.
    Rig& rig = *m_rig;
    clearPortLog();
    QVERIFY(rig.open());
    QCOMPARE(rig.exchange({"ID;"}), QByteArray("ID020;"));
    PeerPort* peer = &rig.peer;
    std::unique_ptr<PeerPort> replugged[2];
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    for (int round = 0; round < 2; ++round) {
        while (round > 0 && sinceOpen.elapsed() < 3000)
            QTest::qWait(50);
        peer->port().close();
        rig.pty.stop();
        QTRY_VERIFY_WITH_TIMEOUT(portLogged("went away") > round, 10000);
        QVERIFY(rig.pty.start());
        QElapsedTimer back;
        back.start();
        replugged[round] = std::make_unique<PeerPort>();
        peer = replugged[round].get();
        QVERIFY(peer->open(rig.pty.b()));
        QByteArray answer;
        while (!answer.contains("ID020;") && back.elapsed() < 30000) {
            peer->send("ID;");
            answer += peer->readAtLeast(6, 100);
        }
        const qint64 ms = back.elapsed();
        sinceOpen.restart();
        qInfo("replug %d: the port answered %lld ms after its names were back", round + 1, qlonglong(ms));
        QVERIFY2(answer.contains("ID020;"), answer.constData());
        QVERIFY2(ms < Control::SlowReopenIntervalMs / 2,
                 qPrintable(QStringLiteral("replug %1: %2 ms").arg(round + 1).arg(ms)));
    }
    QCOMPARE(g_warnings.filter(QStringLiteral(" went away")).size(), 2);
}

void tst_cat_wire::noiseFloodIsNoLoss()
{
    Rig& rig = *m_rig;
    clearPortLog();
    QVERIFY(rig.open());
    // Line noise: its flow-control bytes stop and start the port's output,
    // and its writes would block now and then. That is no loss: the port
    // stays open and answers once the noise ends.
    QRandomGenerator random(20261229);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < noise.size(); i += 1024) {
        rig.peer.send(noise.mid(i, 1024));
        rig.peer.take();
    }
    // XON, should the noise have ended in XOFF, and the end of its command.
    rig.peer.send("\x11;");
    QVERIFY2(rig.exchange({"ID;"}).endsWith("ID020;"), "no answer after the noise");
    qInfo("noise and answer in %lld ms", qlonglong(clock.elapsed()));
    QVERIFY(portLogged("went away") == 0);
}

QTEST_MAIN(tst_cat_wire)
#include "tst_cat_wire.moc"
