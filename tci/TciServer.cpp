#include "TciServer.h"

#include "TciClosingDrain.h"
#include "TciControlItem.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace Kestrova {

namespace {

// A refused socket that does not finish the closing handshake goes anyway.
constexpr int RefusedCloseMs = 5000;

} // namespace

TciServer::TciServer(TciTrxState& state, QObject* parent)
    : QObject(parent)
    , m_server(new QWebSocketServer(QStringLiteral("TCI Server"), QWebSocketServer::NonSecureMode, this))
    , m_state(state)
    , m_control(state, nullptr)
    , m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &TciServer::onTcpConnection);
    connect(m_server, &QWebSocketServer::newConnection, this, &TciServer::onNewConnection);
    connect(m_server, &QWebSocketServer::closed, this, &TciServer::onClosed);
}

TciServer::~TciServer()
{
    close();
}

bool TciServer::open(quint16 port)
{
    if (m_open)
        return false;
    m_open = m_listener->listen(QHostAddress::Any, port);
    return m_open;
}

void TciServer::close()
{
    if (!m_open)
        return;
    m_listener->close();
    m_server->close();
    m_open = false;
}

bool TciServer::isOpen() const
{
    return m_open;
}

quint16 TciServer::serverPort() const
{
    return m_listener->serverPort();
}

TciTrxState& TciServer::trxState()
{
    return m_state;
}

TciControl& TciServer::control()
{
    return m_control;
}

void TciServer::onTcpConnection()
{
    while (QTcpSocket* tcp = m_listener->nextPendingConnection()) {
        // Until its handshake is done the socket is the listener's child; one
        // that ends before is deleted here (the WebSocket server only lets
        // go of it).
        connect(tcp, &QAbstractSocket::disconnected, tcp, &QObject::deleteLater);
        m_handshaking.append(tcp);
        m_server->handleConnection(tcp);
    }
}

QTcpSocket* TciServer::takeTcpSocket(const QWebSocket* socket)
{
    // One connection per peer address and port at a time.
    for (int i = 0; i < m_handshaking.size();) {
        QTcpSocket* tcp = m_handshaking.at(i);
        if (!tcp) {
            m_handshaking.removeAt(i);
            continue;
        }
        if (tcp->peerPort() == socket->peerPort() && tcp->peerAddress() == socket->peerAddress()) {
            m_handshaking.removeAt(i);
            return tcp;
        }
        ++i;
    }
    return nullptr;
}

void TciServer::onNewConnection()
{
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        // The item owns the socket from here; the server must not delete it.
        socket->setParent(nullptr);
        if (QTcpSocket* tcp = takeTcpSocket(socket)) {
            // The WebSocket uses the TCP socket without owning it: it goes
            // with the WebSocket. Once the close frame is out, the drain takes
            // the end of the connection.
            disconnect(tcp, &QAbstractSocket::disconnected, tcp, &QObject::deleteLater);
            tcp->setParent(socket);
            connect(
                socket, &QWebSocket::aboutToClose, this, [this, tcp] { TciClosingDrain::start(tcp, this); },
                Qt::DirectConnection);
        }
        if (!socket->isValid()) {
            socket->deleteLater();
            continue;
        }
        if (m_control.count() >= MaxConnections) {
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(RefusedCloseMs, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many connections"));
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
        auto* item = new TciControlItem(m_state, socket, nullptr);
        connect(item, &TciControlItem::log, this, &TciServer::log);
        m_control.attach(item);
    }
}

void TciServer::onClosed()
{
    m_control.removeAll();
}

} // namespace Kestrova
