// The commands of the transmitter, the levels, the CW keyer, the spots and
// the focus as real clients see them: a TCI server on loopback on the
// program's shared state, and the scripted WebSocket peer with several
// clients.

#include "CwStateMachine.h"
#include "Spot.h"
#include "SpotServer.h"
#include "TciManager.h"
#include "TciPeer.h"
#include "TciServer.h"
#include "TciSettings.h"
#include "TciTrxState.h"

#include <QApplication>
#include <QTest>

#include <memory>

using namespace Kestrova;

class TstTciCommandsWire : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void transmit();
    void drive();
    void volume();
    void cw();
    void speedOnThePage();
    void spots();
    void spotsAClientMaySend_data();
    void spotsAClientMaySend();
    void frequenciesNearTheLimits_data();
    void frequenciesNearTheLimits();
    void focusAndPanels();

private:
    // Opens name and waits until its status dump has arrived.
    bool connect(const QString& name);
    // A query from name and its answer: what the server sent name before
    // has arrived.
    bool sync(const QString& name);
    // Lines of name received at or after from that start with prefix.
    QStringList linesOf(const QString& name, const QString& prefix, int from = 0) const;

    TciTrxState& state() { return TciManager::instance().trxState(); }

    std::unique_ptr<TciServer> m_server;
    std::unique_ptr<TciPeer> m_peer;
    quint16 m_port = 0;
};

void TstTciCommandsWire::init()
{
    TciTrxState& s = state();
    s.setTrxCount(2);
    s.setReceiveOnly(false);
    for (uint trx = 0; trx < 2; ++trx) {
        s.setTrx(trx, false);
        s.setTune(trx, false);
    }
    s.setDrive(25);
    s.setVolume(-20);
    s.setMute(false);
    s.setCwMakrosSpeed(30);
    SpotServer::instance()->clear();

    m_server = std::make_unique<TciServer>(s, nullptr);
    QVERIFY(m_server->open(0));
    m_port = m_server->serverPort();
    m_peer = std::make_unique<TciPeer>();
    QVERIFY(m_peer->start());
}

void TstTciCommandsWire::cleanup()
{
    // The peer closes its clients and leaves while this thread serves the
    // closing handshakes (told to quit only in its destructor, with no event
    // loop running, it would wait out its close time-outs first).
    if (m_peer) {
        m_peer->command(QStringLiteral("quit"));
        QVERIFY(m_peer->waitEvent(QStringLiteral("bye"), 60000));
    }
    m_peer.reset();
    m_server.reset();
}

bool TstTciCommandsWire::connect(const QString& name)
{
    if (!m_peer->open(name, m_port))
        return false;
    return sync(name);
}

bool TstTciCommandsWire::sync(const QString& name)
{
    const int before = m_peer->received(name).size();
    m_peer->send(name, QStringLiteral("rx_smeter:0,0"));
    return m_peer->waitFor(name, QStringLiteral("rx_smeter:0,0,-130;"), 60000, before) >= before;
}

QStringList TstTciCommandsWire::linesOf(const QString& name, const QString& prefix, int from) const
{
    QStringList out;
    const QStringList all = m_peer->received(name);
    for (int i = from; i < all.size(); ++i) {
        if (all.at(i).startsWith(prefix))
            out << all.at(i);
    }
    return out;
}

void TstTciCommandsWire::transmit()
{
    // A radio that runs: a request can key it.
    state().start();
    QVERIFY(connect("a"));
    QVERIFY(connect("b"));

    m_peer->send("a", "trx:0,true");
    QVERIFY(m_peer->waitFor("a", "trx:0,true;") >= 0);
    QVERIFY(m_peer->waitFor("b", "trx:0,true;") >= 0);
    QVERIFY(state().trx(0));

    // Connecting while 0 transmits leaves it on.
    QVERIFY(connect("c"));
    QVERIFY(linesOf("c", "trx:").contains("trx:0,true;"));
    QTest::qWait(300);
    QVERIFY(sync("c"));
    QVERIFY(state().trx(0));
    QCOMPARE(linesOf("c", "trx:0"), QStringList{"trx:0,true;"});

    // The keying client goes: its transmission ends, and the others hear it.
    const int atB = m_peer->received("b").size();
    m_peer->command("close a");
    QCOMPARE(m_peer->waitClosed("a"), 1000);
    QVERIFY(m_peer->waitFor("b", "trx:0,false;", 20000, atB) >= atB);
    QVERIFY(m_peer->waitFor("c", "trx:0,false;") >= 0);
    QVERIFY(!state().trx(0));
}

void TstTciCommandsWire::drive()
{
    QVERIFY(connect("a"));
    QVERIFY(connect("b"));
    QCOMPARE(linesOf("a", "drive:"), QStringList{"drive:25;"});
    QCOMPARE(linesOf("a", "tune_drive:").size(), 1);
    QVERIFY(linesOf("a", "tx_power").isEmpty());
    QVERIFY(linesOf("a", "tx_swr").isEmpty());

    const int atA = m_peer->received("a").size();
    const int atB = m_peer->received("b").size();
    m_peer->send("a", "drive:150");
    QVERIFY(m_peer->waitFor("a", "drive:100;", 20000, atA) >= atA);
    QVERIFY(m_peer->waitFor("b", "drive:100;", 20000, atB) >= atB);
    QCOMPARE(state().drive(), 100);

    // Two in one message, so in one period: the last only.
    m_peer->send("a", "drive:30;drive:40");
    QVERIFY(m_peer->waitFor("b", "drive:40;", 20000, atB) >= atB);
    QVERIFY(sync("b"));
    QCOMPARE(linesOf("b", "drive:", atB), (QStringList{"drive:100;", "drive:40;"}));

    // Meter values reach every client, one digit after the point.
    state().setTxPower(5.26f);
    state().setTxSwr(1.04f);
    for (const char* name : {"a", "b"}) {
        QVERIFY(m_peer->waitFor(name, "tx_power:5.3;") >= 0);
        QVERIFY(m_peer->waitFor(name, "tx_swr:1.0;") >= 0);
    }
}

void TstTciCommandsWire::volume()
{
    QVERIFY(connect("a"));
    QVERIFY(connect("b"));
    const int atB = m_peer->received("b").size();
    m_peer->send("a", "volume:abc;mute:yes");
    m_peer->send("a", "volume:-100");
    QVERIFY(m_peer->waitFor("b", "volume:-60;", 20000, atB) >= atB);
    m_peer->send("a", "MUTE:TRUE");
    QVERIFY(m_peer->waitFor("b", "mute:true;", 20000, atB) >= atB);
    QVERIFY(sync("b"));
    QCOMPARE(linesOf("b", "volume:", atB), QStringList{"volume:-60;"});
    QCOMPARE(linesOf("b", "mute:", atB), QStringList{"mute:true;"});
    QVERIFY(state().mute());
    QCOMPARE(state().volume(), -60);
}

void TstTciCommandsWire::cw()
{
    TciTrxState& s = state();
    s.setRxEnable(0, true);
    s.setTxEnable(0, true);
    s.setModulation(0, "cw");
    s.start();
    QVERIFY(connect("a"));
    QVERIFY(connect("b"));

    m_peer->send("a", "cw_msg:0,_,K1ABC,tu");
    QVERIFY(sync("a"));
    // The keyer runs on the times this test gives it.
    CwStateMachine* keyer = s.cwStateMachine().get();
    QVERIFY(keyer->isBusy());
    for (qint64 t = 1; keyer->isBusy() && t < 120000; ++t)
        keyer->process();
    QVERIFY(!keyer->isBusy());
    QVERIFY(m_peer->waitFor("a", "callsign_send:k1abc;") >= 0);
    QVERIFY(m_peer->waitFor("b", "callsign_send:k1abc;") >= 0);
    s.setTrx(0, false);
    s.stop();
}

void TstTciCommandsWire::speedOnThePage()
{
    TciSettings* page = TciManager::instance().settings();
    QVERIFY(connect("a"));
    QVERIFY(connect("b"));
    const int atB = m_peer->received("b").size();

    m_peer->send("a", "cw_macros_speed:100");
    QVERIFY(m_peer->waitFor("b", "cw_macros_speed:60;", 20000, atB) >= atB);
    QTRY_COMPARE_WITH_TIMEOUT(page->macrosSpeed(), 60u, 20000);

    m_peer->send("a", "cw_macros_speed_down:10");
    QVERIFY(m_peer->waitFor("b", "cw_macros_speed:50;", 20000, atB) >= atB);
    QTRY_COMPARE_WITH_TIMEOUT(page->macrosSpeed(), 50u, 20000);

    m_peer->send("a", "cw_macros_delay:5");
    QVERIFY(m_peer->waitFor("b", "cw_macros_delay:10;", 20000, atB) >= atB);
    QTRY_COMPARE_WITH_TIMEOUT(page->macrosDelayBefore(), 10u, 20000);

    // A change on the page reaches every client.
    page->setMacrosDelayBefore(300);
    QVERIFY(m_peer->waitFor("a", "cw_macros_delay:300;") >= 0);
    QVERIFY(m_peer->waitFor("b", "cw_macros_delay:300;", 20000, atB) >= atB);
}

void TstTciCommandsWire::spots()
{
    QVERIFY(connect("a"));
    QVERIFY(connect("b"));
    m_peer->send("a", "spot:k1abc,cw,1800000,4294901760,cq;spot:k2xyz,cw,1800000,255");
    QVERIFY(sync("a"));
    // A connection's spots reach the store at its next hand-on.
    QTRY_COMPARE_WITH_TIMEOUT(SpotServer::instance()->count(), 1, 5000);
    const QList<Spot> stored = SpotServer::instance()->spots();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().callsign(), QStringLiteral("  K1ABC  "));
    QCOMPARE(stored.first().colour(), QColor(255, 0, 0));

    emit state().clickedOnSpot(stored.first().callsign(), stored.first().frequency());
    QVERIFY(m_peer->waitFor("a", "clicked_on_spot:  K1ABC  ,1800000;") >= 0);
    QVERIFY(m_peer->waitFor("b", "clicked_on_spot:  K1ABC  ,1800000;") >= 0);

    m_peer->send("b", "spot_delete:k1abc");
    QVERIFY(sync("b"));
    QCOMPARE(SpotServer::instance()->count(), 0);
}

// Spots a client may send: a callsign longer than any real one, or holding
// a control character or a byte that was no text, gives no spot, nor does a
// frequency that is no whole number of Hz; a sentinel spot after each shows
// that what came before it was read.
void TstTciCommandsWire::spotsAClientMaySend_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("hz");
    QTest::addColumn<bool>("stored");
    QTest::newRow("callsign of 12") << "dl1abc/qrpx1" << "7010000" << true;
    QTest::newRow("callsign of 100") << QString(100, QLatin1Char('k')) << "7010000" << false;
    QTest::newRow("callsign of 10000") << QString(10000, QLatin1Char('k')) << "7010000" << false;
    QTest::newRow("callsign with a control byte") << QStringLiteral("k1\x01abc") << "7010000" << false;
    QTest::newRow("callsign with a byte that was no text")
        << QStringLiteral("k1") + QChar(QChar::ReplacementCharacter) + "abc" << "7010000" << false;
    QTest::newRow("frequency 0") << "k1abc" << "0" << true;
    QTest::newRow("frequency -1") << "k1abc" << "-1" << false;
    QTest::newRow("frequency nan") << "k1abc" << "nan" << false;
    QTest::newRow("frequency 1e300") << "k1abc" << "1e300" << false;
}

void TstTciCommandsWire::spotsAClientMaySend()
{
    QFETCH(QString, callsign);
    QFETCH(QString, hz);
    QFETCH(bool, stored);
    QVERIFY(connect("a"));
    m_peer->send("a", QStringLiteral("spot:%1,cw,%2,255,cq;spot:sentinel,cw,7000000,255,cq").arg(callsign, hz));
    QVERIFY(sync("a"));
    const auto calls = [] {
        QStringList out;
        for (const Spot& s : SpotServer::instance()->spots())
            out << s.callsign().trimmed();
        return out;
    };
    QTRY_VERIFY_WITH_TIMEOUT(calls().contains(QStringLiteral("SENTINEL")), 20000);
    QCOMPARE(calls(), stored ? QStringList({callsign.toUpper(), QStringLiteral("SENTINEL")})
                             : QStringList{QStringLiteral("SENTINEL")});
    for (const Spot& s : SpotServer::instance()->spots())
        QVERIFY2(s.callsign().trimmed().size() <= Spot::MaxCallsignChars, qPrintable(s.callsign().left(40)));
}

// vfo, dds and if at the ends of the 64-bit range, the radio tuning
// 0..160 MHz at a sample rate of 48 kHz: the state and every notification
// stay within what the radio tunes (an IF within the IF limits, +-24 kHz),
// the value limited to the nearest end; a negative DDS is refused, and only
// the asker is told the DDS held.
void TstTciCommandsWire::frequenciesNearTheLimits_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("value");
    QTest::addColumn<qlonglong>("expected");
    const QString most = QStringLiteral("9223372036854775807");
    const QString least = QStringLiteral("-9223372036854775808");
    const QString nearMost = QStringLiteral("9223372036854775296");
    QTest::newRow("vfo 2^63-1") << "vfo" << most << qlonglong(160000000);
    QTest::newRow("vfo -2^63") << "vfo" << least << qlonglong(0);
    QTest::newRow("vfo 2^63-512") << "vfo" << nearMost << qlonglong(160000000);
    QTest::newRow("dds 2^63-1") << "dds" << most << qlonglong(160000000);
    QTest::newRow("dds -2^63") << "dds" << least << qlonglong(7000000);
    QTest::newRow("dds 2^63-512") << "dds" << nearMost << qlonglong(160000000);
    QTest::newRow("if 2^63-1") << "if" << most << qlonglong(24000);
    QTest::newRow("if -2^63") << "if" << least << qlonglong(-24000);
    QTest::newRow("if 2^63-512") << "if" << nearMost << qlonglong(24000);
}

void TstTciCommandsWire::frequenciesNearTheLimits()
{
    QFETCH(QString, word);
    QFETCH(QString, value);
    QFETCH(qlonglong, expected);
    TciTrxState& s = state();
    s.setVfoLimits(0, 160000000);
    s.setSampleRate(48000.0);
    s.setDdsFreq(0, 7000000.0);
    s.setIfFreq(0, 0, 1000.0);
    s.setVfo(0, 0, 7001000);
    QVERIFY(connect("a"));
    QVERIFY(connect("b"));
    const bool perChannel = word != QLatin1String("dds");
    const QString target = perChannel ? QStringLiteral("0,0") : QStringLiteral("0");
    m_peer->send("a", QStringLiteral("%1:%2,%3").arg(word, target, value));
    const QString answer = QStringLiteral("%1:%2,%3;").arg(word, target).arg(expected);
    QVERIFY(m_peer->waitFor("a", answer) >= 0);
    const bool refused = word == QLatin1String("dds") && value.startsWith(QLatin1Char('-'));
    if (!refused)
        QVERIFY(m_peer->waitFor("b", answer) >= 0);
    QVERIFY(sync("a"));
    QVERIFY(sync("b"));
    const double now = word == QLatin1String("vfo")   ? double(s.vfo(0, 0))
                       : word == QLatin1String("dds") ? s.ddsFreq(0)
                                                      : s.ifFreq(0, 0);
    QCOMPARE(qlonglong(now), expected);
    // Every frequency any client heard, the status dump's included.
    for (const QString name : {"a", "b"}) {
        for (const QString& prefix : {"vfo:", "dds:", "if:"}) {
            for (const QString& line : linesOf(name, prefix)) {
                bool ok = false;
                const qlonglong hz = line.section(QLatin1Char(','), -1).chopped(1).toLongLong(&ok);
                const qlonglong low = prefix == QLatin1String("if:") ? -160000000 : 0;
                QVERIFY2(ok && hz >= low && hz <= 160000000, qPrintable(name + QStringLiteral(": ") + line));
            }
        }
    }
    s.setVfoLimits(0, 30000000);
}

void TstTciCommandsWire::focusAndPanels()
{
    state().setAppFocus(false);
    QVERIFY(connect("a"));
    QCOMPARE(linesOf("a", "app_focus:"), QStringList{"app_focus:false;"});
    QCOMPARE(linesOf("a", "pultex_switch_rx:").size(), 1);
    QCOMPARE(linesOf("a", "pultex_switch_channel:").size(), 1);

    const int at = m_peer->received("a").size();
    m_peer->send("a", "pultex_switch_rx:25;pultex_switch_rx:-1;pultex_switch_rx:25,1;set_in_focus:1");
    QVERIFY(sync("a"));
    QCOMPARE(linesOf("a", "pultex_switch_rx:", at), (QStringList{"pultex_switch_rx:25,0;", "pultex_switch_rx:-1,0;"}));

    state().setAppFocus(true);
    QVERIFY(m_peer->waitFor("a", "app_focus:true;", 20000, at) >= at);
}

QTEST_MAIN(TstTciCommandsWire)
#include "tst_tci_commands_wire.moc"
