#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// The skimmer's Telnet server as a test plays it, on 127.0.0.1: it keeps the
// lines a client sends and writes what the test tells it to. One client at a
// time; a new connection replaces the last.
class SkimmerPeer : public QObject
{
    Q_OBJECT
public:
    explicit SkimmerPeer(QObject* parent = nullptr) : QObject(parent)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &SkimmerPeer::onConnection);
    }

    // Listens on `port` (0: any free one).
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    void stopListening() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }

    // Connections taken so far, and the lines received on all of them.
    int connections = 0;
    QStringList lines;

    bool connected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    void write(const QByteArray& text)
    {
        if (m_client) {
            m_client->write(text);
            m_client->flush();
        }
    }
    // Ends the client's connection from this side.
    void hangUp()
    {
        if (m_client)
            m_client->disconnectFromHost();
    }

private:
    void onConnection()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++connections;
            if (m_client)
                m_client->deleteLater();
            m_client = socket;
            m_pending.clear();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                if (socket != m_client)
                    return;
                m_pending += socket->readAll();
                int end;
                while ((end = m_pending.indexOf('\n')) >= 0) {
                    lines << QString::fromLocal8Bit(m_pending.left(end));
                    m_pending.remove(0, end + 1);
                }
            });
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_pending;
};
