/*
 * Keeps a TCP link to the sync service, asks for its state on connecting and passes on the records
 * that arrive. Incoming records collect in m_latest, where a newer one replaces an older one of
 * the same key, and handOver() emits them at most once per HandOverMs. The watchdog restarts a
 * lost link through Start(), and Stop() clears what the old link left behind.
 */
#include "Client.h"

#include "CheckedConnect.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>
#include <vector>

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
    // Connected after slotDisconnected(), so that slot runs first and the watchdog's Stop()
    // follows.
    CHECKED_CONNECT(m_socket, SIGNAL(disconnected()), &m_watchdog, SLOT(disconnected()));
    // With a bounded buffer the socket stops reading when it is full, and TCP then slows the
    // sender down instead of memory growing here.
    m_socket->setReadBufferSize(ReadSliceBytes);
    m_handOverTimer.setSingleShot(true);
    connect(&m_handOverTimer, &QTimer::timeout, this, &Client::handOver);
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
    // On a live link abort() emits disconnected() at once, and the watchdog calls Stop() again
    // from inside; that nested call finds the socket already unconnected. Clients of clientState()
    // may therefore see Disconnected more than once.
    m_socket->abort();
    m_socket->disconnectFromHost();
    // Half a record from the old link would otherwise be joined to the first bytes of the next.
    m_reader.clear();
    m_latest.clear();
    m_handOverTimer.stop();
    setState(Disconnected);
}

int Client::getSocketState()
{
    return int(m_socket->state());
}

eSyncDatagram Client::requestRecord()
{
    eSyncDatagram record;
    // The record goes out as raw bytes, so padding and unset fields are zeroed too.
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    record.marker = eSyncDatagram::Marker;
    record.kind = eSyncDatagram::Request;
    return record;
}

void Client::sendRequest()
{
    write(requestRecord());
}

// Marker and kind are written into the caller's own record; a null pointer is ignored.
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
    const qint64 waiting = m_socket->bytesToWrite();
    if (waiting + qint64(sizeof record) <= MaxQueuedBytes) {
        m_socket->write(reinterpret_cast<const char*>(&record), qint64(sizeof record));
        return;
    }
    if (!m_notReadingLogged) {
        m_notReadingLogged = true;
        qWarning().noquote() << QStringLiteral("Sync: the service %1:%2 reads nothing of what is sent (%3 bytes "
                                               "wait); the connection is dropped and made again")
                                    .arg(m_address)
                                    .arg(m_port)
                                    .arg(waiting);
    }
    // abort() runs slotDisconnected() before it returns. The flag tells it to keep
    // m_notReadingLogged, so repeated drops log one warning until a link ends in another way.
    m_dropping = true;
    m_socket->abort();
    m_dropping = false;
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
    if (!m_dropping)
        m_notReadingLogged = false;
    setState(Disconnected);
}

void Client::slotReadyRead()
{
    for (const eSyncDatagram& record : m_reader.append(m_socket->readAll())) {
        // States are keyed by receiver and all other kinds share -1. Arrivals 5, 6 and 7 for
        // receivers 0, 1 and 0 leave 6 and 7, handed over in that order.
        const int key = record.kind == eSyncDatagram::State ? int(record.receiver) : -1;
        m_latest.insert(key, qMakePair(m_arrival++, record));
    }
    if (m_latest.isEmpty() || m_handOverTimer.isActive())
        return;
    // The first batch goes out at once; one arriving a quarter of the period after the last
    // hand-over waits the other three quarters.
    const qint64 since = m_lastHandOver.isValid() ? m_lastHandOver.elapsed() : qint64(HandOverMs);
    if (since >= HandOverMs)
        handOver();
    else
        m_handOverTimer.start(int(HandOverMs - since));
}

void Client::handOver()
{
    m_handOverTimer.stop();
    if (m_latest.isEmpty())
        return;
    m_lastHandOver.start();
    std::vector<QPair<quint64, eSyncDatagram>> records(m_latest.cbegin(), m_latest.cend());
    // Emptied before the signals go out: a slot may call Stop() or cause new records to be stored
    // without disturbing the loop, which works on its own copy.
    m_latest.clear();
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& record : records) {
        if (record.second.kind == eSyncDatagram::State)
            emit stateChanged(record.second);
        else
            emit resendState(record.second);
    }
}
