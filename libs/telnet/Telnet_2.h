#pragma once

#include "TelnetDecoder.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTextDecoder;

namespace SDR {

// A Telnet client connection over QTcpSocket (RFC 854). Every option the
// peer offers or asks for is refused, so the link stays a plain network
// virtual terminal: text in, text out. The object and its socket belong to
// the thread that created it; call it there (sendData may be reached from
// other threads through a queued connection).
//
// Received text comes out as message(), one call per read from the socket
// with the Telnet commands taken out: a piece may hold part of a line or
// several lines, as the peer's writes and the network cut them, and never
// more than ReadSliceBytes of the peer's bytes (the socket takes no more
// from the system at a time, so a peer that floods is held back by TCP
// rather than buffered here). Text is decoded from and encoded to the local
// 8-bit encoding.
//
// What waits to be sent is bounded: a write that would leave more than
// MaxQueuedBytes unsent drops the connection (loggedOut(), the owner
// connects again after its usual pause) instead of buffering for a peer
// that does not read. That is logged once, naming the server, until a
// session ends otherwise.
class Telnet_2 : public QObject
{
    Q_OBJECT
public:
    // The most bytes left unsent, and the most received bytes read at a time.
    static constexpr qint64 MaxQueuedBytes = 64 * 1024;
    static constexpr qint64 ReadSliceBytes = 64 * 1024;

    explicit Telnet_2(QObject* parent = nullptr);
    ~Telnet_2() override;

    // The connection's socket (for its state and stateChanged()).
    QTcpSocket* socket() const { return m_socket; }

public slots:
    // Starts a connection to host:port unless one is established or on its
    // way (then nothing happens). The attempt starts from this thread's
    // event loop, never inside the call, so it may be made from any of this
    // object's signal handlers. A failed attempt is reported only through
    // connectionError().
    void connectToHost(const QString& host, quint16 port);
    // Writes the text followed by one line feed; a byte 255 goes out doubled
    // as Telnet asks. Nothing is sent while not connected.
    void sendData(const QString& text);
    // Asks the peer to end the session (IAC DO LOGOUT); only when connected.
    void logout();
    // Drops the connection, after handing what was written to the system,
    // and emits loggedOut() when it was established; also abandons an
    // attempt still on its way. Not connected: nothing happens.
    void close();

signals:
    // One piece of received plain text (never empty).
    void message(const QString& data);
    // The established connection ended, by close() or by the peer.
    void loggedOut();
    // The socket failed: refused, unreachable, host not found, closed by
    // the peer (then loggedOut() follows), and the like.
    void connectionError(QAbstractSocket::SocketError error);

private:
    void startConnect();
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    // Writes unless that would leave more than MaxQueuedBytes unsent; then
    // the connection is dropped and false returned.
    bool write(const char* data, qint64 size);

    QTcpSocket* m_socket = nullptr;
    TelnetDecoder m_decoder;
    QTextDecoder* m_text = nullptr;
    QString m_host;
    quint16 m_port = 0;
    bool m_connectPending = false;
    bool m_established = false;
    // A peer that reads nothing was logged; quiet until a session ends
    // another way.
    bool m_notReadingLogged = false;
    bool m_dropping = false;
};

} // namespace SDR

// The name the skimmer's client knows the kit by.
using Telnet = SDR::Telnet_2;
