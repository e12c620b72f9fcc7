#pragma once

#include "TciControl.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace Kestrova {

class TciTrxState;

// The TCI WebSocket server: plain WebSocket on every local address. Anybody
// who reaches the port may connect (there is no authentication), so what one
// client may cost is bounded: at most MaxConnections at once (the next is
// closed with code 1008), messages up to MaxMessageBytes (a larger one closes
// its connection with 1009), and a client that does not read is cut
// (TciControlItem::MaxUnsentBytes). The server accepts the TCP connections
// itself and hands them to the WebSocket server, so that it keeps each
// connection's socket: after a close frame the connection is drained
// (TciClosingDrain) rather than reset under a client still sending.
class TciServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxConnections = 32;
    static constexpr quint64 MaxMessageBytes = 1024 * 1024;

    TciServer(TciTrxState& state, QObject* parent = nullptr);
    ~TciServer() override;

    // False when already open; otherwise whether listening on port succeeded
    // (port 0 picks a free one, see serverPort()).
    bool open(quint16 port);
    void close();
    bool isOpen() const;
    quint16 serverPort() const;
    TciTrxState& trxState();
    TciControl& control();

signals:
    // Every text message received on any connection.
    void log(const QString& text);

public slots:
    void onNewConnection();
    void onClosed();

private:
    void onTcpConnection();
    // The TCP socket of socket's connection, taken from the handshaking ones.
    QTcpSocket* takeTcpSocket(const QWebSocket* socket);

    bool m_open = false;
    QWebSocketServer* m_server;
    TciTrxState& m_state;
    TciControl m_control;
    // Listens for the WebSocket server; the connections it accepted that
    // have not finished their opening handshake yet.
    QTcpServer* m_listener;
    QList<QPointer<QTcpSocket>> m_handshaking;
};

} // namespace Kestrova
