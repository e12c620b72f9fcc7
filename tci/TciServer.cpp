#include "TciServer.h"

#include "TciControlItem.h"

#include <QHostAddress>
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
{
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
    m_open = m_server->listen(QHostAddress::Any, port);
    return m_open;
}

void TciServer::close()
{
    if (!m_open)
        return;
    m_server->close();
    m_open = false;
}

bool TciServer::isOpen() const
{
    return m_open;
}

quint16 TciServer::serverPort() const
{
    return m_server->serverPort();
}

TciTrxState& TciServer::trxState()
{
    return m_state;
}

TciControl& TciServer::control()
{
    return m_control;
}

void TciServer::onNewConnection()
{
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        // The item owns the socket from here; the server must not delete it.
        socket->setParent(nullptr);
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
