// The TCI commands against peers that misbehave, over the real server on a
// thread of its own (as the program runs it) with in-process WebSocket
// clients on loopback: one huge message while another client is timed, a
// flood of CW text from a client that then leaves, a setter followed at
// once by the close, a burst of sample-rate changes beside another
// client, and a flood of each setter that the window follows.
#include "CwKeyControl.h"
#include "CwStateMachine.h"
#include "HighResTimer.h"
#include "SpotServer.h"
#include "TciServer.h"
#include "TciTrxState.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QWebSocket>

#include <atomic>
#include <functional>
#include <memory>

using namespace Kestrova;

namespace {

// The server on its own thread with its own event loop.
class ServerThread : public QThread
{
public:
    explicit ServerThread(TciTrxState& state)
        : m_state(state)
    {
    }

    quint16 open()
    {
        start();
        m_ready.acquire();
        return m_port;
    }

    void finish()
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        TciServer server(m_state, nullptr);
        server.open(0);
        m_port = server.serverPort();
        m_ready.release();
        exec();
        server.close();
    }

private:
    TciTrxState& m_state;
    QSemaphore m_ready;
    std::atomic<quint16> m_port{0};
};

// One client on this thread: every text it received, in order.
struct Client
{
    QWebSocket socket;
    QStringList received;

    bool open(quint16 port)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& m) { received << m; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        // Ready when the status dump has come to its "ready;".
        return QTest::qWaitFor([this] { return received.contains(QStringLiteral("ready;")); }, 30000);
    }

    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& m : received)
            n += m.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// How long one query of the client takes to be answered, ms (timeoutMs
// when it is not).
qint64 answerTime(Client& client, int timeoutMs)
{
    const int before = client.count(QStringLiteral("dds:0,"));
    QElapsedTimer clock;
    clock.start();
    client.socket.sendTextMessage(QStringLiteral("dds:0;"));
    if (!QTest::qWaitFor([&] { return client.count(QStringLiteral("dds:0,")) > before; }, timeoutMs))
        return timeoutMs;
    return clock.elapsed();
}

// "CW keyer" warnings since the handler was installed.
std::atomic<int> keyerWarnings{0};
QtMessageHandler previousHandler = nullptr;

void countKeyerWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("CW keyer")))
        ++keyerWarnings;
    else if (previousHandler)
        previousHandler(type, context, text);
}

// The keyer's ticks and the warning count for one case, ended however the
// case ends.
struct KeyingScope
{
    TciTrxState& state;

    explicit KeyingScope(TciTrxState& s)
        : state(s)
    {
        keyerWarnings = 0;
        previousHandler = qInstallMessageHandler(countKeyerWarnings);
        HighResTimer::instance()->open(1);
    }

    ~KeyingScope()
    {
        state.setCwMakrosStop();
        HighResTimer::instance()->close();
        qInstallMessageHandler(previousHandler);
        state.stop();
    }
};

} // namespace

class TstTciCommandsPeers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneHugeMessage_data();
    void oneHugeMessage();
    void cwFloodThenLeave_data();
    void cwFloodThenLeave();
    void setterThenClose_data();
    void setterThenClose();
    void rateBurst_data();
    void rateBurst();
    void setterFlood_data();
    void setterFlood();

private:
    std::unique_ptr<TciTrxState> m_state;
    std::unique_ptr<ServerThread> m_server;
    quint16 m_port = 0;
};

void TstTciCommandsPeers::initTestCase()
{
    // Built on this thread before the server's thread reaches it.
    QVERIFY(CwKeyControl::instance());
    QVERIFY(SpotServer::instance());
}

void TstTciCommandsPeers::init()
{
    m_state = std::make_unique<TciTrxState>(true, nullptr);
    m_state->setTrxCount(2);
    // A radio that runs: what keys here could key it.
    m_state->start();
    m_server = std::make_unique<ServerThread>(*m_state);
    m_port = m_server->open();
    QVERIFY(m_port != 0);
    // The state ignores VFO requests in its first 100 ms.
    QTest::qWait(static_cast<int>(TciTrxState::HoldOffMs) + 50);
}

void TstTciCommandsPeers::cleanup()
{
    m_server->finish();
    m_server.reset();
    QCoreApplication::processEvents();
    m_state.reset();
}

// ---- one huge message -------------------------------------------------------------------

void TstTciCommandsPeers::oneHugeMessage_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("answersPerUnit");

    QTest::newRow("unknown items and queries") << "a;b;c;d;dds:0;" << 1;
    QTest::newRow("queries only") << "dds:1;" << 1;
    QTest::newRow("every transceiver and channel") << "vfo:-1,-1;" << 4;
}

void TstTciCommandsPeers::oneHugeMessage()
{
    QFETCH(QString, unit);
    QFETCH(int, answersPerUnit);

    Client sender;
    Client other;
    QVERIFY(sender.open(m_port));
    QVERIFY(other.open(m_port));
    const int units = int((TciServer::MaxMessageBytes - 64) / quint64(unit.size()));
    const QString message = unit.repeated(units);
    const int expected = units * answersPerUnit;
    const QString answer = unit.contains(QLatin1String("vfo")) ? QStringLiteral("vfo:")
                                                                : unit.mid(unit.indexOf(QLatin1String("dds:")), 4);
    const int before = sender.count(answer);
    sender.socket.sendTextMessage(message);

    // The other client is answered while the message is worked through.
    qint64 worst = 0;
    QElapsedTimer clock;
    clock.start();
    while (sender.count(answer) - before < expected && clock.elapsed() < 300000) {
        worst = std::max(worst, answerTime(other, 60000));
        QTest::qWait(50);
    }
    qInfo("%d items, %d answers: the other client waited %lld ms at most; the sender had its answers after %lld ms",
          units * int(unit.count(QLatin1Char(';'))), expected, worst, clock.elapsed());
    QCOMPARE(sender.count(answer) - before, expected);
    // A bound that only a thread held for the whole message passes.
    QVERIFY2(worst < 5000, qPrintable(QStringLiteral("the other client waited %1 ms").arg(worst)));
}

// ---- CW flood, then the client leaves ---------------------------------------------------

void TstTciCommandsPeers::cwFloodThenLeave_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("flooderLeaves");

    QTest::newRow("macros, the sender leaves") << "cw_macros:0,cq cq de test test k;" << true;
    QTest::newRow("messages, the sender leaves") << "cw_msg:0,cq de,test,k;" << true;
    QTest::newRow("macros, another client leaves") << "cw_macros:0,cq cq de test test k;" << false;
}

void TstTciCommandsPeers::cwFloodThenLeave()
{
    QFETCH(QString, item);
    QFETCH(bool, flooderLeaves);

    m_state->setTrxCount(1);
    m_state->setRxEnable(0, true);
    m_state->setTxEnable(0, true);
    m_state->setModulation(0, QStringLiteral("cw"));
    m_state->start();
    const std::shared_ptr<CwStateMachine> keyer = m_state->cwStateMachine();
    QVERIFY(keyer);
    std::atomic<int> keyDowns{0};
    // Gone (and so disconnected) after the scope has stopped the ticks.
    QObject counting;
    QObject::connect(keyer.get(), &CwStateMachine::keyer, &counting, [&keyDowns](bool down) {
        if (down)
            ++keyDowns;
    }, Qt::DirectConnection);
    KeyingScope scope(*m_state);

    Client flooder;
    Client bystander;
    QVERIFY(flooder.open(m_port));
    QVERIFY(bystander.open(m_port));
    // 200 messages of 100 texts each, sent at once: the keyer's queue
    // (QueueCapacity symbols, some 160 of these texts) overflows a hundred
    // times over, and everything is worked before the client leaves, also
    // in a sanitized build on a loaded machine.
    const QString message = item.repeated(100);
    for (int i = 0; i < 200; ++i) {
        flooder.socket.sendTextMessage(message);
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    flooder.socket.flush();
    // Every text has been offered once the server answers a query after them.
    // The status dump at the opening holds a "dds:0," already: only one more
    // is the answer. Until then the flood is still on its way (flush() does
    // not wait: much of it may be unsent by the client itself) or being
    // worked by the server, and a close frame would come behind all of it.
    const int ddsBefore = flooder.count(QStringLiteral("dds:0,"));
    QElapsedTimer offered;
    offered.start();
    flooder.socket.sendTextMessage(QStringLiteral("dds:0;"));
    QVERIFY(QTest::qWaitFor([&] { return flooder.count(QStringLiteral("dds:0,")) > ddsBefore; }, 120000));
    qInfo("the flood was worked through %lld ms after it was sent", offered.elapsed());
    QVERIFY(keyer->isBusy());
    // Some minutes of keying at the speed set (a symbol takes about a unit).
    const qint64 queuedMs = qint64(keyer->queuedSymbols()) * keyer->unit();
    qInfo("queued: %zu symbols, about %lld s of keying; %d keyer warnings", keyer->queuedSymbols(),
          queuedMs / 1000, keyerWarnings.load());
    QVERIFY2(queuedMs <= 30 * 60 * 1000, qPrintable(QStringLiteral("%1 s queued").arg(queuedMs / 1000)));
    QVERIFY2(keyerWarnings.load() <= 10, qPrintable(QStringLiteral("%1 warnings").arg(keyerWarnings.load())));

    Client& leaving = flooderLeaves ? flooder : bystander;
    leaving.socket.close();
    if (flooderLeaves) {
        QVERIFY(QTest::qWaitFor([&] { return !keyer->isBusy(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !m_state->trx(0); }, 10000));
        QTest::qWait(300);
        const int downs = keyDowns.load();
        QTest::qWait(2000);
        QCOMPARE(keyDowns.load(), downs);
    } else {
        QTest::qWait(1000);
        QVERIFY(keyer->isBusy());
        QVERIFY(m_state->trx(0));
    }
    flooder.socket.close();
    QVERIFY(QTest::qWaitFor([&] { return !keyer->isBusy(); }, 10000));
}

// ---- a setter, then the close at once ------------------------------------------------

namespace {

QVariant probe(TciTrxState& state, const QString& what)
{
    if (what == QLatin1String("vfo"))
        return QVariant(qlonglong(state.vfo(0, 0)));
    if (what == QLatin1String("modulation"))
        return state.modulation(0);
    if (what == QLatin1String("drive"))
        return state.drive();
    if (what == QLatin1String("volume"))
        return state.volume();
    if (what == QLatin1String("split"))
        return state.splitEnable(0);
    if (what == QLatin1String("rit"))
        return state.ritOffset(0);
    if (what == QLatin1String("speed"))
        return state.cwMakrosSpeed();
    if (what == QLatin1String("trx"))
        return state.trx(0);
    return QVariant();
}

} // namespace

void TstTciCommandsPeers::setterThenClose_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("keyedByOther");

    QTest::newRow("vfo") << QStringList{"vfo:0,0,7123000;"} << "vfo" << QVariant(qlonglong(7123000)) << false;
    QTest::newRow("modulation") << QStringList{"modulation:0,usb;"} << "modulation" << QVariant("usb") << false;
    QTest::newRow("drive") << QStringList{"drive:37;"} << "drive" << QVariant(37) << false;
    QTest::newRow("volume") << QStringList{"volume:-12;"} << "volume" << QVariant(-12) << false;
    QTest::newRow("split_enable") << QStringList{"split_enable:0,true;"} << "split" << QVariant(true) << false;
    QTest::newRow("rit_offset") << QStringList{"rit_offset:0,150;"} << "rit" << QVariant(150) << false;
    QTest::newRow("cw_macros_speed") << QStringList{"cw_macros_speed:42;"} << "speed" << QVariant(42u) << false;
    QTest::newRow("the last of one message") << QStringList{"drive:10;drive:20;drive:55;"} << "drive" << QVariant(55)
                                             << false;
    QTest::newRow("the last of several messages")
        << QStringList{"drive:10;", "drive:20;", "drive:66;"} << "drive" << QVariant(66) << false;
    QTest::newRow("one setter after another")
        << QStringList{"rit_offset:0,-40;", "drive:12;"} << "rit" << QVariant(-40) << false;
    QTest::newRow("trx off while another client keyed it") << QStringList{"trx:0,false;"} << "trx" << QVariant(false)
                                                           << true;
}

void TstTciCommandsPeers::setterThenClose()
{
    QFETCH(QStringList, messages);
    QFETCH(QString, what);
    QFETCH(QVariant, expected);
    QFETCH(bool, keyedByOther);

    m_state->setModulation(0, QStringLiteral("lsb"));
    Client keyer;
    if (keyedByOther) {
        QVERIFY(keyer.open(m_port));
        keyer.socket.sendTextMessage(QStringLiteral("trx:0,true;"));
        QVERIFY(QTest::qWaitFor([&] { return m_state->trx(0); }, 10000));
    }
    QVERIFY(probe(*m_state, what) != expected);

    Client client;
    QVERIFY(client.open(m_port));
    for (const QString& m : messages)
        client.socket.sendTextMessage(m);
    client.socket.close();
    const bool applied = QTest::qWaitFor([&] { return probe(*m_state, what) == expected; }, 5000);
    QVERIFY2(applied, qPrintable(QStringLiteral("%1 is %2").arg(what, probe(*m_state, what).toString())));
    if (keyedByOther) {
        // Nothing switches it on again while the other client stays.
        QTest::qWait(500);
        QVERIFY(!m_state->trx(0));
        keyer.socket.close();
    }
}

// ---- a burst of rate changes beside another client ----------------------------------

void TstTciCommandsPeers::rateBurst_data()
{
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("oneMessage");

    QTest::newRow("1000 in one message") << 1000 << true;
    QTest::newRow("1000 messages") << 1000 << false;
}

void TstTciCommandsPeers::rateBurst()
{
    QFETCH(int, changes);
    QFETCH(bool, oneMessage);

    // The radio's rate, as the program has it once the radio runs: each new
    // rate redesigns the resampler from it.
    m_state->setSampleRate(384000.0);
    Client streamer;
    Client other;
    QVERIFY(streamer.open(m_port));
    QVERIFY(other.open(m_port));
    streamer.socket.sendTextMessage(QStringLiteral("iq_start:0;"));
    QVERIFY(QTest::qWaitFor([&] { return streamer.count(QStringLiteral("iq_start:0")) > 0; }, 10000));

    static const int rates[] = {48000, 192000, 384000, 48000};
    QStringList items;
    for (int i = 0; i < changes - 1; ++i)
        items << QStringLiteral("iq_samplerate:%1;").arg(rates[i % 4]);
    items << QStringLiteral("iq_samplerate:96000;");
    const int before = streamer.count(QStringLiteral("iq_samplerate:"));
    if (oneMessage) {
        streamer.socket.sendTextMessage(items.join(QString()));
    } else {
        for (const QString& item : qAsConst(items))
            streamer.socket.sendTextMessage(item);
    }
    streamer.socket.flush();

    qint64 worst = 0;
    QElapsedTimer clock;
    clock.start();
    while (!streamer.received.contains(QStringLiteral("iq_samplerate:96000;")) && clock.elapsed() < 300000) {
        worst = std::max(worst, answerTime(other, 60000));
        QTest::qWait(20);
    }
    worst = std::max(worst, answerTime(other, 60000));
    const int applied = streamer.count(QStringLiteral("iq_samplerate:")) - before;
    qInfo("%d changes: %d applied; the other client waited %lld ms at most", changes, applied, worst);
    QVERIFY(streamer.received.contains(QStringLiteral("iq_samplerate:96000;")));
    // The last one is what holds.
    streamer.socket.sendTextMessage(QStringLiteral("iq_samplerate;"));
    QVERIFY(QTest::qWaitFor([&] { return streamer.received.last() == QStringLiteral("iq_samplerate:96000;"); },
                            10000));
    QVERIFY2(applied <= 20, qPrintable(QStringLiteral("%1 of %2 changes applied").arg(applied).arg(changes)));
    QVERIFY2(worst < 5000, qPrintable(QStringLiteral("the other client waited %1 ms").arg(worst)));
}

// ---- a flood of each setter the window follows -------------------------------------

namespace {

// Counts the queued calls this (the state's, the window's) thread is given.
class QueuedCalls : public QObject
{
public:
    std::atomic<int> count{0};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The longest time this thread did not come round to a 5 ms timer, ms.
class StopWatch : public QObject
{
public:
    StopWatch()
    {
        m_clock.start();
        m_timer = startTimer(5);
    }
    qint64 longest() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

protected:
    void timerEvent(QTimerEvent*) override
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_timer = 0;
};

// The item of message i of n for a setter: alternating values, the last one
// different from the state's start.
QString floodItem(const QString& setter, int i, int n)
{
    const bool odd = (n - 1 - i) % 2 == 0;
    if (setter == QLatin1String("rx_enable") || setter == QLatin1String("tx_enable"))
        return QStringLiteral("%1:1,%2;").arg(setter, odd ? QStringLiteral("true") : QStringLiteral("false"));
    if (setter.startsWith(QLatin1String("pultex_switch")))
        return QStringLiteral("%1:0,%2;").arg(setter).arg(odd ? 1 : 0);
    if (setter == QLatin1String("set_in_focus"))
        return QStringLiteral("set_in_focus;");
    if (setter == QLatin1String("spot"))
        return QStringLiteral("spot:c%1,cw,%2,255,x;").arg(i).arg(7000000 + i);
    if (setter == QLatin1String("spot_delete"))
        return odd ? QStringLiteral("spot:k1abc,cw,7000000,255,x;") : QStringLiteral("spot_delete:k1abc;");
    if (setter == QLatin1String("spot_clear"))
        return odd ? QStringLiteral("spot:c%1,cw,7000000,255,x;").arg(i) : QStringLiteral("spot_clear;");
    return QString();
}

// Whether the state (and the spot store) shows what the last message asked.
bool lastApplied(TciTrxState& state, const QString& setter, int n, int raised)
{
    const QList<Spot> spots = SpotServer::instance()->spots();
    if (setter == QLatin1String("rx_enable"))
        return state.rxEnable(1);
    if (setter == QLatin1String("tx_enable"))
        return state.txEnable(1);
    if (setter == QLatin1String("pultex_switch_rx"))
        return state.pultexSwitchRx(0) == 1;
    if (setter == QLatin1String("pultex_switch_channel"))
        return state.pultexSwitchChannel(0) == 1;
    if (setter == QLatin1String("set_in_focus"))
        return raised > 0;
    if (setter == QLatin1String("spot"))
        return !spots.isEmpty() && spots.last().callsign().trimmed() == QStringLiteral("C%1").arg(n - 1)
               && spots.size() <= SpotServer::instance()->maximum();
    if (setter == QLatin1String("spot_delete"))
        return spots.size() == 1 && spots.first().callsign().trimmed() == QLatin1String("K1ABC");
    if (setter == QLatin1String("spot_clear"))
        return spots.size() == 1 && spots.first().callsign().trimmed() == QStringLiteral("C%1").arg(n - 1);
    return false;
}

} // namespace

void TstTciCommandsPeers::setterFlood_data()
{
    QTest::addColumn<QString>("setter");
    // The most calls one hand-on of the connection may cost the window.
    QTest::addColumn<int>("perPeriod");

    QTest::newRow("rx_enable") << "rx_enable" << 2;
    QTest::newRow("tx_enable") << "tx_enable" << 2;
    QTest::newRow("pultex_switch_rx") << "pultex_switch_rx" << 2;
    QTest::newRow("pultex_switch_channel") << "pultex_switch_channel" << 2;
    QTest::newRow("set_in_focus") << "set_in_focus" << 2;
    // A spot a call, the store's maximum of them at most.
    QTest::newRow("spot") << "spot" << SpotServer::DefaultMaximum * 2;
    QTest::newRow("spot, spot_delete") << "spot_delete" << 4;
    QTest::newRow("spot, spot_clear") << "spot_clear" << 4;
}

void TstTciCommandsPeers::setterFlood()
{
    QFETCH(QString, setter);
    QFETCH(int, perPeriod);
    const int n = 3000;
    // The cells' period; the spots' batch has the same.
    const int periodMs = 100;

    SpotServer::instance()->clear();
    SpotServer::instance()->setMaximumSpots(SpotServer::DefaultMaximum);
    // What the window follows, on its thread.
    QObject window;
    std::atomic<int> raised{0};
    QObject::connect(m_state.get(), &TciTrxState::rxEnableChanged, &window, [] {});
    QObject::connect(m_state.get(), &TciTrxState::txEnableChanged, &window, [] {});
    QObject::connect(m_state.get(), &TciTrxState::pultexSwitchRxChanged, &window, [] {});
    QObject::connect(m_state.get(), &TciTrxState::pultexSwitchChannelChanged, &window, [] {});
    QObject::connect(m_state.get(), &TciTrxState::activateMainWindow, &window, [&raised] { ++raised; });
    QObject::connect(SpotServer::instance(), &SpotServer::changed, &window, [] {});

    Client flooder;
    Client other;
    QVERIFY(flooder.open(m_port));
    QVERIFY(other.open(m_port));
    QCoreApplication::processEvents();
    QueuedCalls calls;
    QCoreApplication::instance()->installEventFilter(&calls);
    StopWatch stops;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < n; ++i)
        flooder.socket.sendTextMessage(floodItem(setter, i, n));
    flooder.socket.flush();
    // The flood is worked once the server answers a query after it.
    qint64 worst = 0;
    flooder.socket.sendTextMessage(QStringLiteral("dds:1;"));
    while (flooder.count(QStringLiteral("dds:1,")) == 0 && clock.elapsed() < 120000) {
        worst = std::max(worst, answerTime(other, 60000));
        QTest::qWait(20);
    }
    const bool applied =
        QTest::qWaitFor([&] { return lastApplied(*m_state, setter, n, raised.load()); }, 10000);
    // What a cell still held is handed on within a period.
    QTest::qWait(3 * periodMs);
    const qint64 elapsed = clock.elapsed();
    QCoreApplication::instance()->removeEventFilter(&calls);
    worst = std::max(worst, answerTime(other, 60000));
    const int bound = perPeriod * int(elapsed / periodMs + 2);
    qInfo("%s: %d messages worked in %lld ms: %d calls queued to the window's thread (bound %d), its longest stop "
          "%lld ms; the other client waited %lld ms at most",
          qPrintable(setter), n, elapsed, calls.count.load(), bound, stops.longest(), worst);
    QVERIFY2(applied, "the last value sent does not hold");
    QVERIFY2(calls.count.load() <= bound,
             qPrintable(QStringLiteral("%1 calls queued in %2 ms").arg(calls.count.load()).arg(elapsed)));
    QVERIFY2(worst < 5000, qPrintable(QStringLiteral("the other client waited %1 ms").arg(worst)));
    QVERIFY2(stops.longest() < 5000, qPrintable(QStringLiteral("the window stopped %1 ms").arg(stops.longest())));
    QVERIFY(SpotServer::instance()->count() <= SpotServer::instance()->maximum());
    SpotServer::instance()->clear();
}

QTEST_GUILESS_MAIN(TstTciCommandsPeers)
#include "tst_tci_commands_peers.moc"
