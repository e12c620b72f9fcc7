#include "Client.h"

#include "CheckedConnect.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <cstring>

Client::Client(QObject* parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_address(QHostAddress(QHostAddress::LocalHost).toString())
    , m_watchdog(this)
{
    qRegisterMetaType<eSyncDatagram>("eSyncDatagram");
    CHECKED_CONNECT(m_socket, SIGNAL(connected()), this, SLOT(slotConnected()));
    CHECKED_CONNECT(m_socket, SIGNAL(disconnected()), this, SLOT(slotDisconnected()));
    CHECKED_CONNECT(m_socket, SIGNAL(readyRead()), this, SLOT(slotReadyRead()));
    CHECKED_CONNECT(&m_watchdog, SIGNAL(changeServerIcon(QString, QString)), this,
                    SIGNAL(changeServerIcon(QString, QString)));
    CHECKED_CONNECT(m_socket, SIGNAL(disconnected()), &m_watchdog, SLOT(disconnected()));
}

Client::~Client()
{
    // Going: nothing of the socket's last signals reaches us or the watchdog.
    m_socket->disconnect(this);
    m_socket->disconnect(&m_watchdog);
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
}

void Client::Start(QString address, int port)
{
    Stop();
    m_address = address;
    m_port = port;
    // The page's field takes an IPv4 address; an unfinished one ("127.0.0."
    // while it is typed) is no host name to look up: the attempt fails at
    // once, as a refused one would, and the watchdog tries again.
    const QHostAddress host(m_address);
    if (!host.isNull())
        m_socket->connectToHost(host, quint16(m_port), QIODevice::ReadWrite);
    setState(Connecting);
}

void Client::Stop()
{
    m_socket->abort();
    m_socket->disconnectFromHost();
    m_reader.clear();
    setState(Disconnected);
}

int Client::getSocketState()
{
    return int(m_socket->state());
}

eSyncDatagram Client::requestRecord()
{
    eSyncDatagram record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    record.marker = eSyncDatagram::Marker;
    record.kind = eSyncDatagram::Request;
    return record;
}

void Client::sendRequest()
{
    write(requestRecord());
}

void Client::sendState(std::shared_ptr<eSyncDatagram>& record)
{
    if (!record)
        return;
    record->marker = eSyncDatagram::Marker;
    record->kind = eSyncDatagram::State;
    write(*record);
}

void Client::write(const eSyncDatagram& record)
{
    // Written only on a link that is up: a record for a link still being
    // made would go out before its request.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(reinterpret_cast<const char*>(&record), qint64(sizeof record));
}

void Client::setState(int state)
{
    m_state = state;
    emit clientState(state);
}

void Client::slotConnected()
{
    m_reader.clear();
    setState(Connected);
    sendRequest();
}

void Client::slotDisconnected()
{
    setState(Disconnected);
}

void Client::slotReadyRead()
{
    for (const eSyncDatagram& record : m_reader.append(m_socket->readAll())) {
        if (record.kind == eSyncDatagram::State)
            emit stateChanged(record);
        else
            emit resendState(record);
    }
}
