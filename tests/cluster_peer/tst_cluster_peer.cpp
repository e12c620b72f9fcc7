// The DX-cluster client against a scripted cluster: cluster_peer.py, a small
// asyncio server on 127.0.0.1 that plays each session from a script, takes
// further text and closes on cue, and logs what it received and when it
// accepted and closed each session. The client reads lines however the
// network cuts them, logs in once at the first prompt, keeps spots whose
// comment holds a prompt word or a colon, pauses 1, 2, 4, 8 s before it
// connects again, retries a server that refused it, and leaves a server
// alone while "Enable" is off.

#include "ClusterConnect.h"
#include "ClusterServer.h"
#include "SpotServer.h"
#include "SpotSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bounds of the waits: the sanitized client on a loaded machine, and the
// peer's interpreter starting.
constexpr int Wait = 120000;
const QByteArray Login("\xff\xfe\x01K1ABC\n");
const QByteArray Sentinel("DX de W3LPL:     7001.0  SENTINEL     cq                0000Z\r\n");

QByteArray json(const QByteArray& text)
{
    QByteArray out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += '\\' + QByteArray(1, c);
        else if (u < 0x20 || u >= 0x7f)
            out += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out + '"';
}

// The scripted cluster: cluster_peer.py run by python3, its events read from
// its standard output.
class Peer : public QObject
{
public:
    ~Peer() override
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("{\"quit\": true}\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(Wait))
            m_process.kill();
        m_process.waitForFinished(Wait);
    }

    // Starts the peer with a script (a JSON list of sessions' steps) on a
    // port (0: any) and waits until it listens.
    bool start(const QByteArray& script, quint16 port = 0)
    {
        if (!m_dir.isValid())
            return false;
        const QString scriptFile = m_dir.filePath(QStringLiteral("script.json"));
        QFile f(scriptFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
            return false;
        f.close();
        // Debian's interpreter: the peer needs nothing beyond its standard library.
        const QString python = QStringLiteral("/usr/bin/python3");
        QString name = QStringLiteral("peer-%1-%2.log")
                           .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                QString::fromLatin1(QTest::currentDataTag()));
        for (QChar& c : name) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
                c = QLatin1Char('_');
        }
        const QString log = QDir::current().filePath(name);
        QFile::remove(log);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        connect(&m_process, &QProcess::readyReadStandardOutput, this, &Peer::read);
        connect(&m_process, &QProcess::readyReadStandardError, this,
                [this] { qWarning().noquote() << "peer:" << m_process.readAllStandardError(); });
        m_process.start(python, {QStringLiteral(CLUSTER_PEER_SCRIPT), QStringLiteral("--port"),
                                 QString::number(port), QStringLiteral("--script"), scriptFile,
                                 QStringLiteral("--log"), log});
        if (!m_process.waitForStarted(Wait))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (m_port == 0 && waited.elapsed() < Wait && m_process.state() == QProcess::Running)
            QTest::qWait(20);
        return m_port != 0;
    }

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1:k1abc :%2").arg(m_port).arg(QColor(Qt::red).rgb()); }
    QString key() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    int sessions() const { return m_accepted.size(); }
    QList<double> accepted() const { return m_accepted; }
    QList<double> closed() const { return m_closed; }
    QByteArray received(int session) const { return m_received.value(session); }
    int sent() const { return m_sent; }

    // Text to the newest session, cut as `split` says ("whole", "bytes").
    void send(const QByteArray& text, const QByteArray& split = "whole")
    {
        const QByteArray how = split == "whole" || split == "bytes" ? json(split) : split;
        m_process.write("{\"send\": " + json(text) + ", \"split\": " + how + "}\n");
    }
    void closeSession() { m_process.write("{\"close\": true}\n"); }

private:
    void read()
    {
        while (m_process.canReadLine()) {
            const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            if (words.size() >= 2 && words.at(0) == "LISTENING")
                m_port = quint16(words.at(1).toUInt());
            else if (words.size() >= 3 && words.at(0) == "ACCEPT")
                m_accepted << words.at(2).toDouble();
            else if (words.size() >= 4 && words.at(0) == "RECV")
                m_received[words.at(1).toInt()] += QByteArray::fromHex(words.at(3));
            else if (words.size() >= 3 && words.at(0) == "CLOSE")
                m_closed << words.at(2).toDouble();
            else if (words.size() >= 1 && words.at(0) == "SENT")
                ++m_sent;
        }
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QList<double> m_accepted;
    QList<double> m_closed;
    QMap<int, QByteArray> m_received;
    int m_sent = 0;
};

QStringList spotCalls()
{
    QStringList out;
    for (const Spot& s : SpotServer::instance()->spots())
        out << s.callsign().trimmed();
    return out;
}

QList<int> statuses(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& args : spy)
        out << args.at(1).toInt();
    return out;
}

QString rowStatus(QTableWidget* table, const QString& key)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0) && table->item(row, 0)->text() == key) {
            QWidget* cell = table->cellWidget(row, 0);
            return cell ? cell->findChild<QLabel*>()->text() : QString();
        }
    }
    return QString();
}

// A port nothing listens on (taken and let go again).
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

class TestClusterPeer : public QObject
{
    Q_OBJECT
private slots:
    void init() { SpotServer::instance()->clear(); }

    // A prompt and a spot line as the network may cut them: the callsign
    // goes once, the spot is whole. A greeting that names the "DX cluster
    // node" holds "dx" and "de" and is still a prompt.
    void cutAnywhere_data()
    {
        const QByteArray plain("\xff\xfb\x01Welcome\r\nPlease enter your call: ");
        const QByteArray node("\xff\xfb\x01Welcome to the DX cluster node, please enter your call: ");
        QTest::addColumn<QByteArray>("prompt");
        QTest::addColumn<QByteArray>("promptSplit");
        QTest::addColumn<QByteArray>("lineSplit");
        QTest::newRow("byte by byte") << plain << QByteArray("\"bytes\"") << QByteArray("\"bytes\"");
        QTest::newRow("pieces of 3 and 7") << plain << QByteArray("[3, 7]") << QByteArray("[3, 7]");
        QTest::newRow("whole") << plain << QByteArray("\"whole\"") << QByteArray("\"whole\"");
        QTest::newRow("DX cluster node prompt, whole") << node << QByteArray("\"whole\"") << QByteArray("\"whole\"");
        QTest::newRow("DX cluster node prompt, byte by byte")
            << node << QByteArray("\"bytes\"") << QByteArray("\"bytes\"");
        QTest::newRow("DX cluster node prompt with its line end")
            << QByteArray(node.trimmed() + "\r\n") << QByteArray("\"whole\"") << QByteArray("\"whole\"");
    }
    void cutAnywhere()
    {
        QFETCH(QByteArray, prompt);
        QFETCH(QByteArray, promptSplit);
        QFETCH(QByteArray, lineSplit);
        Peer peer;
        QVERIFY(peer.start("[[{\"send\": " + json(prompt) +
                           ", \"split\": " + promptSplit + "}, {\"expect\": \"K1ABC\\n\"}, {\"send\": " +
                           json("DX de W1AW:  14025.5  k1abc  cq  1234Z\r\n") + ", \"split\": " + lineSplit + "}]]"));
        ClusterConnect connection;
        QSignalSpy reports(&connection, &ClusterConnect::connectStatusChanged);
        QVERIFY(connection.open(peer.address()));
        QTRY_COMPARE_WITH_TIMEOUT(spotCalls(), QStringList{QStringLiteral("K1ABC")}, Wait);
        const Spot spot = SpotServer::instance()->spots().first();
        QCOMPARE(spot.callsign(), QStringLiteral("  K1ABC  "));
        QCOMPARE(spot.frequency(), 14025500ULL);
        QCOMPARE(spot.mode(), QStringLiteral("LSB"));
        QCOMPARE(spot.text(), QStringLiteral("Telnet"));
        QCOMPARE(spot.colour(), QColor(Qt::red));
        peer.send(Sentinel);
        QTRY_COMPARE_WITH_TIMEOUT(spotCalls().size(), 2, Wait);
        QCOMPARE(spotCalls(), (QStringList{QStringLiteral("K1ABC"), QStringLiteral("SENTINEL")}));
        QCOMPARE(peer.received(0), Login);
        QCOMPARE(statuses(reports), (QList<int>{ClusterConnect::Authorization, ClusterConnect::Working}));
        QCOMPARE(peer.sessions(), 1);
    }

    // After the login, text from the server; then a sentinel spot, so every
    // spot before it has arrived. The callsign never goes a second time.
    void afterLogin_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("split");
        QTest::addColumn<QStringList>("spots");
        QTest::newRow("two lines in one segment")
            << QByteArray("DX de W1AW: 14025.5 k1abc cq 1234Z\r\nDX de W3LPL: 7010.0 dl1xyz 599 1235Z\r\n")
            << QByteArray("whole") << QStringList{"K1ABC", "DL1XYZ"};
        QTest::newRow("three lines, bare LF, cut across them")
            << QByteArray("DX de W1AW: 14025.5 k1abc cq 1234Z\nDX de W3LPL: 7010.0 dl1xyz 599 1235Z\n"
                          "DX de W3LPL: 3510.0 ja1abc 599 1236Z\n")
            << QByteArray("[50, 20]") << QStringList{"K1ABC", "DL1XYZ", "JA1ABC"};
        QTest::newRow("call me") << QByteArray("DX de W1AW: 14025.5 k1abc call me 1234Z\r\n") << QByteArray("whole")
                                 << QStringList{"K1ABC"};
        QTest::newRow("please enter and login in the comment")
            << QByteArray("DX de W1AW: 14025.5 k1abc please enter login 1234Z\r\n") << QByteArray("bytes")
            << QStringList{"K1ABC"};
        QTest::newRow("colon in the comment") << QByteArray("DX de W1AW: 14025.5 k1abc up 2: qsx 14027 12:34Z\r\n")
                                              << QByteArray("whole") << QStringList{"K1ABC"};
        QTest::newRow("a prompt again") << QByteArray("login: ") << QByteArray("whole") << QStringList{};
        QTest::newRow("no spot: two words") << QByteArray("DX de W1AW: 14025.5 k1abc\r\n") << QByteArray("whole")
                                            << QStringList{};
    }
    void afterLogin()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, split);
        QFETCH(QStringList, spots);
        Peer peer;
        QVERIFY(peer.start("[[{\"send\": \"login: \"}]]"));
        ClusterConnect connection;
        QVERIFY(connection.open(peer.address()));
        QTRY_COMPARE_WITH_TIMEOUT(peer.received(0), QByteArray("K1ABC\n"), Wait);
        peer.send(text, split);
        // The sentinel on a line of its own, whatever the text left open.
        peer.send("\r\n" + Sentinel);
        QTRY_VERIFY_WITH_TIMEOUT(spotCalls().contains(QStringLiteral("SENTINEL")), Wait);
        QCOMPARE(spotCalls(), spots + QStringList{QStringLiteral("SENTINEL")});
        QCOMPARE(peer.received(0), QByteArray("K1ABC\n"));
        QCOMPARE(peer.sessions(), 1);
    }

    // The peer closes every session at the login: the client waits 1, 2, 4
    // and 8 s (within 15 %) from each close to its next session.
    void pausesDouble()
    {
        Peer peer;
        QVERIFY(peer.start("[[{\"send\": \"login: \"}, {\"expect\": \"\\n\"}, {\"close\": true}]]"));
        ClusterConnect connection;
        QSignalSpy reports(&connection, &ClusterConnect::connectStatusChanged);
        QVERIFY(connection.open(peer.address()));
        QTRY_VERIFY_WITH_TIMEOUT(peer.sessions() >= 5, Wait);
        connection.close();
        const QList<double> accepted = peer.accepted();
        const QList<double> closed = peer.closed();
        QVERIFY(closed.size() >= 4);
        const double expected[] = {1.0, 2.0, 4.0, 8.0};
        for (int i = 0; i < 4; ++i) {
            const double pause = accepted.at(i + 1) - closed.at(i);
            QVERIFY2(pause >= expected[i] * 0.85 && pause <= expected[i] * 1.15,
                     qPrintable(QStringLiteral("pause %1: %2 s").arg(i).arg(pause)));
            QCOMPARE(peer.received(i), Login.mid(3));
        }
        // Each session: logged in, dropped, connecting again.
        QCOMPARE(statuses(reports).mid(0, 7), (QList<int>{1, 3, 0, 1, 3, 0, 1}));
        QCOMPARE(statuses(reports).last(), int(ClusterConnect::Disconnected));
    }

    // A session that lasted a minute starts the pauses from one second
    // again: closes at the login give 1 and 2 s, then a session of 61 s is
    // followed by a pause of 1 s, not 4 s.
    void pausesStartAgainAfterAMinute()
    {
        Peer peer;
        const QByteArray brief = "[{\"send\": \"login: \"}, {\"expect\": \"\\n\"}, {\"close\": true}]";
        const QByteArray minute =
            "[{\"send\": \"login: \"}, {\"expect\": \"\\n\"}, {\"sleep\": 61}, {\"close\": true}]";
        QVERIFY(peer.start("[" + brief + ", " + brief + ", " + minute + ", " + brief + "]"));
        ClusterConnect connection;
        QVERIFY(connection.open(peer.address()));
        QTRY_VERIFY_WITH_TIMEOUT(peer.sessions() >= 4, Wait + 61000);
        connection.close();
        const QList<double> accepted = peer.accepted();
        const QList<double> closed = peer.closed();
        const double expected[] = {1.0, 2.0, 1.0};
        for (int i = 0; i < 3; ++i) {
            const double pause = accepted.at(i + 1) - closed.at(i);
            QVERIFY2(pause >= expected[i] * 0.85 && pause <= expected[i] * 1.15,
                     qPrintable(QStringLiteral("pause %1: %2 s").arg(i).arg(pause)));
        }
        QVERIFY(closed.at(2) - accepted.at(2) >= 60.0);
    }

    // A server that refuses shows "refused" and is tried again: once it
    // listens, the client comes and logs in.
    void refusedIsRetried()
    {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        ClusterConnect connection;
        QSignalSpy reports(&connection, &ClusterConnect::connectStatusChanged);
        QVERIFY(connection.open(QStringLiteral("127.0.0.1:%1:K1ABC:1").arg(port)));
        QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), Wait);
        QCOMPARE(reports.first().at(0).toString(), QStringLiteral("127.0.0.1:%1").arg(port));
        QCOMPARE(reports.first().at(1).toInt(), int(ClusterConnect::Refused));
        // Tried again and refused again: connecting, then refused.
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() >= 3, Wait);
        QCOMPARE(statuses(reports).mid(0, 3), (QList<int>{ClusterConnect::Refused, ClusterConnect::Connecting,
                                                          ClusterConnect::Refused}));
        Peer peer;
        QVERIFY(peer.start("[[{\"send\": \"login: \"}]]", port));
        QTRY_COMPARE_WITH_TIMEOUT(peer.received(0), QByteArray("K1ABC\n"), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(statuses(reports).last(), int(ClusterConnect::Authorization), Wait);
        QCOMPARE(peer.sessions(), 1);
    }

    // A server that accepts and never sends: its row shows that the client
    // waits for the login, then, after ClusterConnect::PromptMs, that no
    // prompt came; the connection is closed and made again, and a prompt on
    // the new one is answered.
    void silentServerIsToldAndRetried()
    {
        auto* page = qobject_cast<SpotSettings*>(SpotServer::instance()->options());
        QVERIFY(page);
        QVERIFY(ClusterServer::instance()->isRunning());
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        auto* enable = page->findChild<QCheckBox*>(QStringLiteral("chbEnable"));
        // "Enable" goes off again whatever the outcome.
        const auto off = qScopeGuard([enable] { enable->setChecked(false); });
        Peer peer;
        QVERIFY(peer.start("[[{\"sleep\": 600}], [{\"send\": \"login: \"}]]"));
        page->findChild<QLineEdit*>(QStringLiteral("leCallsing"))->setText(QStringLiteral("k1abc"));
        page->findChild<QLineEdit*>(QStringLiteral("leAddress"))->setText(peer.key());
        page->findChild<QPushButton*>(QStringLiteral("pbAdd"))->click();
        enable->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(peer.sessions(), 1, Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, peer.key()), QStringLiteral("waiting for the login"), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, peer.key()), QStringLiteral("no login prompt, trying again"),
                                  Wait + ClusterConnect::PromptMs);
        QTRY_COMPARE_WITH_TIMEOUT(peer.closed().size(), 1, Wait);
        // The first session lasted the bound, not less (a coarse timer may
        // be 5 % early).
        QVERIFY2(peer.closed().at(0) - peer.accepted().at(0) >= ClusterConnect::PromptMs / 1000.0 * 0.9,
                 qPrintable(QString::number(peer.closed().at(0) - peer.accepted().at(0))));
        QTRY_COMPARE_WITH_TIMEOUT(peer.received(1), QByteArray("K1ABC\n"), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, peer.key()), QStringLiteral("authorization"), Wait);
        QCOMPARE(peer.received(0), QByteArray());
        enable->setChecked(false);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, peer.key()), QStringLiteral("disconnect"), Wait);
    }

    // Through the settings page and the cluster thread: a server added while
    // "Enable" is off shows "disconnect" and hears nothing in 5 s; "Enable"
    // brings the client; a refused server's row shows "refused".
    void enableOffLeavesTheServerAlone()
    {
        auto* page = qobject_cast<SpotSettings*>(SpotServer::instance()->options());
        QVERIFY(page);
        QVERIFY(ClusterServer::instance()->isRunning());
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        auto* enable = page->findChild<QCheckBox*>(QStringLiteral("chbEnable"));
        auto add = [&](const QString& key) {
            page->findChild<QLineEdit*>(QStringLiteral("leCallsing"))->setText(QStringLiteral("k1abc"));
            page->findChild<QLineEdit*>(QStringLiteral("leAddress"))->setText(key);
            page->findChild<QPushButton*>(QStringLiteral("pbAdd"))->click();
        };
        Peer peer;
        QVERIFY(peer.start("[[{\"send\": \"login: \"}]]"));
        QVERIFY(!enable->isChecked());
        add(peer.key());
        QCOMPARE(rowStatus(table, peer.key()), QStringLiteral("connecting"));
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, peer.key()), QStringLiteral("disconnect"), Wait);
        QTest::qWait(5000);
        QCOMPARE(peer.sessions(), 0);

        const QString refusing = QStringLiteral("127.0.0.1:%1").arg(freePort());
        add(refusing);
        enable->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(peer.received(0), QByteArray("K1ABC\n"), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, peer.key()), QStringLiteral("authorization"), Wait);
        // Refused at once and again after each pause; the row says so.
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, refusing), QStringLiteral("refused"), Wait);
        enable->setChecked(false);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(table, peer.key()), QStringLiteral("disconnect"), Wait);
        QCOMPARE(peer.sessions(), 1);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestClusterPeer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cluster_peer.moc"
