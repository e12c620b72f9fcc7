// The first-generation panel link over the socket back end, against the
// simulated panels as a program of their own (sim_pultex): the list, an open
// by path, input reports decoded, LED reports as written, a refused path and
// an unplugged panel; a panel that stops taking writes (the close is still
// bounded) and one that never answers its list or open request (neither
// holds the caller long).

#include "Pultex.h"
#include "PultexHidSocket.h"
#include "PultexRecorder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int waitMs = 60000;

} // namespace

class TstPultexSocket : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frames();
    void listOpenAndReports();
    void noServer();
    void unplugged();
    void stopsTakingWrites();
    // Last: a call left waiting on the hung panel keeps the next ones from
    // asking until it ends.
    void requestNeverAnswered_data();
    void requestNeverAnswered();

private:
    bool waitOut(const QByteArray& text);
    void say(const QByteArray& line)
    {
        m_sim.write(line + '\n');
        m_sim.waitForBytesWritten(waitMs);
    }

    QTemporaryDir m_dir;
    QProcess m_sim;
    QByteArray m_out;
    QString m_socket;
};

void TstPultexSocket::init()
{
    m_socket = m_dir.filePath("panels");
    m_out.clear();
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim.start(QStringLiteral(SIM_PULTEX_PROGRAM), {"--socket", m_socket, "--panels", "2"});
    QVERIFY(waitOut("READY "));
}

void TstPultexSocket::cleanup()
{
    pultex_hid::setBackend(nullptr);
    if (m_sim.state() != QProcess::NotRunning) {
        say("quit");
        if (!m_sim.waitForFinished(waitMs))
            m_sim.kill();
    }
}

bool TstPultexSocket::waitOut(const QByteArray& text)
{
    QElapsedTimer clock;
    clock.start();
    while (!m_out.contains(text)) {
        if (clock.elapsed() > waitMs || m_sim.state() == QProcess::NotRunning)
            return false;
        m_sim.waitForReadyRead(100);
        m_out += m_sim.readAllStandardOutput();
    }
    return true;
}

void TstPultexSocket::frames()
{
    using namespace pultex_hid::frames;
    std::string buffer = encode('R', std::string("\x01\x02", 2)) + encode('l', "");
    Frame f;
    QCOMPARE(take(buffer, f), 1);
    QCOMPARE(f.type, 'R');
    QCOMPARE(f.payload, std::string("\x01\x02", 2));
    QCOMPARE(take(buffer, f), 1);
    QCOMPARE(f.type, 'l');
    QVERIFY(f.payload.empty());
    QCOMPARE(take(buffer, f), 0);
    // Cut short: more is needed; a length beyond the limit: nonsense.
    buffer = encode('W', "abc").substr(0, 4);
    QCOMPARE(take(buffer, f), 0);
    buffer = std::string("R\xff\xff", 3);
    QCOMPARE(take(buffer, f), -1);
    std::vector<std::string> paths;
    QVERIFY(parseList(std::string("\x02/a\x01z", 5), &paths));
    QCOMPARE(paths, (std::vector<std::string>{"/a", "z"}));
    QVERIFY(!parseList(std::string("\x05/a", 3), &paths));
}

void TstPultexSocket::listOpenAndReports()
{
    pultex_hid::setBackend(std::make_shared<pultex_hid::SocketBackend>(m_socket.toStdString()));
    Pultex panel;
    PultexRecorder rec(panel);
    panel.scan();
    QCOMPARE(panel.devices().size(), 2);
    QCOMPARE(panel.open(1), Pultex::Done);
    QVERIFY(waitOut("OPEN 1"));
    say("input 1 0x80002 0 0 -2");
    QVERIFY(rec.waitFor("ptt 1", waitMs));
    QVERIFY(rec.waitFor("dial 2 -2", waitMs));
    QVERIFY(rec.lines().contains("button 1 1"));
    // Input of the other panel does not reach this one.
    say("input 0 0x2");
    say("input 1 0");
    QVERIFY(rec.waitFor("ptt 0", waitMs));
    // Both from panel 1's own report (panel 0's would have let only PTT go).
    const QStringList lines = rec.lines();
    QCOMPARE(lines.indexOf("button 1 0"), lines.indexOf("ptt 0") - 1);
    QCOMPARE(lines.count("button 1 0"), 1);
    QCOMPARE(panel.setLed(Pultex::Led2, true), Pultex::Done);
    QVERIFY(waitOut("WRITE 1 0002"));
    QCOMPARE(panel.close(), Pultex::Done);
    QVERIFY(waitOut("CLOSED 1"));
}

void TstPultexSocket::noServer()
{
    pultex_hid::setBackend(std::make_shared<pultex_hid::SocketBackend>(m_dir.filePath("nobody").toStdString()));
    Pultex panel;
    panel.scan();
    QVERIFY(panel.devices().isEmpty());
    // A path the server does not have is refused.
    auto backend = std::make_shared<pultex_hid::SocketBackend>(m_socket.toStdString());
    QVERIFY(!backend->openPath("/sim/pultex/7"));
    QVERIFY(backend->openPath("/sim/pultex/0"));
}

void TstPultexSocket::unplugged()
{
    pultex_hid::setBackend(std::make_shared<pultex_hid::SocketBackend>(m_socket.toStdString()));
    Pultex panel;
    PultexRecorder rec(panel);
    panel.scan();
    QCOMPARE(panel.open(0), Pultex::Done);
    QVERIFY(waitOut("OPEN 0"));
    say("input 0 0x100000");
    QVERIFY(rec.waitFor("dash 1", waitMs));
    say("unplug 0");
    QVERIFY(rec.waitFor("lost", waitMs));
    QVERIFY(rec.lines().contains("dash 0"));
    panel.close();
    panel.scan();
    QCOMPARE(panel.devices().size(), 1);
}

// The panel reads nothing more after its open while the LEDs change many
// times: the panel thread's writes stop once the socket is full, and the
// close, which queues the LEDs off, still ends within 5 s.
void TstPultexSocket::stopsTakingWrites()
{
    pultex_hid::setBackend(std::make_shared<pultex_hid::SocketBackend>(m_socket.toStdString()));
    Pultex panel;
    PultexRecorder rec(panel);
    panel.scan();
    QCOMPARE(panel.open(0), Pultex::Done);
    QVERIFY(waitOut("OPEN 0"));
    say("stall");
    QVERIFY(waitOut("STALLED"));
    for (int i = 0; i < 2000; ++i)
        QCOMPARE(panel.setLed(Pultex::Led1, i % 2 == 0), Pultex::Done);
    QTest::qWait(200);
    QElapsedTimer closing;
    closing.start();
    QCOMPARE(panel.close(), Pultex::Done);
    qInfo("close %lld ms", closing.elapsed());
    QVERIFY2(closing.elapsed() < 5000, qPrintable(QStringLiteral("the close took %1 ms").arg(closing.elapsed())));
    QVERIFY(!panel.isOpen());
    // (The stalled panel reads no more, so it never sees the close.)
}

void TstPultexSocket::requestNeverAnswered_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("list") << QByteArray("list");
    QTest::newRow("open") << QByteArray("open");
}

// Each call returns within a second, as not found (not opened); the next
// while the first still waits returns at once.
void TstPultexSocket::requestNeverAnswered()
{
    QFETCH(QByteArray, request);
    pultex_hid::setBackend(std::make_shared<pultex_hid::SocketBackend>(m_socket.toStdString()));
    Pultex panel;
    if (request == "open") {
        panel.scan();
        QCOMPARE(panel.devices().size(), 2);
    }
    say("hang " + request);
    QVERIFY(waitOut("HUNG " + request));
    for (int look = 0; look < 2; ++look) {
        QElapsedTimer call;
        call.start();
        if (request == "list") {
            panel.scan();
            QVERIFY(panel.devices().isEmpty());
        } else {
            QCOMPARE(panel.open(0), Pultex::OpenFailed);
            QVERIFY(!panel.isOpen());
        }
        qInfo("look %d: %lld ms", look, call.elapsed());
        QVERIFY2(call.elapsed() < 1000, qPrintable(QStringLiteral("look %1 took %2 ms").arg(look).arg(call.elapsed())));
    }
    // The program ends the hung request as it goes: so do we, before the
    // next row asks again.
    say("quit");
    QVERIFY(m_sim.waitForFinished(waitMs));
    QTest::qWait(100);
}

QTEST_GUILESS_MAIN(TstPultexSocket)
#include "tst_pultex_socket.moc"
