/*
 * A timer tick reads the client's socket state, reports it as an icon and a word, and restarts the
 * client if the link is down.
 */
#include "AutoConnect.h"

#include "ClientAbstract.h"

#include <QAbstractSocket>
#include <QTimerEvent>

AutoConnect::AutoConnect(ClientAbstract* client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
    // The client may still be under construction here, so its pointer is only stored; the first
    // use comes with a tick.
    m_timer.start(PeriodMs, this);
}

void AutoConnect::disconnected()
{
    m_client->Stop();
}

void AutoConnect::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    switch (m_client->getSocketState()) {
    // Not restarted here: Client::Start() begins with Stop(), which would abort the attempt each
    // second and never let a slow one finish.
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        emit changeServerIcon(QStringLiteral(":/images/images/connecting.png"), tr("Connecting"));
        break;
    case QAbstractSocket::UnconnectedState:
    case QAbstractSocket::ClosingState:
        emit changeServerIcon(QStringLiteral(":/images/images/no_connect.png"), tr("Disconnect"));
        m_client->Start(m_client->getAddr(), m_client->getPort());
        break;
    default: // connected, bound, listening
        emit changeServerIcon(QStringLiteral(":/images/images/yes_connect.png"), tr("Connect"));
        break;
    }
}
