// The Telnet kit: the command layer on its own (every option refused once,
// IAC IAC as data, subnegotiations skipped, commands split across reads), the
// bound on what waits to be sent to a peer that never reads, and the
// connection against a server on 127.0.0.1: a QTcpServer in the test and
// socat as a real peer.

#include "Telnet.h"
#include "TelnetCodes.h"
#include "TelnetDecoder.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace TelnetCode;

namespace {

constexpr int Wait = 60000;

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// A port nothing listens on (in the test's own network namespace).
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The server side of one connection: all bytes the client wrote so far.
struct Peer
{
    QTcpServer server;
    QTcpSocket* socket = nullptr;
    QByteArray received;

    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    bool accept()
    {
        if (!socket && server.hasPendingConnections()) {
            socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this] { received += socket->readAll(); });
        }
        return socket != nullptr;
    }
};

} // namespace

class TestTelnet : public QObject
{
    Q_OBJECT
private slots:
    // What the peer sends, split into text and the answers it is owed.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("replies");
        QTest::newRow("plain text") << QByteArray("login: ") << QByteArray("login: ") << QByteArray();
        QTest::newRow("WILL refused with DONT")
            << bytes({'a', IAC, WILL, 1, 'b'}) << QByteArray("ab") << bytes({IAC, DONT, 1});
        QTest::newRow("DO refused with WONT")
            << bytes({IAC, DO, 24, IAC, DO, 31, 'x'}) << QByteArray("x") << bytes({IAC, WONT, 24, IAC, WONT, 31});
        QTest::newRow("WONT and DONT not acknowledged")
            << bytes({IAC, WONT, 1, 'x', IAC, DONT, 3}) << QByteArray("x") << QByteArray();
        QTest::newRow("IAC IAC is one data byte 255")
            << bytes({'a', IAC, IAC, 'b'}) << bytes({'a', 255, 'b'}) << QByteArray();
        QTest::newRow("subnegotiation skipped, IAC IAC and IAC SE inside")
            << bytes({'a', IAC, SB, 24, 1, IAC, IAC, 'q', IAC, SE, 'b'}) << QByteArray("ab") << QByteArray();
        QTest::newRow("other commands dropped")
            << bytes({'a', IAC, NOP, IAC, GA, IAC, DM, IAC, 244, 'b'}) << QByteArray("ab") << QByteArray();
        QTest::newRow("CR NUL is CR, CR LF kept")
            << bytes({'a', CR, NUL, 'b', CR, LF}) << QByteArray("a\rb\r\n") << QByteArray();
        QTest::newRow("NUL not after CR kept") << bytes({'a', NUL, 'b'}) << bytes({'a', NUL, 'b'}) << QByteArray();
        QTest::newRow("option byte 255 answered")
            << bytes({IAC, WILL, IAC, 'z'}) << QByteArray("z") << bytes({IAC, DONT, IAC});
        // The option stays off: a repeated request asks for the state the
        // link is in and is not answered again; the other direction of the
        // same option is a request of its own.
        QTest::newRow("a repeated request refused once")
            << bytes({IAC, DO, 1, IAC, DO, 1, 'x', IAC, DO, 1, IAC, WILL, 1, IAC, WILL, 1})
            << QByteArray("x") << bytes({IAC, WONT, 1, IAC, DONT, 1});
        QTest::newRow("requests for 40 options in turn, twice")
            << [] {
                   QByteArray in;
                   for (int round = 0; round < 2; ++round)
                       for (int o = 1; o <= 40; ++o)
                           in += bytes({IAC, DO, o, IAC, WILL, o});
                   return in;
               }()
            << QByteArray() << [] {
                   QByteArray out;
                   for (int o = 1; o <= 40; ++o)
                       out += bytes({IAC, WONT, o, IAC, DONT, o});
                   return out;
               }();
    }
    void decode()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, replies);
        TelnetDecoder whole;
        QByteArray answers;
        QCOMPARE(whole.decode(input, answers), text);
        QCOMPARE(answers, replies);
        // Cut in two at every place: the next piece completes the command.
        for (int cut = 1; cut < input.size(); ++cut) {
            TelnetDecoder split;
            QByteArray splitAnswers;
            QByteArray out = split.decode(input.left(cut), splitAnswers);
            out += split.decode(input.mid(cut), splitAnswers);
            QCOMPARE(out, text);
            QCOMPARE(splitAnswers, replies);
        }
    }

    void resetForgetsHalfCommand()
    {
        TelnetDecoder decoder;
        QByteArray answers;
        QCOMPARE(decoder.decode(bytes({'a', IAC, SB, 24}), answers), QByteArray("a"));
        decoder.reset();
        QCOMPARE(decoder.decode(QByteArray("fresh"), answers), QByteArray("fresh"));
        // A new connection refuses again.
        decoder.decode(bytes({IAC, DO, 5}), answers);
        decoder.reset();
        answers.clear();
        decoder.decode(bytes({IAC, DO, 5}), answers);
        QCOMPARE(answers, bytes({IAC, WONT, 5}));
    }

    // A peer that reads nothing: what waits to be sent never exceeds the
    // bound; past it the connection is dropped (loggedOut()), logged once,
    // also when a new connection to the same peer is dropped again; a
    // connection made afterwards works.
    void peerThatNeverReads()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket*> taken;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* s = server.nextPendingConnection())
                taken << s; // never read
        });
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && text.contains(QLatin1String("reads nothing")))
                warnings << text;
        });
        SDR::Telnet_2 telnet;
        QSignalSpy out(&telnet, &SDR::Telnet_2::loggedOut);
        for (int episode = 0; episode < 2; ++episode) {
            telnet.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
            QTRY_COMPARE_WITH_TIMEOUT(telnet.socket()->state(), QAbstractSocket::ConnectedState, Wait);
            const QString line(1023, QLatin1Char('x'));
            qint64 most = 0;
            // Without the event loop nothing leaves Qt's buffer: 200 KB would wait.
            for (int i = 0; i < 200 && telnet.socket()->state() == QAbstractSocket::ConnectedState; ++i) {
                telnet.sendData(line);
                most = std::max(most, telnet.socket()->bytesToWrite());
            }
            QVERIFY2(most <= SDR::Telnet_2::MaxQueuedBytes, qPrintable(QString::number(most)));
            QCOMPARE(telnet.socket()->state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(out.count(), episode + 1);
        }
        qInstallMessageHandler(previous);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.at(0).contains(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())),
                 qPrintable(warnings.at(0)));
        // A connection that is read works as before.
        Peer peer;
        QVERIFY(peer.listen());
        telnet.connectToHost(QStringLiteral("127.0.0.1"), peer.server.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(peer.accept(), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(telnet.socket()->state(), QAbstractSocket::ConnectedState, Wait);
        telnet.sendData(QStringLiteral("K1ABC"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.received, QByteArray("K1ABC\n"), Wait);
        telnet.close();
    }

    // A session: negotiation answered, text out, the callsign in, then the
    // connection closed by the client or by the server.
    void session_data()
    {
        QTest::addColumn<bool>("peerCloses");
        QTest::newRow("client closes") << false;
        QTest::newRow("server closes") << true;
    }
    void session()
    {
        QFETCH(bool, peerCloses);
        Peer peer;
        QVERIFY(peer.listen());
        SDR::Telnet_2 telnet;
        QSignalSpy loggedOut(&telnet, &SDR::Telnet_2::loggedOut);
        QString text;
        connect(&telnet, &SDR::Telnet_2::message, [&](const QString& piece) {
            QVERIFY(!piece.isEmpty());
            text += piece;
        });
        // Before a connection exists nothing is sent and nothing fails.
        telnet.sendData(QStringLiteral("early"));
        telnet.close();
        telnet.connectToHost(QStringLiteral("127.0.0.1"), peer.server.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(peer.accept(), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(telnet.socket()->state(), QAbstractSocket::ConnectedState, Wait);
        // A second request while connected makes no second connection.
        telnet.connectToHost(QStringLiteral("127.0.0.1"), peer.server.serverPort());

        peer.socket->write(bytes({IAC, WILL, 1, IAC, DO, 31}) + "Please enter your call: ");
        QTRY_COMPARE_WITH_TIMEOUT(text, QStringLiteral("Please enter your call: "), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(peer.received, bytes({IAC, DONT, 1, IAC, WONT, 31}), Wait);
        telnet.sendData(QStringLiteral("K1ABC"));
        telnet.logout();
        QTRY_COMPARE_WITH_TIMEOUT(peer.received, bytes({IAC, DONT, 1, IAC, WONT, 31}) + "K1ABC\n" +
                                                     bytes({IAC, DO, OptionLogout}),
                                  Wait);
        QVERIFY(!peer.server.hasPendingConnections());
        QCOMPARE(loggedOut.count(), 0);

        if (peerCloses) {
            peer.socket->write("bye\r\n");
            peer.socket->disconnectFromHost();
        } else {
            telnet.close();
            QCOMPARE(loggedOut.count(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(peer.socket->state(), QAbstractSocket::UnconnectedState, Wait);
        }
        QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, Wait);
        if (peerCloses)
            QCOMPARE(text, QStringLiteral("Please enter your call: bye\r\n"));
        QCOMPARE(telnet.socket()->state(), QAbstractSocket::UnconnectedState);
        // Closed already: a further close reports nothing.
        telnet.close();
        QCOMPARE(loggedOut.count(), 1);
    }

    // A refused attempt is an error, not a log-out; a client that tries
    // again from its error handler loops through the event loop, not the
    // stack, and close() ends it.
    void refusedRetriedFromErrorHandler()
    {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        SDR::Telnet_2 telnet;
        QSignalSpy loggedOut(&telnet, &SDR::Telnet_2::loggedOut);
        int refused = 0;
        connect(&telnet, &SDR::Telnet_2::connectionError, [&](QAbstractSocket::SocketError error) {
            QCOMPARE(error, QAbstractSocket::ConnectionRefusedError);
            if (++refused < 50)
                telnet.connectToHost(QStringLiteral("127.0.0.1"), port);
        });
        telnet.connectToHost(QStringLiteral("127.0.0.1"), port);
        QTRY_COMPARE_WITH_TIMEOUT(refused, 50, Wait);
        telnet.close();
        QCOMPARE(loggedOut.count(), 0);
    }

    // close() while the attempt has not started yet abandons it.
    void closeAbandonsAttempt()
    {
        Peer peer;
        QVERIFY(peer.listen());
        SDR::Telnet_2 telnet;
        telnet.connectToHost(QStringLiteral("127.0.0.1"), peer.server.serverPort());
        telnet.close();
        // A later attempt goes through, and it is the only one.
        telnet.connectToHost(QStringLiteral("127.0.0.1"), peer.server.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(peer.accept(), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(telnet.socket()->state(), QAbstractSocket::ConnectedState, Wait);
        telnet.sendData(QStringLiteral("one"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.received, QByteArray("one\n"), Wait);
        QVERIFY(!peer.server.hasPendingConnections());
    }

    // socat as the server: it offers ECHO, prompts, and records what comes
    // back before it hangs up.
    void realPeer()
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            QSKIP("socat is not installed (scripts/deps installs it)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString record = dir.filePath(QStringLiteral("received"));
        // The session as a script: socat hands it the connection on stdin
        // and stdout.
        const QString script = dir.filePath(QStringLiteral("session.sh"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nprintf '\\377\\373\\001login: '\n"
                       "exec dd bs=1 count=9 of=\"$1\" 2>/dev/null\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const quint16 port = freePort();
        QVERIFY(port != 0);
        QProcess server;
        server.setProgram(socat);
        server.setArguments({QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                             QStringLiteral("SYSTEM:exec sh \"%1\" \"%2\"").arg(script, record)});
        server.start();
        QVERIFY(server.waitForStarted(Wait));

        SDR::Telnet_2 telnet;
        QSignalSpy loggedOut(&telnet, &SDR::Telnet_2::loggedOut);
        QString text;
        connect(&telnet, &SDR::Telnet_2::message, [&](const QString& piece) {
            text += piece;
            if (text == QStringLiteral("login: "))
                telnet.sendData(QStringLiteral("K1ABC"));
        });
        // socat may not listen yet: try again until it does.
        connect(&telnet, &SDR::Telnet_2::connectionError, [&](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::ConnectionRefusedError)
                telnet.connectToHost(QStringLiteral("127.0.0.1"), port);
        });
        telnet.connectToHost(QStringLiteral("127.0.0.1"), port);
        QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, Wait);
        QCOMPARE(text, QStringLiteral("login: "));
        QTRY_COMPARE_WITH_TIMEOUT(server.state(), QProcess::NotRunning, Wait);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes({IAC, DONT, 1}) + "K1ABC\n");
    }
};

QTEST_GUILESS_MAIN(TestTelnet)
#include "tst_telnet.moc"
