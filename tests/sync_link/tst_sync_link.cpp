// The synchronisation link against a scripted service: tests/sync_peer's
// Python peer listens on 127.0.0.1, packs and unpacks the records with
// Python's struct and does what each case tells it (what to send, in which
// pieces, when to close).
#include "Client.h"
#include "FloodPeer.h"
#include "SyncControl.h"
#include "SyncOptions.h"
#include "eSyncDatagram.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

// Generous: the sanitized build on a loaded machine is slow, and every wait
// is for a sign, never for a time.
constexpr int WaitMs = 120000;

QByteArray bytesOf(const eSyncDatagram& d)
{
    return QByteArray(reinterpret_cast<const char*>(&d), int(sizeof d));
}

// A port nothing listens on (in the test's own network namespace).
int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The scripted service: a Python process taking one JSON command a line and
// printing what it sees, one line each.
class Peer
{
public:
    ~Peer() { end(); }

    bool start(int wanted = 0)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { take(); });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"), {QStringLiteral(SYNC_PEER), "--port", QString::number(wanted)});
        if (!QTest::qWaitFor([this] { return port > 0 || m_process.state() == QProcess::NotRunning; }, WaitMs))
            return false;
        return port > 0;
    }
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(WaitMs))
            m_process.kill();
        m_process.waitForFinished(WaitMs);
    }
    void command(const QByteArray& json) { m_process.write(json + '\n'); }
    // Waits until `count` lines start with `prefix`.
    bool waitFor(const QByteArray& prefix, int count = 1)
    {
        return QTest::qWaitFor([&] { return lines(prefix).size() >= count; }, WaitMs);
    }
    QList<QByteArray> lines(const QByteArray& prefix) const
    {
        QList<QByteArray> found;
        for (const QByteArray& line : m_lines)
            if (line.startsWith(prefix + ' '))
                found << line.mid(prefix.size() + 1);
        return found;
    }
    // The records received, in order, with the connection each came on.
    QList<QJsonObject> records() const
    {
        QList<QJsonObject> found;
        for (const QByteArray& line : lines("record")) {
            const int space = line.indexOf(' ');
            QJsonObject o = QJsonDocument::fromJson(line.mid(space + 1)).object();
            o.insert("connection", line.left(space).toInt());
            found << o;
        }
        return found;
    }
    bool waitForRecords(int count)
    {
        return QTest::qWaitFor([&] { return records().size() >= count; }, WaitMs);
    }
    // Every earlier command has been carried out.
    bool sync()
    {
        const int before = lines("done").size();
        command(R"({"do": "sync"})");
        return waitFor("done", before + 1);
    }
    QString all() const { return QString::fromUtf8(m_lines.join('\n')); }

    int port = 0;

private:
    void take()
    {
        m_buffer += m_process.readAllStandardOutput();
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            m_lines << line;
            if (line.startsWith("listening "))
                port = line.mid(10).toInt();
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
};

bool isRequest(const QJsonObject& r)
{
    return r.value("hex").toString() == QStringLiteral("e202") + QString(102, '0');
}

// The client states as they come, with the time each came.
struct StateLog
{
    explicit StateLog(Client& client)
    {
        clock.start();
        QObject::connect(&client, &Client::clientState, [this](int s) {
            states << s;
            at << clock.elapsed();
        });
    }
    int count(int state, int from = 0) const
    {
        int n = 0;
        for (int i = from; i < states.size(); ++i)
            n += states.at(i) == state;
        return n;
    }
    QElapsedTimer clock;
    QList<int> states;
    QList<qint64> at;
};

// A received record's fields by value (they are not aligned in the packed
// record).
eSyncDatagram recordOf(const QSignalSpy& spy, int i)
{
    return spy.at(i).at(0).value<eSyncDatagram>();
}
double vfoAOf(const QSignalSpy& spy, int i)
{
    const double hz = recordOf(spy, i).vfoA;
    return hz;
}

QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage imageOf(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TstSyncLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void recordPackedAsThePeerPacksIt_data();
    void recordPackedAsThePeerPacksIt();
    void requestAndSendStateOnTheWire();
    void readerJoinsSplitRecords();
    void readerDropsAWrongMarker();
    void watchdogWithoutPeer();
    void watchdogPeerStartedLate();
    void watchdogPeerClosed();

    void sendPassOneRecordPerPeriod();
    void sendPassWithoutClientAndBoxOff();
    void sendTimerRestsWithNothingFlagged();
    void receiveBoxOffOrUnknownReceiver();
    void receiveResendAllBoxedOnly();
    void receiveVfoThatIsNoFrequency();
    void receiveVfoBeyondTheRadio_data();
    void receiveVfoBeyondTheRadio();
    void localVfoThatIsNoFrequency_data();
    void localVfoThatIsNoFrequency();
    void freshRecordWaitsForTheRealState();
    void switchSyncFilterSendsEdges();
    void switchBoxOnSendsARequest();

    void pageConnectAndAddress();
    void pageConnectingPicture();
    void pageKeysReadByConfigparser();

    void floods_data();
    void floods();

private:
    // The controller with `receivers` boxes (those in `off` unchecked),
    // every send flag dropped, and the page's Connect button pressed with
    // the peer's port; back once the peer has the request.
    bool openLink(int receivers, const QList<int>& off = {});
    // One local change of receiver r's VFO A, and the record it sends as the
    // last one the peer received: what came before it was sent before it.
    bool fence(quint32 r, double hz);
    QList<QJsonObject> since(int from) const { return m_peer.records().mid(from); }

    SyncControl* m_sync = nullptr;
    SyncOptions* m_page = nullptr;
    Peer m_peer;
};

void TstSyncLink::initTestCase()
{
    m_sync = SyncControl::instance();
    m_page = m_sync->options();
    QVERIFY(m_page);
    QVERIFY(m_peer.start());
    for (int s = 0; s < 3; ++s)
        QVERIFY2(!m_sync->stateImage(s).isNull(), qPrintable(QString::number(s)));
}

void TstSyncLink::cleanupTestCase()
{
    m_page->findChild<QPushButton*>("pbStart")->setChecked(false);
    QVERIFY(!m_sync->client());
    delete m_page;
    m_peer.end();
}

void TstSyncLink::cleanup()
{
    m_page->findChild<QPushButton*>("pbStart")->setChecked(false);
    m_page->findChild<QCheckBox*>("chbFilter")->setChecked(false);
    m_page->findChild<QCheckBox*>("chbRitEnable")->setChecked(false);
    // A record received last holds local changes off for a while: the next
    // case starts after it (on a quick machine it began inside it, and its
    // first change was not taken).
    QTest::qWait(SyncControl::HoldOffMs + 20);
}

bool TstSyncLink::openLink(int receivers, const QList<int>& off)
{
    auto* button = m_page->findChild<QPushButton*>("pbStart");
    button->setChecked(false);
    m_sync->setReceivers(quint32(receivers));
    const QList<QCheckBox*> boxes = m_page->findChildren<QCheckBox*>();
    int index = 0;
    for (QCheckBox* box : boxes) {
        if (!box->text().startsWith("Sync RX"))
            continue;
        box->setChecked(!off.contains(index));
        ++index;
    }
    // No client: the passes drop every flag.
    if (!QTest::qWaitFor(
            [this] {
                for (quint32 r = 0; r < m_sync->receivers(); ++r)
                    if (m_sync->record(r).marker != 0)
                        return false;
                return true;
            },
            WaitMs))
        return false;
    m_page->findChild<QSpinBox*>("sbPort")->setValue(m_peer.port);
    const int connections = m_peer.lines("connected").size();
    const int records = m_peer.records().size();
    button->setChecked(true);
    if (!m_sync->client() || !m_peer.waitFor("connected", connections + 1) || !m_peer.waitForRecords(records + 1)) {
        qWarning("the link did not come up: %s", qPrintable(m_peer.all().right(2000)));
        return false;
    }
    if (!isRequest(m_peer.records().at(records))) {
        qWarning("the first record was no request: %s", qPrintable(m_peer.all().right(2000)));
        return false;
    }
    return true;
}

bool TstSyncLink::fence(quint32 r, double hz)
{
    const int before = m_peer.records().size();
    m_sync->setVFOA(r, hz);
    if (!QTest::qWaitFor(
            [&] {
                const QList<QJsonObject> got = since(before);
                return !got.isEmpty() && got.last().value("vfoA").toDouble() == hz &&
                       got.last().value("receiver").toInt() == int(r);
            },
            WaitMs))
        return false;
    return true;
}

void TstSyncLink::recordPackedAsThePeerPacksIt_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("bytes");

    eSyncDatagram a;
    a.vfoA = 7074000.0;
    a.vfoB = 7076000.0;
    a.modulation = 3;
    QTest::newRow("LSB on 40 m") << QByteArray(R"({"vfoA": 7074000.0, "vfoB": 7076000.0, "modulation": 3})")
                                 << bytesOf(a);
    eSyncDatagram b;
    b.receiver = 1;
    b.vfoA = 14250000.5;
    b.vfoB = 0.0;
    b.modulation = 7;
    b.transmit = 1;
    b.ritOn = 1;
    b.ritOffset = -1200;
    b.filterLow = -2800;
    b.filterHigh = -100;
    QTest::newRow("receiver 1 transmitting, RIT and a low filter")
        << QByteArray(R"({"receiver": 1, "vfoA": 14250000.5, "vfoB": 0.0, "modulation": 7, "transmit": 1,)"
                      R"( "ritOn": 1, "ritOffset": -1200, "filterLow": -2800, "filterHigh": -100})")
        << bytesOf(b);
    eSyncDatagram c;
    c.kind = eSyncDatagram::ResendAll;
    c.receiver = 255;
    c.vfoA = 1e10;
    c.ritOffset = -2147483648LL;
    c.filterHigh = 2147483647LL;
    QTest::newRow("extremes") << QByteArray(R"({"kind": 1, "receiver": 255, "vfoA": 1e10, "ritOffset": -2147483648,)"
                                            R"( "filterHigh": 2147483647})")
                              << bytesOf(c);
}

// The program's record, byte for byte, is what Python's struct makes of
// the same fields.
void TstSyncLink::recordPackedAsThePeerPacksIt()
{
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, bytes);
    const int before = m_peer.lines("packed").size();
    m_peer.command(R"({"do": "pack", "record": )" + fields + "}");
    QVERIFY(m_peer.waitFor("packed", before + 1));
    QCOMPARE(bytes.size(), 53);
    QCOMPARE(m_peer.lines("packed").at(before), bytes.toHex());
}

// On connecting, the client sends a request: E2 02 and 51 zero bytes;
// sendState writes the marker and "state" into the record itself before it
// goes out.
void TstSyncLink::requestAndSendStateOnTheWire()
{
    QCOMPARE(bytesOf(Client::requestRecord()).toHex(), QByteArray("e202") + QByteArray(102, '0'));
    Client client;
    const int connections = m_peer.lines("connected").size();
    const int records = m_peer.records().size();
    client.Start(QStringLiteral("127.0.0.1"), m_peer.port);
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), int(Client::Connected), WaitMs);
    QVERIFY(m_peer.waitFor("connected", connections + 1));
    QVERIFY(m_peer.waitForRecords(records + 1));
    QVERIFY2(isRequest(m_peer.records().at(records)), qPrintable(m_peer.all()));

    auto record = std::make_shared<eSyncDatagram>();
    record->marker = 0;
    record->kind = eSyncDatagram::ResendAll;
    record->receiver = 1;
    record->vfoA = 3573000.0;
    client.sendState(record);
    QCOMPARE(int(record->marker), 0xE2);
    QCOMPARE(int(record->kind), 0);
    QVERIFY(m_peer.waitForRecords(records + 2));
    const QJsonObject got = m_peer.records().at(records + 1);
    QCOMPARE(got.value("marker").toInt(), 0xE2);
    QCOMPARE(got.value("kind").toInt(), 0);
    QCOMPARE(got.value("receiver").toInt(), 1);
    QCOMPARE(got.value("vfoA").toDouble(), 3573000.0);
    QCOMPARE(got.value("hex").toString().toLatin1(), bytesOf(*record).toHex());
}

// Two records sent as 60 and 46 bytes, 50 ms apart: both arrive, in order.
void TstSyncLink::readerJoinsSplitRecords()
{
    Client client;
    QSignalSpy states(&client, &Client::stateChanged);
    QSignalSpy resends(&client, &Client::resendState);
    const int connections = m_peer.lines("connected").size();
    client.Start(QStringLiteral("127.0.0.1"), m_peer.port);
    QVERIFY(m_peer.waitFor("connected", connections + 1));
    m_peer.command(R"({"do": "send", "records": [{"vfoA": 7000000.0}, {"receiver": 1, "vfoA": 14000000.0}],)"
                   R"( "split": [60, 46], "gap_ms": 50})");
    QVERIFY(m_peer.waitFor("sent", m_peer.lines("sent").size() + 1));
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 2, WaitMs);
    QCOMPARE(vfoAOf(states, 0), 7000000.0);
    QCOMPARE(int(recordOf(states, 1).receiver), 1);
    QCOMPARE(vfoAOf(states, 1), 14000000.0);
    QCOMPARE(resends.count(), 0);
}

// The second record of a split pair has a wrong marker: only the first is
// taken; the next record, sent aligned, is taken again.
void TstSyncLink::readerDropsAWrongMarker()
{
    Client client;
    QSignalSpy states(&client, &Client::stateChanged);
    QSignalSpy resends(&client, &Client::resendState);
    const int connections = m_peer.lines("connected").size();
    client.Start(QStringLiteral("127.0.0.1"), m_peer.port);
    QVERIFY(m_peer.waitFor("connected", connections + 1));
    const int sent = m_peer.lines("sent").size();
    m_peer.command(R"({"do": "send", "records": [{"vfoA": 7000000.0}, {"marker": 66, "vfoA": 14000000.0}],)"
                   R"( "split": [60, 46], "gap_ms": 50})");
    // Once the second piece is read, nothing waits: the record without
    // the marker went with what was buffered.
    QVERIFY(m_peer.waitFor("sent", sent + 1));
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(client.buffered(), 0, WaitMs);
    m_peer.command(R"({"do": "send", "records": [{"kind": 1}, {"receiver": 1, "vfoA": 21000000.0}]})");
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 2, WaitMs);
    QCOMPARE(vfoAOf(states, 0), 7000000.0);
    QCOMPARE(vfoAOf(states, 1), 21000000.0);
    QCOMPARE(resends.count(), 1);
}

// With nobody listening the client says 0, 2 at its start and then again at
// every watchdog tick: a pair at least 0.9 s after the last (Qt's coarse
// timers may fire up to 5 % early), and never more pairs than the time
// allows; three or four in the first 3.5 s on a machine that keeps up.
void TstSyncLink::watchdogWithoutPeer()
{
    Client client;
    StateLog log(client);
    client.Start(QStringLiteral("127.0.0.1"), freePort());
    QVERIFY(QTest::qWaitFor([&] { return log.count(2) >= 4; }, WaitMs));
    const qint64 elapsed = log.clock.elapsed();
    QList<qint64> restarts;
    for (int i = 0; i < log.states.size(); ++i) {
        QVERIFY2(log.states.at(i) == (i % 2 == 0 ? 0 : 2), qPrintable(QString::number(i)));
        if (log.states.at(i) == 2)
            restarts << log.at.at(i);
    }
    for (int i = 1; i < restarts.size(); ++i)
        QVERIFY2(restarts.at(i) - restarts.at(i - 1) >= 900, qPrintable(QString::number(restarts.at(i) - restarts.at(i - 1))));
    QVERIFY(restarts.size() <= 1 + elapsed / 950);
    int inFirst = 0;
    for (qint64 t : restarts)
        inFirst += t <= 3500;
    if (inFirst < 3)
        qWarning("only %d restarts in the first 3.5 s: the event loop lagged", inFirst);
    QVERIFY(inFirst <= 4);
}

// A peer that starts after the client: the next tick connects (no second
// restart before it) and a request arrives.
void TstSyncLink::watchdogPeerStartedLate()
{
    const int port = freePort();
    Client client;
    StateLog log(client);
    client.Start(QStringLiteral("127.0.0.1"), port);
    QVERIFY(QTest::qWaitFor([&] { return log.count(2) >= 2; }, WaitMs));
    Peer late;
    QVERIFY(late.start(port));
    const int from = log.states.size();
    const qint64 listening = log.clock.elapsed();
    QVERIFY(QTest::qWaitFor([&] { return log.count(1, from) >= 1; }, WaitMs));
    const qint64 connected = log.at.at(log.states.indexOf(1, from));
    QVERIFY2(log.count(2, from) <= 1, qPrintable(QString::number(log.count(2, from))));
    qInfo("connected %lld ms after the peer listened", connected - listening);
    QVERIFY(late.waitForRecords(1));
    QVERIFY2(isRequest(late.records().first()), qPrintable(late.all()));
}

// The peer closes the connection: 0 from the socket, 0 from the watchdog's
// stop, then at the next tick 0, 2 and the new connection with its request.
void TstSyncLink::watchdogPeerClosed()
{
    Peer peer;
    QVERIFY(peer.start());
    Client client;
    StateLog log(client);
    client.Start(QStringLiteral("127.0.0.1"), peer.port);
    QVERIFY(QTest::qWaitFor([&] { return log.count(1) >= 1; }, WaitMs));
    QVERIFY(peer.waitForRecords(1));
    const int from = log.states.size();
    peer.command(R"({"do": "close"})");
    QVERIFY(QTest::qWaitFor([&] { return log.count(1, from) >= 1; }, WaitMs));
    const QList<int> after = log.states.mid(from);
    QCOMPARE(after, (QList<int>{0, 0, 0, 2, 1}));
    QVERIFY(peer.waitFor("connected", 2));
    QVERIFY(peer.waitForRecords(2));
    QCOMPARE(peer.records().at(1).value("connection").toInt(), 2);
    QVERIFY(isRequest(peer.records().at(1)));
}

// Three VFO A changes of receiver 0 in one send period leave as one record
// with the last value.
void TstSyncLink::sendPassOneRecordPerPeriod()
{
    QVERIFY(openLink(2));
    const int from = m_peer.records().size();
    m_sync->setVFOA(0, 7010000.0);
    m_sync->setVFOA(0, 7020000.0);
    m_sync->setVFOA(0, 7030000.0);
    QVERIFY(fence(1, 3510000.0));
    const QList<QJsonObject> got = since(from);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0).value("receiver").toInt(), 0);
    QCOMPARE(got.at(0).value("vfoA").toDouble(), 7030000.0);
    QCOMPARE(got.at(0).value("kind").toInt(), 0);
}

// Changes made while no client exists are dropped by the passes: after
// connecting nothing goes out until a change. A receiver whose box is off
// sends nothing.
void TstSyncLink::sendPassWithoutClientAndBoxOff()
{
    m_sync->setReceivers(2);
    m_sync->setVFOA(0, 10100000.0);
    m_sync->setVFOB(1, 10110000.0);
    QVERIFY(openLink(2, {1}));
    const int from = m_peer.records().size();
    QTest::qWait(200); // ten passes
    m_sync->setVFOA(1, 10120000.0); // box off
    QVERIFY(fence(0, 10130000.0));
    const QList<QJsonObject> got = since(from);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.at(0).value("receiver").toInt(), 0);
    QCOMPARE(got.at(0).value("vfoB").toDouble(), 1800000.0);
}

// The send timer runs only while a pass has work: it stops after the pass
// that dropped or sent the flags, and a change wakes it, with and without a
// client; the change still leaves in one record.
void TstSyncLink::sendTimerRestsWithNothingFlagged()
{
    m_sync->setReceivers(2);
    QVERIFY(m_sync->sendPassDue()); // the new records start flagged
    QTRY_VERIFY_WITH_TIMEOUT(!m_sync->sendPassDue(), WaitMs);
    QCOMPARE(int(m_sync->record(0).marker), 0);
    m_sync->setVFOA(1, 10140000.0);
    QVERIFY(m_sync->sendPassDue());
    QTRY_VERIFY_WITH_TIMEOUT(!m_sync->sendPassDue(), WaitMs);
    QCOMPARE(int(m_sync->record(1).marker), 0);

    QVERIFY(openLink(2));
    QTRY_VERIFY_WITH_TIMEOUT(!m_sync->sendPassDue(), WaitMs);
    const int from = m_peer.records().size();
    m_sync->setVFOA(0, 10150000.0);
    QVERIFY(m_sync->sendPassDue());
    QVERIFY(m_peer.waitForRecords(from + 1));
    QTRY_VERIFY_WITH_TIMEOUT(!m_sync->sendPassDue(), WaitMs);
    const QList<QJsonObject> got = since(from);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.at(0).value("vfoA").toDouble(), 10150000.0);
}

// A state for a receiver whose box is off, or not below the count, does
// nothing and starts no hold-off.
void TstSyncLink::receiveBoxOffOrUnknownReceiver()
{
    QVERIFY(openLink(2, {1}));
    QSignalSpy vfo(m_sync, &SyncControl::changedVFOA);
    QSignalSpy mode(m_sync, &SyncControl::changedModulation);
    QSignalSpy received(m_sync->client(), &Client::stateChanged);
    m_peer.command(R"({"do": "send", "records": [{"receiver": 1, "vfoA": 5000000.0}, {"receiver": 2, "vfoA": 5100000.0}]})");
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, WaitMs);
    QCOMPARE(vfo.count(), 0);
    QCOMPARE(mode.count(), 0);
    const double kept = m_sync->record(1).vfoA;
    QCOMPARE(kept, 1800000.0);
    // No hold-off: a local change right after is taken.
    m_sync->setVFOA(0, 5200000.0);
    const double taken = m_sync->record(0).vfoA;
    QCOMPARE(taken, 5200000.0);
}

// "Resend all" sends the records of exactly the receivers whose boxes are on.
void TstSyncLink::receiveResendAllBoxedOnly()
{
    QVERIFY(openLink(3, {1}));
    // Records that hold each receiver's own VFO.
    for (quint32 r = 0; r < 3; ++r)
        m_sync->setVFOA(r, 7000000.0 + 1000.0 * r);
    QVERIFY(fence(2, 7010000.0));
    const int from = m_peer.records().size();
    m_peer.command(R"({"do": "send", "records": [{"kind": 1}]})");
    QVERIFY(m_peer.waitForRecords(from + 2));
    QVERIFY(fence(0, 18100000.0));
    const QList<QJsonObject> got = since(from);
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.at(0).value("receiver").toInt(), 0);
    QCOMPARE(got.at(1).value("receiver").toInt(), 2);
    QCOMPARE(got.at(2).value("receiver").toInt(), 0);
}

// A state whose VFO A is no frequency: VFO A is neither applied nor stored,
// the mode and the rest are.
void TstSyncLink::receiveVfoThatIsNoFrequency()
{
    QVERIFY(openLink(1));
    m_sync->setVFOA(0, 24900000.0);
    QSignalSpy vfoA(m_sync, &SyncControl::changedVFOA);
    QSignalSpy vfoB(m_sync, &SyncControl::changedVFOB);
    QSignalSpy mode(m_sync, &SyncControl::changedModulation);
    m_peer.command(R"({"do": "send", "records": [{"vfoA": NaN, "vfoB": 24910000.0, "modulation": 3}]})");
    QTRY_COMPARE_WITH_TIMEOUT(mode.count(), 1, WaitMs);
    QCOMPARE(mode.at(0).at(1).toInt(), 3);
    QCOMPARE(vfoA.count(), 0);
    QCOMPARE(vfoB.count(), 1);
    QCOMPARE(vfoB.at(0).at(1).toDouble(), 24910000.0);
    const eSyncDatagram stored = m_sync->record(0);
    const double a = stored.vfoA;
    QCOMPARE(a, 24900000.0);
    QCOMPARE(int(stored.modulation), 3);
}

// A state whose VFOs the radio cannot tune (its range 0..160 MHz, as the
// main window sets it from the radio's bands): neither is applied nor
// stored, and the mode still is; one within the range is taken.
void TstSyncLink::receiveVfoBeyondTheRadio_data()
{
    QTest::addColumn<QString>("vfo");
    QTest::addColumn<bool>("taken");
    QTest::newRow("1e20") << "1e20" << false;
    QTest::newRow("NaN") << "NaN" << false;
    QTest::newRow("-1") << "-1.0" << false;
    QTest::newRow("5e8") << "5e8" << false;
    QTest::newRow("5e9") << "5e9" << false;
    // What a window reads before it holds a frequency.
    QTest::newRow("0") << "0.0" << false;
    QTest::newRow("-0") << "-0.0" << false;
    QTest::newRow("within the range") << "14074000.0" << true;
}

void TstSyncLink::receiveVfoBeyondTheRadio()
{
    QFETCH(QString, vfo);
    QFETCH(bool, taken);
    m_sync->setFrequencyLimits(0.0, 160e6);
    QVERIFY(openLink(1));
    m_sync->setVFOA(0, 7000000.0);
    m_sync->setVFOB(0, 7001000.0);
    QSignalSpy vfoA(m_sync, &SyncControl::changedVFOA);
    QSignalSpy vfoB(m_sync, &SyncControl::changedVFOB);
    QSignalSpy mode(m_sync, &SyncControl::changedModulation);
    m_peer.command(QStringLiteral(R"({"do": "send", "records": [{"vfoA": %1, "vfoB": %1, "modulation": 3}]})")
                       .arg(vfo)
                       .toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(mode.count(), 1, WaitMs);
    const eSyncDatagram stored = m_sync->record(0);
    const double a = stored.vfoA;
    const double b = stored.vfoB;
    m_sync->setFrequencyLimits(0.0, SyncControl::MaxFrequencyHz);
    QCOMPARE(vfoA.count(), taken ? 1 : 0);
    QCOMPARE(vfoB.count(), taken ? 1 : 0);
    if (taken) {
        QCOMPARE(vfoA.at(0).at(1).toDouble(), vfo.toDouble());
        QCOMPARE(a, vfo.toDouble());
    } else {
        QCOMPARE(a, 7000000.0);
        QCOMPARE(b, 7001000.0);
    }
    for (const double hz : {a, b})
        QVERIFY2(hz >= 0.0 && hz <= 160e6, qPrintable(QString::number(hz)));
}

// A window's VFO that the radio cannot tune (its range 0..160 MHz) is not
// stored or sent: 0 Hz is what a window reads before it holds one.
void TstSyncLink::localVfoThatIsNoFrequency_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<bool>("sent");
    QTest::newRow("0") << 0.0 << false;
    QTest::newRow("-1") << -1.0 << false;
    QTest::newRow("NaN") << std::nan("") << false;
    QTest::newRow("beyond the range") << 2e8 << false;
    QTest::newRow("within the range") << 7074000.0 << true;
}

void TstSyncLink::localVfoThatIsNoFrequency()
{
    QFETCH(double, hz);
    QFETCH(bool, sent);
    m_sync->setFrequencyLimits(0.0, 160e6);
    QVERIFY(openLink(2));
    QVERIFY(fence(0, 7000000.0));
    const int from = m_peer.records().size();
    m_sync->setVFOA(0, hz);
    m_sync->setVFOB(0, hz);
    const double a = m_sync->record(0).vfoA;
    const double b = m_sync->record(0).vfoB;
    QVERIFY(fence(1, 3500000.0));
    m_sync->setFrequencyLimits(0.0, SyncControl::MaxFrequencyHz);
    const QList<QJsonObject> got = since(from);
    QCOMPARE(got.size(), sent ? 2 : 1);
    if (sent) {
        QCOMPARE(got.at(0).value("vfoA").toDouble(), hz);
        QCOMPARE(got.at(0).value("vfoB").toDouble(), hz);
    } else {
        QCOMPARE(a, 7000000.0);
        QCOMPARE(b, 1800000.0);
    }
    for (const QJsonObject& record : got)
        QVERIFY2(record.value("vfoA").toDouble() > 0.0 && record.value("vfoB").toDouble() > 0.0,
                 QJsonDocument(record).toJson(QJsonDocument::Compact).constData());
}

// At the connect a receiver whose window has not told its VFO yet sends
// nothing, "resend all" neither: a peer would tune to the fresh record's
// VFOs. Its first real VFO sends the record.
void TstSyncLink::freshRecordWaitsForTheRealState()
{
    QVERIFY(openLink(2));
    int from = m_peer.records().size();
    m_sync->setModulation(1, 3);
    m_sync->setVFOA(1, 0.0);
    QSignalSpy resend(m_sync->client(), &Client::resendState);
    m_peer.command(R"({"do": "send", "records": [{"kind": 1}]})");
    QTRY_COMPARE_WITH_TIMEOUT(resend.count(), 1, WaitMs);
    // Receiver 0 fences: what the resend sent would come before it.
    QVERIFY(fence(0, 7074000.0));
    QList<QJsonObject> got = since(from);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.at(0).value("receiver").toInt(), 0);
    from = m_peer.records().size();
    QVERIFY(fence(1, 3573000.0));
    got = since(from);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.at(0).value("modulation").toInt(), 3);
}

// "Sync filter" switched on: the next pass sends every boxed receiver's
// edges, -5000 and 5000 where none was set.
void TstSyncLink::switchSyncFilterSendsEdges()
{
    QVERIFY(openLink(3, {2}));
    // Records that hold each receiver's own VFO.
    for (quint32 r = 0; r < 3; ++r)
        m_sync->setVFOA(r, 28000000.0 + 1000.0 * r);
    QVERIFY(fence(1, 28010000.0));
    m_sync->setFilter(1, 300, 2700);
    const int from = m_peer.records().size();
    m_page->findChild<QCheckBox*>("chbFilter")->setChecked(true);
    QVERIFY(m_peer.waitForRecords(from + 2));
    QVERIFY(fence(1, 28100000.0));
    const QList<QJsonObject> got = since(from);
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.at(0).value("receiver").toInt(), 0);
    QCOMPARE(got.at(0).value("filterLow").toInt(), -5000);
    QCOMPARE(got.at(0).value("filterHigh").toInt(), 5000);
    QCOMPARE(got.at(1).value("receiver").toInt(), 1);
    QCOMPARE(got.at(1).value("filterLow").toInt(), 300);
    QCOMPARE(got.at(1).value("filterHigh").toInt(), 2700);
}

// A box switched on while connected: one request at once; the receiver's
// own record waits for a change of its own.
void TstSyncLink::switchBoxOnSendsARequest()
{
    QVERIFY(openLink(2, {1}));
    m_sync->setVFOA(1, 21200000.0); // dropped: its box is off
    QVERIFY(fence(0, 21300000.0));
    const int from = m_peer.records().size();
    QCheckBox* box = nullptr;
    for (QCheckBox* b : m_page->findChildren<QCheckBox*>())
        if (b->text() == QLatin1String("Sync RX2"))
            box = b;
    QVERIFY(box);
    box->setChecked(true);
    QVERIFY(m_peer.waitForRecords(from + 1));
    QVERIFY(fence(0, 21400000.0));
    const QList<QJsonObject> got = since(from);
    QCOMPARE(got.size(), 2);
    QVERIFY(isRequest(got.at(0)));
}

// Connect pressed opens the link and shows the connected picture; every
// keystroke in the address is one paramChanged, which starts the link
// again; released, the link goes and the disconnected picture shows.
void TstSyncLink::pageConnectAndAddress()
{
    auto* button = m_page->findChild<QPushButton*>("pbStart");
    QVERIFY(openLink(1));
    QVERIFY(m_sync->client());
    QTRY_VERIFY_WITH_TIMEOUT(imageOf(button->icon()) == imageOf(m_sync->stateImage(1)), WaitMs);
    QVERIFY(imageOf(m_sync->stateImage(1)) != imageOf(m_sync->stateImage(0)));

    auto* address = m_page->findChild<QLineEdit*>("leAddr");
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    QSignalSpy params(m_page, &SyncOptions::paramChanged);
    const int connections = m_peer.lines("connected").size();
    address->setFocus();
    // After the last digit.
    address->setCursorPosition(address->displayText().lastIndexOf('.') + 2);
    QTest::keyClick(address, Qt::Key_Backspace);
    QTest::keyClick(address, Qt::Key_1);
    QTest::keyClick(address, Qt::Key_Backspace);
    QTest::keyClick(address, Qt::Key_1);
    QCOMPARE(params.count(), 4);
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    // The last restart holds: the link is made again.
    QVERIFY(m_peer.waitFor("connected", connections + 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_sync->client()->state(), int(Client::Connected), WaitMs);

    button->setChecked(false);
    QVERIFY(!m_sync->client());
    QVERIFY(imageOf(button->icon()) == imageOf(m_sync->stateImage(0)));
}

// With nothing listening, the button shows the connecting picture after a
// watchdog tick.
void TstSyncLink::pageConnectingPicture()
{
    auto* button = m_page->findChild<QPushButton*>("pbStart");
    m_page->findChild<QSpinBox*>("sbPort")->setValue(freePort());
    button->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(imageOf(button->icon()) == imageOf(m_sync->stateImage(2)), WaitMs);
}

// The page's keys inside the controller's group, read back by Python's
// configparser (QSettings keeps them in the file sorted by name).
void TstSyncLink::pageKeysReadByConfigparser()
{
    QVERIFY(openLink(2, {1}));
    m_page->findChild<QCheckBox*>("chbRitEnable")->setChecked(true);
    QTemporaryDir dir;
    const QString path = dir.filePath("options.ini");
    {
        QSettings settings(path, QSettings::IniFormat);
        m_sync->writeSettings(&settings);
    }
    QProcess python;
    python.start("python3", {"-c", R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(sys.argv[1])
for k, v in c.items("SyncControl"):
    print(k + "=" + v)
)", path});
    QVERIFY(python.waitForFinished(WaitMs));
    QCOMPARE(python.exitCode(), 0);
    QStringList keys = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    keys.sort();
    const QStringList expected{"Connect=true",      "IP_Address=127.0.0.1", "Port=" + QString::number(m_peer.port),
                               "SyncFilter=false", "SyncRit=true",         "SyncRx0=true",
                               "SyncRx1=false"};
    QCOMPARE(keys, expected);
}

// A service that floods or never reads, for FloodMs, against the controller
// with two receivers: the process's memory does not grow, the loop answers
// all along, a burst of records retunes each receiver once per hand-over
// (not once per record) and "resend all" is taken as often, and once the
// flood is over the service's last state is applied.
void TstSyncLink::floods_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("reads");
    QTest::newRow("state records as fast as the socket goes") << int(eSyncDatagram::State) << true;
    QTest::newRow("resend all as fast as it can, never read") << int(eSyncDatagram::ResendAll) << false;
}

void TstSyncLink::floods()
{
    QFETCH(int, kind);
    QFETCH(bool, reads);
    constexpr int FloodMs = 4000;
    // The client hands over at most every 20 ms.
    constexpr int HandOverMs = 20;
    const auto bytesOfRecord = [](quint8 k, quint8 receiver, double hz) {
        eSyncDatagram record;
        record.kind = k;
        record.receiver = receiver;
        record.vfoA = hz;
        record.vfoB = hz;
        return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof record));
    };
    FloodPeer::Script script;
    script.chunk = [&](quint64 n) {
        QByteArray out;
        for (int i = 0; i < 1000; ++i) {
            const quint64 at = n * 1000 + quint64(i);
            out += bytesOfRecord(quint8(kind), quint8(at % 2), 7000000.0 + double(at % 100000) * 10.0);
        }
        return out;
    };
    script.floodMs = FloodMs;
    script.reads = reads;
    script.after = bytesOfRecord(eSyncDatagram::State, 0, 14074000.0);
    FloodPeer peer(script);
    QVERIFY(peer.port() != 0);

    auto* button = m_page->findChild<QPushButton*>("pbStart");
    button->setChecked(false);
    m_sync->setReceivers(2);
    for (QCheckBox* box : m_page->findChildren<QCheckBox*>())
        if (box->text().startsWith("Sync RX"))
            box->setChecked(true);
    m_page->findChild<QSpinBox*>("sbPort")->setValue(peer.port());
    QList<double> vfo0;
    int retunes = 0;
    QObject counter;
    connect(m_sync, &SyncControl::changedVFOA, &counter, [&](quint32 r, double hz) {
        ++retunes;
        if (r == 0)
            vfo0 << hz;
    });
    LoopWatch watch;
    QElapsedTimer flood;
    flood.start();
    button->setChecked(true);
    QVERIFY(m_sync->client());
    QSignalSpy resends(m_sync->client(), &Client::resendState);
    QTRY_VERIFY_WITH_TIMEOUT(peer.floodOver(), WaitMs);
    const qint64 floodMs = flood.elapsed();
    const double grown = watch.growthMb();
    qInfo("%.1f MB of flood sent; memory grew %.1f MB; the loop's longest stop %lld ms; %d retunes, %d resends "
          "in %lld ms",
          peer.floodBytes() / 1e6, grown, watch.longestStopMs(), retunes, int(resends.count()), floodMs);
    QVERIFY2(peer.floodBytes() > 1000000, "the service flooded");
    QVERIFY2(grown < 150.0, qPrintable(QStringLiteral("%1 MB").arg(grown)));
    QVERIFY2(watch.longestStopMs() < 2000, qPrintable(QString::number(watch.longestStopMs())));
    const qint64 handOvers = floodMs / HandOverMs + 20;
    QVERIFY2(retunes <= 2 * handOvers, qPrintable(QString::number(retunes)));
    QVERIFY2(resends.count() <= handOvers, qPrintable(QString::number(resends.count())));
    if (kind == eSyncDatagram::State)
        QVERIFY(retunes > 0);
    else
        QVERIFY(resends.count() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!vfo0.isEmpty() && vfo0.last() == 14074000.0, WaitMs);
    const double kept = m_sync->record(0).vfoA;
    QCOMPARE(kept, 14074000.0);
    QVERIFY2(watch.nowGrowthMb() < 150.0, qPrintable(QString::number(watch.nowGrowthMb())));
}

QTEST_MAIN(TstSyncLink)
#include "tst_sync_link.moc"
