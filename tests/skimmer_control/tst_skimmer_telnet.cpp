// The skimmer's Telnet client against a Telnet server played on 127.0.0.1:
// the login steps, spot and retune lines, the log, the log-off commands,
// reconnection, and the refused empty address. The reading of one text is
// checked row by row on its own.

#include "SkimmerPeer.h"
#include "WarningBox.h"
#include "SpotServer.h"
#include "TelnetClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(TelnetClient::Line::Kind)

namespace {

const QByteArray prompt = "Please enter your callsign: ";

// What the client reports, taken on the test's thread (the client emits on
// its own).
struct Recorder : QObject
{
    int authorized = 0;
    QStringList log;
    QList<double> retunes;
    explicit Recorder(TelnetClient* client)
    {
        connect(client, &TelnetClient::authorized, this, [this] { ++authorized; }, Qt::QueuedConnection);
        connect(client, &TelnetClient::message, this, [this](const QString& t) { log << t; }, Qt::QueuedConnection);
        connect(client, &TelnetClient::freq, this, [this](double hz) { retunes << hz; }, Qt::QueuedConnection);
    }
};

// The peer, just connected, prompts and takes the callsign, answers it, and
// gets the start command.
bool logIn(SkimmerPeer& peer)
{
    if (!QTest::qWaitFor([&] { return peer.connected(); }, 60000))
        return false;
    peer.write(prompt);
    if (!QTest::qWaitFor([&] { return peer.lines.size() >= 1; }, 60000))
        return false;
    peer.write("Hello DL1ABC\r\n");
    return QTest::qWaitFor([&] { return peer.lines.size() >= 2; }, 60000)
           && peer.lines.mid(0, 2) == QStringList({"DL1ABC", "SKIMMER/START"});
}

} // namespace

class tst_skimmer_telnet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void parse_data();
    void parse();
    void login_data();
    void login();
    void promptAsItComes_data();
    void promptAsItComes();
    void silentServerIsToldAndRetried();
    void spotsRetunesAndTheLog();
    void whatIsLogged_data();
    void whatIsLogged();
    void closeLogsOff();
    void closeWhenNotOpenDoesNothing();
    void reconnectsAndLogsInAgain();
    void emptyHostIsRefused();
    void hostIsUsedTrimmed();
    void lineCutter_data();
    void lineCutter();
    void linesCutBeforeTheLogin();
    void reconnectPausesDouble();
    void closeEndsWithinASecond();
};

void tst_skimmer_telnet::init()
{
    SpotServer::instance()->clear();
}

void tst_skimmer_telnet::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TelnetClient::Line::Kind>("kind");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<qulonglong>("frequency");
    QTest::addColumn<double>("hz");
    using L = TelnetClient::Line;
    QTest::newRow("spot") << "DX de DL1ABC-#:  14025.5  k1xyz  CW 15 dB 22 WPM CQ 1234Z\r\n" << L::Spot
                          << "K1XYZ" << qulonglong(14025500) << 0.0;
    QTest::newRow("spot, three words") << "dx de x: 7001 w1aw cq" << L::Spot << "W1AW" << qulonglong(7001000) << 0.0;
    QTest::newRow("spot, two colons") << "DX de DL1ABC-#: 14025.5 K1XYZ CW 12:34" << L::Dropped << "" << qulonglong(0)
                                      << 0.0;
    QTest::newRow("spot, no colon") << "DX de DL1ABC 14025.5 K1XYZ CW" << L::Dropped << "" << qulonglong(0) << 0.0;
    QTest::newRow("spot, two words") << "DX de DL1ABC: 14025.5 K1XYZ" << L::Dropped << "" << qulonglong(0) << 0.0;
    QTest::newRow("spot, no number") << "DX de DL1ABC: fourteen K1XYZ CW" << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("spot, negative") << "DX de DL1ABC: -14025 K1XYZ CW" << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("spot, beyond any frequency") << "DX de DL1ABC: 1e300 K1XYZ CW" << L::Text << "" << qulonglong(0)
                                                << 0.0;
    QTest::newRow("spot, infinite") << "DX de DL1ABC: inf K1XYZ CW" << L::Text << "" << qulonglong(0) << 0.0;
    // The skimmer's retune line, as it sends it when a station is clicked
    // (with its callsign) or a spot without one; only this form retunes.
    const QString qsy = QStringLiteral("To ALL de SKIMMER <2204Z> : Clicked on \"%1\" at %2");
    QTest::newRow("retune, with a callsign") << qsy.arg("DL1ABC", "14025.52") << L::Retune << "" << qulonglong(0)
                                             << 14025520.0;
    QTest::newRow("retune, no callsign") << qsy.arg("", "7025.10") << L::Retune << "" << qulonglong(0)
                                         << 7025100.0;
    QTest::newRow("retune, line feed") << qsy.arg("K1XYZ/P", "3525") + "\r\n" << L::Retune << "" << qulonglong(0)
                                       << 3525000.0;
    QTest::newRow("retune, other case") << QStringLiteral("to all DE Skimmer <0000z> : clicked ON \"w1aw\" AT 7001.5")
                                        << L::Retune << "" << qulonglong(0) << 7001500.0;
    // Lines of nine or ten words ending in a number that are no retune.
    QTest::newRow("status of 9 words") << "Skimmer status 8 receivers 2 bands tuned near 1911.5" << L::Text << ""
                                       << qulonglong(0) << 0.0;
    QTest::newRow("10 words to all") << "To ALL de SKIMMER: retune 1 2 3 4 7025.10" << L::Text << "" << qulonglong(0)
                                     << 0.0;
    QTest::newRow("9 words") << "a b c d e f g h 7025.10" << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("9 words, filtered") << "a, b; c d! e f g# h 7025.10\r\n" << L::Text << "" << qulonglong(0)
                                       << 0.0;
    QTest::newRow("retune form, no time") << "To ALL de SKIMMER <now> : Clicked on \"DL1ABC\" at 14025.5" << L::Text
                                          << "" << qulonglong(0) << 0.0;
    QTest::newRow("retune form, from another") << "To ALL de DL1ABC <2204Z> : Clicked on \"K1XYZ\" at 14025.5"
                                               << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("retune form, no callsign word") << qsy.arg("many words", "14025.5") << L::Text << ""
                                                   << qulonglong(0) << 0.0;
    QTest::newRow("retune form, not at") << "To ALL de SKIMMER <2204Z> : Clicked on \"DL1ABC\" near 14025.5"
                                         << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("retune, 0 kHz") << qsy.arg("DL1ABC", "0") << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("retune, no number") << qsy.arg("DL1ABC", "fourteen") << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("retune, not finite") << qsy.arg("DL1ABC", "nan") << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("retune, overflows in Hz") << qsy.arg("DL1ABC", "407025.=1e300") << L::Text << "" << qulonglong(0)
                                             << 0.0;
    QTest::newRow("plain text") << "Hello DL1ABC, this is CW Skimmer" << L::Text << "" << qulonglong(0) << 0.0;
    // Callsigns and frequencies a server may send: one longer than any real
    // callsign, or holding a control character or a byte that was no text,
    // is no spot.
    QTest::newRow("callsign of 12") << "DX de SK-#: 7012.3 DL1ABC/QRPX CW" << L::Spot << "DL1ABC/QRPX"
                                    << qulonglong(7012300) << 0.0;
    QTest::newRow("callsign of 100") << "DX de SK-#: 7012.3 " + QString(100, QLatin1Char('K')) + " CW" << L::Text
                                     << "" << qulonglong(0) << 0.0;
    QTest::newRow("callsign of 10000") << "DX de SK-#: 7012.3 " + QString(10000, QLatin1Char('K')) + " CW"
                                       << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("callsign with a control byte") << QStringLiteral("DX de SK-#: 7012.3 K1\x01AB CW") << L::Text
                                                  << "" << qulonglong(0) << 0.0;
    QTest::newRow("callsign with a byte that was no text")
        << QStringLiteral("DX de SK-#: 7012.3 K1") + QChar(QChar::ReplacementCharacter) + "AB CW" << L::Text << ""
        << qulonglong(0) << 0.0;
    QTest::newRow("frequency 0") << "DX de SK-#: 0 K1ABC CW" << L::Spot << "K1ABC" << qulonglong(0) << 0.0;
    QTest::newRow("frequency -1") << "DX de SK-#: -1 K1ABC CW" << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("frequency nan") << "DX de SK-#: nan K1ABC CW" << L::Text << "" << qulonglong(0) << 0.0;
    QTest::newRow("frequency 1e300") << "DX de SK-#: 1e300 K1ABC CW" << L::Text << "" << qulonglong(0) << 0.0;
}

void tst_skimmer_telnet::parse()
{
    QFETCH(QString, text);
    QFETCH(TelnetClient::Line::Kind, kind);
    QFETCH(QString, callsign);
    QFETCH(qulonglong, frequency);
    QFETCH(double, hz);
    const TelnetClient::Line line = TelnetClient::parse(text);
    QCOMPARE(line.kind, kind);
    QCOMPARE(line.callsign, callsign);
    QCOMPARE(qulonglong(line.frequency), frequency);
    QCOMPARE(line.hz, hz);
}

void tst_skimmer_telnet::login_data()
{
    QTest::addColumn<QByteArrayList>("server");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("authorized");
    QTest::newRow("start") << QByteArrayList{prompt, "Hello DL1ABC"} << QStringList{"DL1ABC", "SKIMMER/START"}
                           << true;
    QTest::newRow("password") << QByteArrayList{"LOGIN: ", "PassWord: "} << QStringList{"DL1ABC", "pa ss"} << true;
    QTest::newRow("prompt again") << QByteArrayList{"please ENTER your call", "Your CALL, please?"}
                                  << QStringList{"DL1ABC", "DL1ABC"} << false;
    QTest::newRow("no prompt first") << QByteArrayList{"Welcome"} << QStringList{} << false;
}

void tst_skimmer_telnet::login()
{
    QFETCH(QByteArrayList, server);
    QFETCH(QStringList, sent);
    QFETCH(bool, authorized);
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    TelnetClient client;
    Recorder seen(&client);
    QVERIFY(client.open(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral(" DL1ABC "), QStringLiteral(" pa ss ")));
    QVERIFY(client.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 60000);
    int expected = 0;
    for (const QByteArray& text : server) {
        peer.write(text);
        // Each text waits for its answer, so that each arrives as a chunk of its own.
        if (expected < sent.size()) {
            ++expected;
            QTRY_COMPARE_WITH_TIMEOUT(peer.lines.size(), expected, 60000);
        }
    }
    // A text that is no prompt before the login is read as any line.
    if (sent.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(seen.log, QStringList{"Welcome"}, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(seen.authorized, authorized ? 1 : 0, 60000);
    client.close();
    QCoreApplication::processEvents();
    // Each answer went once; prompts and the login texts are not logged.
    QCOMPARE(peer.lines.mid(0, sent.size()), sent);
    QCOMPARE(seen.authorized, authorized ? 1 : 0);
    if (!sent.isEmpty())
        QVERIFY(seen.log.isEmpty());
}

// The prompt as a server may send it: whole, in two pieces 0.4 s apart,
// one byte a second, or 4 s after the connection while the tab asks to
// retune. The callsign goes out within a second of the prompt's last byte,
// and nothing before it; what the tab sent meanwhile follows the login,
// the latest of it once.
void tst_skimmer_telnet::promptAsItComes_data()
{
    QTest::addColumn<int>("pieceBytes");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("lateMs");
    const int all = int(prompt.size());
    QTest::newRow("whole") << all << 0 << 0;
    QTest::newRow("two pieces 0.4 s apart") << (all + 1) / 2 << 400 << 0;
    QTest::newRow("one byte a second") << 1 << 1000 << 0;
    QTest::newRow("4 s late, a retune meanwhile") << all << 0 << 4000;
}

void tst_skimmer_telnet::promptAsItComes()
{
    QFETCH(int, pieceBytes);
    QFETCH(int, gapMs);
    QFETCH(int, lateMs);
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    TelnetClient client;
    QVERIFY(client.open(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("DL1ABC"), QString()));
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 60000);
    QElapsedTimer late;
    late.start();
    int retunes = 0;
    while (late.elapsed() < lateMs) {
        client.send(QStringLiteral("SKIMMER/LO_FREQ %1").arg(1900000 + retunes++));
        QTest::qWait(200);
    }
    QElapsedTimer sinceLast;
    qint64 longestGapMs = 0;
    for (int at = 0; at < prompt.size(); at += pieceBytes) {
        if (at > 0)
            QTest::qWait(gapMs);
        // Nothing before the prompt's last word (its colon; the blank after
        // it may come later).
        if (at < prompt.trimmed().size())
            QVERIFY2(peer.lines.isEmpty(), qPrintable(QStringLiteral("%1 before byte %2 (the longest gap %3 ms)")
                                                          .arg(peer.lines.join(QLatin1Char('|')))
                                                          .arg(at)
                                                          .arg(longestGapMs)));
        if (at > 0)
            longestGapMs = std::max(longestGapMs, sinceLast.elapsed());
        peer.write(prompt.mid(at, pieceBytes));
        sinceLast.start();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!peer.lines.isEmpty(), 60000);
    const qint64 answeredMs = sinceLast.elapsed();
    QCOMPARE(peer.lines, QStringList{"DL1ABC"});
    QVERIFY2(answeredMs <= 1000, qPrintable(QStringLiteral("%1 ms after the prompt's last byte").arg(answeredMs)));
    peer.write("Hello DL1ABC\r\n");
    QStringList expected{"DL1ABC", "SKIMMER/START"};
    if (retunes > 0)
        expected << QStringLiteral("SKIMMER/LO_FREQ %1").arg(1900000 + retunes - 1);
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines, expected, 60000);
    // The held retune went once.
    QTest::qWait(300);
    QCOMPARE(peer.lines, expected);
    client.close();
}

// A server that accepts and never sends: the log tells that the client
// waits for the login prompt, then that none came within PromptMs; the
// client closes and connects again. A refused server is told as such.
void tst_skimmer_telnet::silentServerIsToldAndRetried()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    // The client's thread tells the states; taken here, in a context that
    // goes (with what is still on its way) after the client.
    qRegisterMetaType<TelnetClient::State>();
    QList<TelnetClient::State> states;
    QObject taker;
    TelnetClient client;
    connect(&client, &TelnetClient::stateChanged, &taker, [&](TelnetClient::State s) { states << s; },
            Qt::QueuedConnection);
    QStringList log;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(client.open(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("DL1ABC"), QString()));
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 60000);
    const auto hasLine = [&](const QString& words) {
        log << client.takeLog();
        return std::any_of(log.cbegin(), log.cend(), [&](const QString& l) { return l.contains(words); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(hasLine(QStringLiteral("connected, waiting for the login prompt")), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(hasLine(QStringLiteral("no login prompt within 20 s; connecting again")),
                             60000 + TelnetClient::PromptMs);
    // Not before the bound (a coarse timer may be 5 % early).
    QVERIFY2(clock.elapsed() >= TelnetClient::PromptMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(peer.connections, 2, 60000);
    QVERIFY(peer.lines.isEmpty());
    // Gone: the next attempts are refused, and the log says so.
    peer.hangUp();
    peer.stopListening();
    QTRY_VERIFY_WITH_TIMEOUT(hasLine(QStringLiteral("could not connect")), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last() == TelnetClient::State::Refused, 60000);
    QVERIFY(states.contains(TelnetClient::State::WaitingForLogin));
    QVERIFY(states.contains(TelnetClient::State::NoPrompt));
    client.close();
}

void tst_skimmer_telnet::spotsRetunesAndTheLog()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    TelnetClient client;
    Recorder seen(&client);
    QVERIFY(client.open(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("DL1ABC"), QString()));
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 60000);
    peer.write(prompt);
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines.size(), 1, 60000);
    peer.write("Hello");
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines.size(), 2, 60000);
    const QByteArray spot = "DX de DL1ABC-#: 14025.5 k1xyz CW 15 dB 22 WPM CQ 1234Z\r\n";
    // The first line after the login only goes to the log.
    peer.write(spot);
    QTRY_COMPARE_WITH_TIMEOUT(seen.log.size(), 1, 60000);
    QCOMPARE(SpotServer::instance()->count(), 0);
    peer.write(spot);
    QTRY_COMPARE_WITH_TIMEOUT(seen.log.size(), 2, 60000);
    const QList<Spot> spots = SpotServer::instance()->spots();
    QCOMPARE(spots.size(), 1);
    QCOMPARE(Spot::key(spots.at(0).callsign()), QStringLiteral("K1XYZ"));
    QCOMPARE(spots.at(0).frequency(), 14025500ull);
    QCOMPARE(spots.at(0).mode(), QStringLiteral("LSB"));
    QCOMPARE(spots.at(0).text(), QStringLiteral("Telnet"));
    // The line as it came, without its line end.
    QCOMPARE(seen.log.at(1), QString::fromLatin1(spot).trimmed());
    peer.write("To ALL de SKIMMER <2204Z> : Clicked on \"DL1ABC\" at 7025.10");
    QTRY_COMPARE_WITH_TIMEOUT(seen.retunes, QList<double>{7025100.0}, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(seen.log.size(), 3, 60000);
    QVERIFY(seen.log.last().contains(QLatin1String("Clicked on \"DL1ABC\" at 7025.10")));
    QCOMPARE(SpotServer::instance()->count(), 1);
    client.close();
}

void tst_skimmer_telnet::whatIsLogged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<int>("spots");
    QTest::newRow("spot") << "DX de SK-#: 7012.3 w1aw CW" << true << 1;
    QTest::newRow("spot that does not split") << "DX de SK-#: 7012.3 W1AW CW 12:34Z" << false << 0;
    QTest::newRow("spot without a number") << "DX de SK-#: x W1AW CW" << true << 0;
    QTest::newRow("text") << "skimmer started" << true << 0;
}

void tst_skimmer_telnet::whatIsLogged()
{
    QFETCH(QString, text);
    QFETCH(bool, logged);
    QFETCH(int, spots);
    // A client that is not open reads a text that is no prompt as a line.
    TelnetClient client;
    QSignalSpy log(&client, &TelnetClient::message);
    client.onMessage(text);
    QCOMPARE(log.size(), logged ? 1 : 0);
    QCOMPARE(SpotServer::instance()->count(), spots);
    if (spots)
        QCOMPARE(SpotServer::instance()->spots().at(0).frequency(), 7012300ull);
}

void tst_skimmer_telnet::closeLogsOff()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    TelnetClient client;
    QVERIFY(client.open(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("DL1ABC"), QString()));
    QVERIFY(logIn(peer));
    client.send(QStringLiteral("SKIMMER/LO_FREQ 7010000"));
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines.size(), 3, 60000);
    client.close();
    QVERIFY(!client.isOpen());
    QVERIFY(client.isFinished());
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines,
                              (QStringList{"DL1ABC", "SKIMMER/START", "SKIMMER/LO_FREQ 7010000", "SKIMMER/STOP",
                                           "SKIMMER/SETT", "BYE"}),
                              60000);
    // Closed, nothing goes out any more.
    client.send(QStringLiteral("SKIMMER/LO_FREQ 1"));
    QTRY_VERIFY_WITH_TIMEOUT(!peer.connected(), 60000);
    QCOMPARE(peer.lines.size(), 6);
}

void tst_skimmer_telnet::closeWhenNotOpenDoesNothing()
{
    TelnetClient client;
    QSignalSpy sending(&client, &TelnetClient::sending);
    client.close();
    QVERIFY(!client.isOpen());
    QVERIFY(!client.isRunning());
    QCOMPARE(sending.size(), 0);
}

void tst_skimmer_telnet::reconnectsAndLogsInAgain()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    const quint16 port = peer.port();
    TelnetClient client;
    QVERIFY(client.open(QStringLiteral("127.0.0.1"), port, QStringLiteral("DL1ABC"), QString()));
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 60000);
    peer.write(prompt);
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines.size(), 1, 60000);
    peer.write("Hello");
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines.size(), 2, 60000);
    // The server ends the connection: the client is back a second later and
    // logs in from the start.
    peer.hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(peer.connections, 2, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 60000);
    peer.write(prompt);
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines.size(), 3, 60000);
    QCOMPARE(peer.lines.at(2), QStringLiteral("DL1ABC"));
    // The server goes away and comes back on the same port: the client keeps
    // trying and finds it.
    peer.hangUp();
    peer.stopListening();
    QTRY_VERIFY_WITH_TIMEOUT(!peer.connected(), 60000);
    QVERIFY(peer.listen(port));
    QTRY_COMPARE_WITH_TIMEOUT(peer.connections, 3, 60000);
    QVERIFY(client.isOpen());
    client.close();
    QVERIFY(client.isFinished());
}

void tst_skimmer_telnet::emptyHostIsRefused()
{
    TelnetClient client;
    WarningBox closer;
    QVERIFY(!client.open(QString(), 7300, QStringLiteral("DL1ABC"), QString()));
    QVERIFY(!client.isOpen());
    QVERIFY(!client.isRunning());
    QCOMPARE(closer.text, QStringLiteral("Localhost name is missing, please enter localhost address!"));
    QCOMPARE(closer.title, QCoreApplication::applicationName() + QStringLiteral("  CW Skimmer"));
}

void tst_skimmer_telnet::hostIsUsedTrimmed()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    TelnetClient client;
    QVERIFY(client.open(QStringLiteral("  127.0.0.1 "), peer.port(), QStringLiteral("DL1ABC"), QString()));
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 60000);
    client.close();
    // Only blanks pass the empty check and then reach nothing.
    QVERIFY(client.open(QStringLiteral("   "), peer.port(), QStringLiteral("DL1ABC"), QString()));
    QVERIFY(client.isOpen() && client.isRunning());
    client.close();
    QCOMPARE(peer.connections, 1);
}

void tst_skimmer_telnet::lineCutter_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("rest");
    // Characters dropped from each line, and from the rest.
    QTest::addColumn<QList<qint64>>("more");
    QTest::addColumn<qint64>("restMore");
    const int max = TelnetClient::LineCutter::MaxLine;
    const QString full(max, QLatin1Char('x'));
    QTest::newRow("one line") << QStringList{"abc\r\n"} << QStringList{"abc"} << "" << QList<qint64>{0} << qint64(0);
    QTest::newRow("two in one piece") << QStringList{"a\r\nb\n"} << QStringList{"a", "b"} << ""
                                      << QList<qint64>{0, 0} << qint64(0);
    QTest::newRow("split line") << QStringList{"DX de SK: 70", "12.3 w1aw CW\r", "\n"}
                                << QStringList{"DX de SK: 7012.3 w1aw CW"} << "" << QList<qint64>{0} << qint64(0);
    QTest::newRow("prompt stays") << QStringList{"Hello\r\nPlease enter your callsign: "} << QStringList{"Hello"}
                                  << "Please enter your callsign: " << QList<qint64>{0} << qint64(0);
    QTest::newRow("empty lines dropped") << QStringList{"\r\n\n\r\nx\n"} << QStringList{"x"} << ""
                                         << QList<qint64>{0} << qint64(0);
    QTest::newRow("bare return kept in a line") << QStringList{"a\rb\n"} << QStringList{"a\rb"} << ""
                                                << QList<qint64>{0} << qint64(0);
    // A run with no line end is one line: its first MaxLine characters are
    // kept, the others counted, however many pieces bring them.
    QTest::newRow("long rest kept to its bound") << QStringList{QString(max + 5, QLatin1Char('x'))} << QStringList{}
                                                 << full << QList<qint64>{} << qint64(5);
    QTest::newRow("long line in pieces, then its end")
        << QStringList{QString(max - 1, QLatin1Char('x')), "xy", QString(1000, QLatin1Char('z')), "\r\nnext"}
        << QStringList{full} << "next" << QList<qint64>{1001} << qint64(0);
}

void tst_skimmer_telnet::lineCutter()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, lines);
    QFETCH(QString, rest);
    QFETCH(QList<qint64>, more);
    QFETCH(qint64, restMore);
    TelnetClient::LineCutter cutter;
    QStringList got;
    QList<qint64> gotMore;
    for (const QString& piece : pieces)
        got << cutter.feed(piece, &gotMore);
    QCOMPARE(got, lines);
    QCOMPARE(gotMore, more);
    QCOMPARE(cutter.rest(), rest);
    QCOMPARE(cutter.restMore(), restMore);
    qint64 takenMore = -1;
    QCOMPARE(cutter.takeRest(&takenMore), rest);
    QCOMPARE(takenMore, restMore);
    QVERIFY(cutter.rest().isEmpty());
}

void tst_skimmer_telnet::linesCutBeforeTheLogin()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    TelnetClient client;
    Recorder seen(&client);
    QVERIFY(client.open(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("DL1ABC"), QString()));
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 60000);
    peer.write(prompt);
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines, QStringList{"DL1ABC"}, 60000);
    // The answer to the callsign, the first line after it and a spot, in
    // one piece: each line takes its own login step.
    peer.write("Hello DL1ABC\r\nCW Skimmer ready\r\nDX de SK-#: 7012.3 w1aw CW\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(seen.log.size(), 2, 60000);
    // The start command may still be on its way to the peer.
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines, (QStringList{"DL1ABC", "SKIMMER/START"}), 60000);
    QCOMPARE(seen.authorized, 1);
    QCOMPARE(seen.log, (QStringList{"CW Skimmer ready", "DX de SK-#: 7012.3 w1aw CW"}));
    QCOMPARE(SpotServer::instance()->count(), 1);
    QCOMPARE(SpotServer::instance()->spots().at(0).frequency(), 7012300ull);
    // A spot cut in two pieces is read as one line.
    peer.write("DX de SK-#: 70");
    QTest::qWait(20);
    peer.write("14.0 k1abc CW\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(seen.log.size(), 3, 60000);
    QCOMPARE(seen.log.last(), QStringLiteral("DX de SK-#: 7014.0 k1abc CW"));
    QCOMPARE(SpotServer::instance()->count(), 2);
    client.close();
}

void tst_skimmer_telnet::reconnectPausesDouble()
{
    // A server that takes each connection and drops it without a word: the
    // client tries again after 1, 2 and 4 s.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> accepted;
    connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            accepted << clock.elapsed();
            socket->abort();
            socket->deleteLater();
        }
    });
    TelnetClient client;
    QVERIFY(client.open(QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("DL1ABC"), QString()));
    QTRY_VERIFY_WITH_TIMEOUT(accepted.size() >= 4, 120000);
    client.close();
    for (int i = 1; i < 4; ++i) {
        const double gap = accepted.at(i) - accepted.at(i - 1);
        const double expected = TelnetClient::RetryMs << (i - 1);
        QVERIFY2(std::fabs(gap - expected) <= 0.15 * expected,
                 qPrintable(QString("gap %1: %2 ms, expected %3 ms").arg(i).arg(gap).arg(expected)));
    }
}

void tst_skimmer_telnet::closeEndsWithinASecond()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    TelnetClient client;
    QVERIFY(client.open(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("DL1ABC"), QString()));
    QVERIFY(logIn(peer));
    client.send(QStringLiteral("SKIMMER/LO_FREQ 7010000"));
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines.size(), 3, 60000);
    // No event of this thread is handled while close() waits.
    bool handled = false;
    QTimer::singleShot(0, this, [&handled] { handled = true; });
    QElapsedTimer clock;
    clock.start();
    client.close();
    const qint64 took = clock.elapsed();
    QVERIFY2(took < TelnetClient::CloseMs, qPrintable(QString::number(took)));
    QVERIFY(client.isFinished());
    QVERIFY(!handled);
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines.mid(2),
                              (QStringList{"SKIMMER/LO_FREQ 7010000", "SKIMMER/STOP", "SKIMMER/SETT", "BYE"}), 60000);
    QVERIFY(handled);
}

QTEST_MAIN(tst_skimmer_telnet)
#include "tst_skimmer_telnet.moc"
