#include "TciControlItem.h"

#include "TciCommandTable.h"
#include "TciParserCommandAbsract.h"
#include "ValueTimeout.h"

#include <QWebSocket>

#include <memory>

namespace Kestrova {

TciControlItem::TciControlItem(TciTrxState& state, QWebSocket* socket, QObject* parent)
    : QObject(parent)
    , m_trxState(state)
    , m_privateState(false, nullptr)
    , m_socket(std::shared_ptr<QWebSocket>(socket), std::make_shared<std::mutex>())
{
    qRegisterMetaType<ValueTimeout>("ValueTimeout");
    createTciCommands(m_parser, m_trxState, m_privateState, this);

    m_connections << connect(socket, &QWebSocket::disconnected, this, &TciControlItem::onDisconnected);
    m_connections << connect(socket, &QWebSocket::textMessageReceived, &m_parser, &TciParser::processString);
    m_connections << connect(socket, &QWebSocket::textMessageReceived, this, &TciControlItem::log);
    m_connections << connect(&m_parser, &TciParser::message, this, &TciControlItem::onSendMessage);
    m_connections << connect(&state, &TciTrxState::trxCountChanged, &m_privateState, &TciTrxState::setTrxCount);
    m_privateState.setTrxCount(state.trxCount());

    m_parser.sendStatus();
}

TciControlItem::~TciControlItem()
{
    close();
    // The commands go before the parser they are attached to.
    qDeleteAll(findChildren<TciParserCommandAbsract*>(QString(), Qt::FindDirectChildrenOnly));
}

void TciControlItem::close()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    std::lock_guard<decltype(m_socket)> lock(m_socket);
    QWebSocket* socket = m_socket.get();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

TciParser& TciControlItem::parser()
{
    return m_parser;
}

TciTrxState& TciControlItem::privateState()
{
    return m_privateState;
}

void TciControlItem::onDisconnected()
{
    deleteLater();
}

void TciControlItem::onSendMessage(const QString& message)
{
    std::lock_guard<decltype(m_socket)> lock(m_socket);
    QWebSocket* socket = m_socket.get();
    if (m_cut || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->sendTextMessage(message);
    if (socket->bytesToWrite() > MaxUnsentBytes) {
        // The client does not read: cut it rather than buffer without end.
        m_cut = true;
        socket->abort();
    }
}

} // namespace Kestrova
