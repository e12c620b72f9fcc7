// The DX-cluster client against a cluster played by a QTcpServer on
// 127.0.0.1: the login with the callsign (once), received text cut into
// lines, spot lines into the spot store, the lines that give no spot,
// reconnection after the server drops, the settings page driving the cluster
// thread (add, "Enable" off and on, delete) and its bounds on the stored
// server count; servers that flood or never read, against the connection
// on a thread of its own as the cluster thread keeps it. The test ends with a connection open: the thread must stop and
// join when the application object goes, without a leak or a hang.

#include "ClusterConnect.h"
#include "ClusterServer.h"
#include "FloodPeer.h"
#include "QueueConcurrent.h"
#include "SpotServer.h"
#include "SpotSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <thread>

namespace {

constexpr int Wait = 60000;
const QColor ServerColour(62, 211, 183);

// A cluster: every session is greeted with an offer to echo and a login
// prompt; what each session's client wrote is kept.
class Cluster : public QObject
{
public:
    explicit Cluster(QByteArray prompt = QByteArray("\xff\xfb\x01Please enter your login: "))
        : m_prompt(std::move(prompt))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_sessions.append(s);
                m_received.append(QByteArray());
                const int i = m_sessions.size() - 1;
                connect(s, &QTcpSocket::readyRead, this, [this, s, i] { m_received[i] += s->readAll(); });
                s->write(m_prompt);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    QString key() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    int sessions() const { return m_sessions.size(); }
    QByteArray received(int i) const { return i < m_received.size() ? m_received.at(i) : QByteArray(); }
    bool closed(int i) const { return m_sessions.at(i)->state() == QAbstractSocket::UnconnectedState; }
    void send(const QByteArray& text) { m_sessions.last()->write(text); }
    void drop() { m_sessions.last()->disconnectFromHost(); }

private:
    QTcpServer m_server;
    QByteArray m_prompt;
    QList<QTcpSocket*> m_sessions;
    QList<QByteArray> m_received;
};

QList<int> statuses(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& args : spy)
        out << args.at(1).toInt();
    return out;
}

QStringList spotCalls()
{
    QStringList out;
    for (const Spot& s : SpotServer::instance()->spots())
        out << s.callsign().trimmed();
    return out;
}

QString rowStatus(QTableWidget* table, int row)
{
    QWidget* cell = table->cellWidget(row, 0);
    return cell ? cell->findChild<QLabel*>()->text() : QString();
}

// The child run of exitWithOpenConnection(): the client connects to the
// cluster at `port`, and the program ends as soon as a spot arrived, with
// the connection still open.
int runUntilFirstSpot(int& argc, char** argv, quint16 port)
{
    QApplication app(argc, argv);
    ClusterServer* client = ClusterServer::instance();
    QObject::connect(SpotServer::instance(), &SpotServer::changed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    client->setConnectAll(true);
    client->addConnect(QStringLiteral("127.0.0.1:%1:K1ABC").arg(port), QColor(Qt::red));
    return app.exec();
}

// One cluster connection on a thread of its own, made, opened and deleted
// there, as the cluster thread keeps its connections.
class ClusterThread
{
public:
    explicit ClusterThread(const QString& address)
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_context,
            [this, address] {
                m_connection = new ClusterConnect;
                m_connection->open(address);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ClusterThread()
    {
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                m_connection->close();
                delete m_connection;
                delete m_context;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    ClusterConnect* m_connection = nullptr;
};

const QByteArray Sentinel("DX de W3LPL:     7001.0  SENTINEL     cq                0000Z\r\n");

} // namespace

class TestCluster : public QObject
{
    Q_OBJECT
private slots:
    void init() { SpotServer::instance()->clear(); }

    // The requests' queue: first in, first out; an empty queue gives
    // nothing after its time-out; a push from another thread wakes a taker.
    void queueHandsOver()
    {
        using namespace std::chrono_literals;
        Kestrova::QueueConcurrent<QString> queue;
        QString taken;
        QVERIFY(queue.empty());
        QVERIFY(!queue.tryPop(taken, 1ms));
        queue.push(QStringLiteral("a"));
        queue.push(QStringLiteral("b"));
        QVERIFY(!queue.empty());
        QVERIFY(queue.tryPop(taken, 1ms));
        QCOMPARE(taken, QStringLiteral("a"));
        QVERIFY(queue.tryPop(taken, 1ms));
        QCOMPARE(taken, QStringLiteral("b"));
        QVERIFY(queue.empty());
        std::thread pusher([&] { queue.push(QStringLiteral("late")); });
        QVERIFY(queue.tryPop(taken, std::chrono::milliseconds(Wait)));
        pusher.join();
        QCOMPARE(taken, QStringLiteral("late"));
    }

    // One line as the client reads it, its line end taken off, before the
    // session's login and after it.
    void readLine_data()
    {
        using L = ClusterConnect::Line;
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<qulonglong>("hz");
        QTest::newRow("login prompt") << "Please enter your login: " << int(L::Login) << int(L::Other) << QString()
                                      << 0ULL;
        QTest::newRow("callsign prompt, any case") << "Your CALL?" << int(L::Login) << int(L::Other) << QString()
                                                   << 0ULL;
        // "DX" and "de" (in "node") do not hide the prompt.
        QTest::newRow("prompt naming the DX cluster node")
            << "Welcome to the DX cluster node, please enter your call:" << int(L::Login) << int(L::SpotLike)
            << QString() << 0ULL;
        QTest::newRow("prompt with DX de, any case") << "dx DE LOGIN" << int(L::Login) << int(L::SpotLike)
                                                     << QString() << 0ULL;
        QTest::newRow("spot, tenth of a kHz, lower-case call")
            << "DX de W3LPL:     14025.1  k1xyz        CQ                1234Z" << int(L::Spot) << int(L::Spot)
            << "K1XYZ" << 14025100ULL;
        QTest::newRow("spot, whole kHz") << "dx DE DL0ABC-#: 7003 dl1abc 599 0123Z" << int(L::Spot) << int(L::Spot)
                                         << "DL1ABC" << 7003000ULL;
        QTest::newRow("frequency no number")
            << "DX de W3LPL: abc k1xyz cq 1234Z" << int(L::SpotLike) << int(L::SpotLike) << QString() << 0ULL;
        QTest::newRow("colon in the comment") << "DX de W3LPL: 14025.0 K1XYZ up 12:34 1234Z" << int(L::Spot)
                                              << int(L::Spot) << "K1XYZ" << 14025000ULL;
        QTest::newRow("colons in comment and time") << "DX de W3LPL: 21074.5 ja1xyz ft8: -12 dB 12:34Z"
                                                    << int(L::Spot) << int(L::Spot) << "JA1XYZ" << 21074500ULL;
        // What is left of an answered prompt on the line of the next spot.
        QTest::newRow("the rest of a prompt before DX de")
            << " your call: DX de W1AW: 14025.5 k1abc cq 1234Z" << int(L::Login) << int(L::Spot) << "K1ABC"
            << 14025500ULL;
        QTest::newRow("no colon") << "DX de W3LPL 14025.0 K1XYZ cq 1234Z" << int(L::SpotLike) << int(L::SpotLike)
                                  << QString() << 0ULL;
        QTest::newRow("two words after the colon")
            << "DX de W3LPL: 14025.0 K1XYZ" << int(L::SpotLike) << int(L::SpotLike) << QString() << 0ULL;
        // Before the login a prompt word makes a prompt of any line; after
        // it, a spot line is a spot whatever its comment says.
        QTest::newRow("call in the comment") << "DX de W3LPL: 14025.0 K1XYZ call me 1234Z" << int(L::Login)
                                             << int(L::Spot) << "K1XYZ" << 14025000ULL;
        QTest::newRow("login in the comment") << "DX de W3LPL: 7010.0 K1XYZ login? 1234Z" << int(L::Login)
                                              << int(L::Spot) << "K1XYZ" << 7010000ULL;
        QTest::newRow("neither") << "Hello, 73!" << int(L::Other) << int(L::Other) << QString() << 0ULL;
        // Numbers that are no frequency: converting them would be undefined.
        QTest::newRow("negative") << "DX de W3LPL: -7025.0 K1XYZ cq 1234Z" << int(L::SpotLike) << int(L::SpotLike)
                                  << QString() << 0ULL;
        QTest::newRow("nan") << "DX de W3LPL: nan K1XYZ cq 1234Z" << int(L::SpotLike) << int(L::SpotLike)
                             << QString() << 0ULL;
        QTest::newRow("inf") << "DX de W3LPL: inf K1XYZ cq 1234Z" << int(L::SpotLike) << int(L::SpotLike)
                             << QString() << 0ULL;
        QTest::newRow("beyond 64 bits") << "DX de W3LPL: 1e300 K1XYZ cq 1234Z" << int(L::SpotLike)
                                        << int(L::SpotLike) << QString() << 0ULL;
        QTest::newRow("frequency 0") << "DX de W3LPL: 0 K1XYZ cq 1234Z" << int(L::Spot) << int(L::Spot) << "K1XYZ"
                                     << 0ULL;
        // Callsigns a server may send: one longer than any real callsign,
        // or holding a control character or a byte that was no text, gives
        // no spot.
        QTest::newRow("callsign of 12") << "DX de W3LPL: 7010.0 dl1abc/qrpx cq 1234Z" << int(L::Spot) << int(L::Spot)
                                        << "DL1ABC/QRPX" << 7010000ULL;
        QTest::newRow("callsign of 100") << "DX de W3LPL: 7010.0 " + QString(100, QLatin1Char('k')) + " cq 1234Z"
                                         << int(L::SpotLike) << int(L::SpotLike) << QString() << 0ULL;
        QTest::newRow("callsign of 10000") << "DX de W3LPL: 7010.0 " + QString(10000, QLatin1Char('k')) + " cq 1234Z"
                                           << int(L::SpotLike) << int(L::SpotLike) << QString() << 0ULL;
        QTest::newRow("callsign with a control byte") << QStringLiteral("DX de W3LPL: 7010.0 k1\x01abc cq 1234Z")
                                                      << int(L::SpotLike) << int(L::SpotLike) << QString() << 0ULL;
        QTest::newRow("callsign with a byte that was no text")
            << QStringLiteral("DX de W3LPL: 7010.0 k1") + QChar(QChar::ReplacementCharacter) + "abc cq 1234Z"
            << int(L::SpotLike) << int(L::SpotLike) << QString() << 0ULL;
    }
    void readLine()
    {
        QFETCH(QString, line);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, callsign);
        QFETCH(qulonglong, hz);
        using L = ClusterConnect::Line;
        for (const bool loggedIn : {false, true}) {
            const int kind = loggedIn ? after : before;
            const L read = ClusterConnect::readLine(line, loggedIn);
            QCOMPARE(int(read.kind), kind);
            // Only a spot has a callsign and a frequency.
            QCOMPARE(read.callsign, kind == int(L::Spot) ? callsign : QString());
            QCOMPARE(read.hz, kind == int(L::Spot) ? hz : 0ULL);
        }
        QCOMPARE(ClusterConnect::isPrompt(line), before == int(L::Login));
    }

    // Received text into lines: CR, LF or both end one, empty lines are
    // none, the unfinished rest waits for the next piece.
    void takeLines_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("rest");
        QTest::newRow("one line") << QStringList{"abc\r\n"} << QStringList{"abc"} << QString();
        QTest::newRow("two in one piece") << QStringList{"a\r\nb\r\n"} << QStringList{"a", "b"} << QString();
        QTest::newRow("split in the middle") << QStringList{"DX de", " W1AW: 1\r\n"} << QStringList{"DX de W1AW: 1"}
                                             << QString();
        QTest::newRow("split between CR and LF") << QStringList{"a\r", "\nb"} << QStringList{"a"} << "b";
        QTest::newRow("bare LF and bare CR") << QStringList{"a\nb\rc"} << QStringList{"a", "b"} << "c";
        QTest::newRow("prompt without line end") << QStringList{"hello\r\n", "login: "} << QStringList{"hello"}
                                                 << "login: ";
        QTest::newRow("empty lines") << QStringList{"\r\n\r\n\n"} << QStringList{} << QString();
    }
    void takeLines()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, lines);
        QFETCH(QString, rest);
        QString pending;
        QStringList taken;
        for (const QString& piece : pieces) {
            pending += piece;
            taken += ClusterConnect::takeLines(pending);
        }
        QCOMPARE(taken, lines);
        QCOMPARE(pending, rest);
    }

    // Address texts that make no connection.
    void openRefuses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("three parts") << "127.0.0.1:7300:K1ABC";
        QTest::newRow("five parts") << "127.0.0.1:7300:K1ABC:1:2";
        QTest::newRow("an empty part does not count") << "127.0.0.1::7300:K1ABC";
        QTest::newRow("port a word") << "127.0.0.1:telnet:K1ABC:4282307511";
        QTest::newRow("port 0") << "127.0.0.1:0:K1ABC:4282307511";
        QTest::newRow("port beyond 16 bits") << "127.0.0.1:70000:K1ABC:4282307511";
    }
    void openRefuses()
    {
        QFETCH(QString, address);
        ClusterConnect connection;
        QSignalSpy status(&connection, &ClusterConnect::connectStatusChanged);
        QVERIFY(!connection.open(address));
        QVERIFY(!connection.isOpen());
        // Not open: closing reports nothing.
        connection.close();
        QCOMPARE(status.count(), 0);
    }

    void openTakesTheParts()
    {
        ClusterConnect connection;
        QVERIFY(connection.open(QStringLiteral("127.0.0.1:7300:K1ABC:4282307511")));
        QVERIFY(connection.isOpen());
        QCOMPARE(connection.key(), QStringLiteral("127.0.0.1:7300"));
        QCOMPARE(connection.address(), QStringLiteral("127.0.0.1:7300:K1ABC:4282307511"));
        QCOMPARE(connection.color(), ServerColour);
        // Open already: a second address changes nothing.
        QVERIFY(connection.open(QStringLiteral("other:23:K2ABC:1")));
        QCOMPARE(connection.key(), QStringLiteral("127.0.0.1:7300"));
    }

    // After the login, one block from the server; then a spot line that
    // always gives a spot, so every earlier spot has arrived by then.
    void session_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("spot");
        QTest::addColumn<qulonglong>("hz");
        QTest::addColumn<int>("status");
        QTest::newRow("spot line") << QByteArray("DX de W3LPL:     14025.1  k1xyz        CQ        1234Z\r\n")
                                   << "K1XYZ" << 14025100ULL << int(ClusterConnect::Working);
        QTest::newRow("frequency no number") << QByteArray("DX de W3LPL: 14O25.1 k1xyz CQ 1234Z\r\n") << QString()
                                             << 0ULL << int(ClusterConnect::Working);
        QTest::newRow("two words only") << QByteArray("DX de W3LPL: 14025.1 k1xyz\r\n") << QString() << 0ULL
                                        << int(ClusterConnect::Working);
        QTest::newRow("call in the comment: a spot, no login again")
            << QByteArray("DX de W3LPL: 14025.1 k1xyz call me 1234Z\r\n") << "K1XYZ" << 14025100ULL
            << int(ClusterConnect::Working);
        QTest::newRow("colon in the comment")
            << QByteArray("DX de W3LPL: 14025.1 k1xyz up 2: QSX 14027\r\n") << "K1XYZ" << 14025100ULL
            << int(ClusterConnect::Working);
        QTest::newRow("a second prompt: no login again") << QByteArray("login:\r\n") << QString() << 0ULL
                                                         << int(ClusterConnect::Authorization);
        QTest::newRow("no spot, no prompt") << QByteArray("Hello, 73!\r\n") << QString() << 0ULL
                                            << int(ClusterConnect::Authorization);
    }
    void session()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, spot);
        QFETCH(qulonglong, hz);
        QFETCH(int, status);
        Cluster cluster;
        QVERIFY(cluster.listen());
        ClusterConnect connection;
        QSignalSpy reports(&connection, &ClusterConnect::connectStatusChanged);
        const QColor colour(10, 20, 30);
        QVERIFY(connection.open(QStringLiteral("127.0.0.1:%1: k1abc :%2").arg(cluster.port()).arg(colour.rgb())));
        // The echo offer is refused, the callsign goes trimmed and upper-cased.
        QTRY_COMPARE_WITH_TIMEOUT(cluster.received(0), QByteArray("\xff\xfe\x01K1ABC\n"), Wait);
        QCOMPARE(statuses(reports), QList<int>{ClusterConnect::Authorization});
        QCOMPARE(reports.first().first().toString(), cluster.key());

        cluster.send(block);
        if (status == ClusterConnect::Working)
            QTRY_COMPARE_WITH_TIMEOUT(statuses(reports).last(), status, Wait);
        cluster.send(Sentinel);
        QTRY_VERIFY_WITH_TIMEOUT(spotCalls().contains(QStringLiteral("SENTINEL")), Wait);
        const QList<Spot> spots = SpotServer::instance()->spots();
        QCOMPARE(spots.size(), spot.isEmpty() ? 1 : 2);
        if (!spot.isEmpty()) {
            const Spot& first = spots.first();
            QCOMPARE(first.callsign(), QStringLiteral("  %1  ").arg(spot));
            QCOMPARE(first.frequency(), hz);
            QCOMPARE(first.mode(), QStringLiteral("LSB"));
            QCOMPARE(first.text(), QStringLiteral("Telnet"));
            QCOMPARE(first.colour(), colour);
        }
        QCOMPARE(spots.last().frequency(), 7001000ULL);
        // The callsign went once, at the first prompt.
        QCOMPARE(cluster.received(0), QByteArray("\xff\xfe\x01K1ABC\n"));
        QCOMPARE(statuses(reports).count(ClusterConnect::Authorization), 1);
    }

    // The server drops an established session: reported as closed, then
    // connecting, and the new session logs in again. A user's close() is
    // not followed by a reconnection.
    void reconnectAfterDrop()
    {
        Cluster cluster;
        QVERIFY(cluster.listen());
        ClusterConnect connection;
        QSignalSpy reports(&connection, &ClusterConnect::connectStatusChanged);
        QVERIFY(connection.open(QStringLiteral("127.0.0.1:%1:K1ABC:1").arg(cluster.port())));
        QTRY_COMPARE_WITH_TIMEOUT(cluster.received(0), QByteArray("\xff\xfe\x01K1ABC\n"), Wait);
        cluster.drop();
        QTRY_COMPARE_WITH_TIMEOUT(cluster.received(1), QByteArray("\xff\xfe\x01K1ABC\n"), Wait);
        QCOMPARE(statuses(reports), (QList<int>{1, 3, 0, 1}));

        connection.close();
        QVERIFY(!connection.isOpen());
        QCOMPARE(statuses(reports), (QList<int>{1, 3, 0, 1, 3}));
        QTRY_VERIFY_WITH_TIMEOUT(cluster.closed(1), Wait);
        // Opened again from its address: the third session is the next one.
        QVERIFY(connection.open(connection.address()));
        QTRY_COMPARE_WITH_TIMEOUT(cluster.received(2), QByteArray("\xff\xfe\x01K1ABC\n"), Wait);
        QCOMPARE(cluster.sessions(), 3);
    }

    // The page, the cluster thread and two clusters: a server added while
    // "Enable" is off reports "disconnect"; "Enable" opens it, spots come
    // in the server's colour, a drop is reconnected, "Enable" off closes
    // and on reopens; a deleted server stays away.
    void pageDrivesTheClusterThread()
    {
        auto* page = qobject_cast<SpotSettings*>(SpotServer::instance()->options());
        QVERIFY(page);
        ClusterServer* client = ClusterServer::instance();
        QVERIFY(client->isRunning());
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        auto* enable = page->findChild<QCheckBox*>(QStringLiteral("chbEnable"));
        auto add = [&](const Cluster& cluster) {
            page->findChild<QLineEdit*>(QStringLiteral("leCallsing"))->setText(QStringLiteral("k1abc"));
            page->findChild<QLineEdit*>(QStringLiteral("leAddress"))->setText(cluster.key());
            page->findChild<QPushButton*>(QStringLiteral("pbAdd"))->click();
        };
        const QByteArray login("\xff\xfe\x01K1ABC\n");

        Cluster first;
        QVERIFY(first.listen());
        QVERIFY(!enable->isChecked());
        add(first);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(rowStatus(table, 0), QStringLiteral("connecting"));
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, 0), QStringLiteral("disconnect"), Wait);

        enable->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(first.received(0), login, Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, 0), QStringLiteral("authorization"), Wait);
        first.send("DX de W3LPL:     10105.0  dl1xyz       cq                1234Z\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(spotCalls(), QStringList{QStringLiteral("DL1XYZ")}, Wait);
        QCOMPARE(SpotServer::instance()->spots().first().colour(), ServerColour);
        QCOMPARE(SpotServer::instance()->spots().first().frequency(), 10105000ULL);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, 0), QStringLiteral("working"), Wait);

        first.drop();
        QTRY_COMPARE_WITH_TIMEOUT(first.received(1), login, Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, 0), QStringLiteral("authorization"), Wait);

        enable->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(first.closed(1), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, 0), QStringLiteral("disconnect"), Wait);
        enable->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(first.received(2), login, Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, 0), QStringLiteral("authorization"), Wait);

        // Deleted (as the page's Delete key does), then "Enable" off and on
        // with a second server: only the second one comes back.
        emit page->deleteConnect(first.key());
        QTRY_VERIFY_WITH_TIMEOUT(first.closed(2), Wait);
        Cluster second;
        QVERIFY(second.listen());
        add(second);
        QTRY_COMPARE_WITH_TIMEOUT(second.received(0), login, Wait);
        enable->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(second.closed(0), Wait);
        enable->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(second.received(1), login, Wait);
        QCOMPARE(first.sessions(), 3);
        // The second connection stays open into the shut-down.
    }

    // A "servers" count outside 0..1000 is a damaged file: no rows, no
    // connections, whatever rows are stored.
    void serverCountBounds_data()
    {
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<int>("rows");
        QTest::newRow("none stored") << QVariant() << 0;
        QTest::newRow("-1") << QVariant(-1) << 0;
        QTest::newRow("0") << QVariant(0) << 0;
        QTest::newRow("2") << QVariant(2) << 2;
        QTest::newRow("1000, two stored") << QVariant(1000) << 2;
        QTest::newRow("1001") << QVariant(1001) << 0;
        QTest::newRow("largest unsigned") << QVariant(4294967295u) << 0;
        QTest::newRow("no number") << QVariant(QStringLiteral("many")) << 0;
    }
    void serverCountBounds()
    {
        QFETCH(QVariant, count);
        QFETCH(int, rows);
        QTemporaryDir dir;
        QSettings settings(dir.path() + QStringLiteral("/s.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("callsign"), QByteArray("DL1ABC"));
        if (count.isValid())
            settings.setValue(QStringLiteral("servers"), count);
        settings.setValue(QStringLiteral("server0"), QByteArray("dx.example.org:7300"));
        settings.setValue(QStringLiteral("server1"), QByteArray("cw.example.org:23"));
        SpotSettings page;
        QSignalSpy connects(&page, &SpotSettings::newConnect);
        page.readSettings(&settings);
        QCOMPARE(page.findChild<QTableWidget*>(QStringLiteral("tableWidget"))->rowCount(), rows);
        QCOMPARE(connects.count(), rows);
    }

    // Servers that flood or never read, for FloodMs: the client's queued
    // bytes stay bounded (the process's memory does not grow), the test's
    // event loop, which draws the spots as the panoramas do (following the
    // store's signal for them), answers all along and is told once a frame
    // at most, the store keeps its maximum and lifetime, and once the flood
    // is over the server's well-formed spot arrives.
    void floods_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<bool>("spots");
        QTest::addColumn<bool>("reads");
        QTest::newRow("spot lines as fast as the socket goes") << QByteArray("Please enter your call: ") << true << true;
        QTest::newRow("option requests, never read") << QByteArray() << false << false;
    }
    void floods()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(bool, spots);
        QFETCH(bool, reads);
        constexpr int FloodMs = 4000;
        constexpr int FrameMs = 18;
        SpotServer* store = SpotServer::instance();
        store->setMaximumSpots(50);
        store->setLifeTime(2);
        FloodPeer::Script script;
        script.greeting = greeting;
        script.linesBeforeFlood = greeting.isEmpty() ? 0 : 1;
        script.chunk = [spots](quint64 n) {
            return spots ? FloodPeer::spotLines("K9ZZ", n * 1000, 1000) : FloodPeer::optionRequests(50);
        };
        script.floodMs = FloodMs;
        script.reads = reads;
        script.after = "\r\nDX de W1AW:     7012.3  K2GOOD       cq                1200Z\r\n";
        FloodPeer peer(script);
        QVERIFY(peer.port() != 0);

        QObject viewer;
        int views = 0;
        int most = 0;
        QElapsedTimer since;
        connect(store, &SpotServer::refreshed, &viewer, [&] {
            if (!since.isValid())
                since.start();
            ++views;
            most = std::max(most, int(store->spots().size()));
        });
        LoopWatch watch;
        {
            ClusterThread cluster(QStringLiteral("127.0.0.1:%1:K1ABC:%2").arg(peer.port()).arg(QColor(Qt::red).rgb()));
            QTRY_VERIFY_WITH_TIMEOUT(peer.floodOver(), Wait);
            const qint64 floodMs = since.isValid() ? since.elapsed() : 0;
            const double grown = watch.growthMb();
            qInfo("%.1f MB of flood sent; memory grew %.1f MB; the loop's longest stop %lld ms; %d views in %lld ms",
                  peer.floodBytes() / 1e6, grown, watch.longestStopMs(), views, floodMs);
            QVERIFY2(peer.floodBytes() > 1000000, "the server flooded");
            QVERIFY2(grown < 150.0, qPrintable(QStringLiteral("%1 MB").arg(grown)));
            QVERIFY2(watch.longestStopMs() < 2000, qPrintable(QString::number(watch.longestStopMs())));
            QVERIFY2(most <= 50, qPrintable(QString::number(most)));
            QVERIFY(store->count() <= 50);
            if (spots)
                QVERIFY2(views > 0 && views <= floodMs / FrameMs + 20, qPrintable(QString::number(views)));
            QTRY_VERIFY_WITH_TIMEOUT(spotCalls().contains(QStringLiteral("K2GOOD")), Wait);
            // The lifetime: the flood's spots are gone two seconds on.
            const auto floodSpots = [] {
                const QStringList calls = spotCalls();
                return std::count_if(calls.cbegin(), calls.cend(),
                                     [](const QString& c) { return c.startsWith(QLatin1Char('W')); });
            };
            QTRY_COMPARE_WITH_TIMEOUT(floodSpots(), 0, Wait);
            QVERIFY2(watch.nowGrowthMb() < 150.0, qPrintable(QString::number(watch.nowGrowthMb())));
        }
        store->setLifeTime(SpotServer::DefaultLifetimeS);
    }

    // A program that ends with a cluster connection open: the thread stops,
    // the session is closed towards the server, and the process exits
    // normally (under the sanitizers: without a leak report).
    void exitWithOpenConnection()
    {
        Cluster cluster;
        QVERIFY(cluster.listen());
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--until-first-spot"), QString::number(cluster.port())});
        QVERIFY(program.waitForStarted(Wait));
        QTRY_COMPARE_WITH_TIMEOUT(cluster.received(0), QByteArray("\xff\xfe\x01K1ABC\n"), Wait);
        cluster.send(Sentinel);
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, Wait);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(cluster.closed(0), Wait);
        QCOMPARE(cluster.sessions(), 1);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--until-first-spot") == 0)
        return runUntilFirstSpot(argc, argv, quint16(QByteArray(argv[2]).toUInt()));
    QApplication app(argc, argv);
    TestCluster test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cluster.moc"
