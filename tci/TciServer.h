#pragma once

#include "TciControl.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;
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
//
// The connections before and after those are bounded too, so that nobody
// on the network can take the program near its limit of open descriptors
// (1024 on a common desktop): a connection that has not finished its
// opening handshake within HandshakeTimeoutMs (10 s, what QWebSocketServer's
// own listener allows; its handleConnection() sets no limit) is closed, and
// at most MaxHandshaking (32) may be in their handshake at once: one beyond
// that is closed as soon as it is accepted. At most MaxClosingDrains (32)
// drains run at once; a connection that closes while they all run is closed
// at once, without one (its client may then see a reset rather than read the
// close code). With every bound full the server holds at most about
// MaxConnections + MaxHandshaking + 2 * MaxClosingDrains descriptors (some
// 130). The server accepts on the listener's descriptor itself: when that
// fails for want of descriptors or memory (EMFILE, ENFILE, ENOBUFS), Qt 5.15's
// QTcpServer would try again at once, at full processor time, for as long as
// the connection waits in the kernel's queue; the server tries again after
// AcceptRetryMs instead.
//
// No one peer address takes every place: at most MaxHandshakingPerAddress
// of the handshakes and MaxConnectionsPerAddress of the connections are its
// own, the rest stay for the others. When a new connection finds no place
// (its address's or the server's), a connection that has said nothing in
// its first SilentGraceMs gives up its place for it (closed with 1008): one
// of the same address when that one is full, else the oldest of the address
// with the most connections, when that has at least two more than the new
// one's. Every
// PingIntervalMs the server pings each client (TciControlItem::keepAlive)
// and every WireCheckMs looks at what each has left unsent.
class TciServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxConnections = 32;
    static constexpr quint64 MaxMessageBytes = 1024 * 1024;
    static constexpr int MaxHandshaking = 32;
    static constexpr int HandshakeTimeoutMs = 10000;
    static constexpr int MaxClosingDrains = 32;
    static constexpr int AcceptRetryMs = 250;
    static constexpr int MaxHandshakingPerAddress = 8;
    static constexpr int MaxConnectionsPerAddress = 24;
    static constexpr int SilentGraceMs = 10000;
    static constexpr int PingIntervalMs = 5000;
    static constexpr int WireCheckMs = 250;

    TciServer(TciTrxState& state, QObject* parent = nullptr);
    ~TciServer() override;

    // False when already open; otherwise whether listening on port succeeded
    // (port 0 picks a free one, see serverPort()).
    bool open(quint16 port);
    // Why the last open() could not listen ("The bound address is already
    // in use").
    QString errorString() const;
    void close();
    bool isOpen() const;
    quint16 serverPort() const;
    TciTrxState& trxState();
    TciControl& control();
    // The connections in their opening handshake, and the drains running.
    int handshakingCount() const;
    int closingDrainCount() const;

signals:
    // Every text message received on any connection.
    void log(const QString& text);

public slots:
    void onNewConnection();
    void onClosed();

private:
    // A connection accepted that has not finished its opening handshake, and
    // when it must have.
    struct Handshaking {
        QTcpSocket* tcp;
        QDeadlineTimer deadline;
        QHostAddress address;
    };

    void onAcceptable();
    // Takes the accepted connection fd into its handshake, or closes it.
    void takeConnection(int fd);
    // Closes the handshaking connections whose time is up.
    void onHandshakeTimeout();
    void startHandshakeTimer();
    void forgetHandshaking(QTcpSocket* tcp);
    // The TCP socket of socket's connection, taken from the handshaking ones.
    QTcpSocket* takeTcpSocket(const QWebSocket* socket);
    // Drains tcp's connection when fewer than MaxClosingDrains run.
    void startDrain(QTcpSocket* tcp);
    // Closes a refused connection (code 1008, reason), bounded in time and
    // in number.
    void refuse(QWebSocket* socket, const QString& reason);
    // Finds a place for a new connection from address: true when there is
    // one, also when a silent connection was closed to make it; else the
    // reason of the refusal.
    bool makePlace(const QHostAddress& address, QString* reason);
    void onWireCheck();
    void onKeepAlive();

    bool m_open = false;
    QWebSocketServer* m_server;
    TciTrxState& m_state;
    TciControl m_control;
    // Listens for the WebSocket server; the connections it accepted that
    // have not finished their opening handshake yet, in the order they came
    // (and so of their deadlines), and the timer of the first deadline.
    QTcpServer* m_listener;
    QList<Handshaking> m_handshaking;
    QTimer* m_handshakeTimer;
    // Accepts on the listener's descriptor; the timer that starts it again
    // after accepting failed.
    QSocketNotifier* m_acceptNotifier = nullptr;
    QTimer* m_acceptRetry;
    bool m_acceptFailing = false;
    int m_drains = 0;
    int m_refusing = 0;
    bool m_trimDue = false;
    QTimer* m_wireTimer;
    QTimer* m_pingTimer;
};

} // namespace Kestrova
