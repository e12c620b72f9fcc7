#include "TciServer.h"

#include "TciClosingDrain.h"
#include "TciControlItem.h"

#include <QHash>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

namespace Kestrova {

namespace {

// A refused socket that does not finish the closing handshake goes anyway.
constexpr int RefusedCloseMs = 5000;
// Refused sockets closing at once at most; one beyond is aborted.
constexpr int MaxRefusing = 32;
// Connections accepted in one wake-up at most: a flood of them leaves the
// event loop its turn.
constexpr int AcceptsPerWakeUp = 64;

// An IPv4 peer as such, also when it came mapped into IPv6.
QHostAddress plainAddress(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4) : address;
}

} // namespace

TciServer::TciServer(TciTrxState& state, QObject* parent)
    : QObject(parent)
    , m_server(new QWebSocketServer(QStringLiteral("TCI Server"), QWebSocketServer::NonSecureMode, this))
    , m_state(state)
    , m_control(state, nullptr)
    , m_listener(new QTcpServer(this))
    , m_handshakeTimer(new QTimer(this))
    , m_acceptRetry(new QTimer(this))
    , m_wireTimer(new QTimer(this))
    , m_pingTimer(new QTimer(this))
{
    m_wireTimer->setInterval(WireCheckMs);
    connect(m_wireTimer, &QTimer::timeout, this, &TciServer::onWireCheck);
    m_pingTimer->setInterval(PingIntervalMs);
    connect(m_pingTimer, &QTimer::timeout, this, &TciServer::onKeepAlive);
    m_handshakeTimer->setSingleShot(true);
    m_handshakeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_handshakeTimer, &QTimer::timeout, this, &TciServer::onHandshakeTimeout);
    m_acceptRetry->setSingleShot(true);
    m_acceptRetry->setInterval(AcceptRetryMs);
    connect(m_acceptRetry, &QTimer::timeout, this, [this] {
        if (m_acceptNotifier)
            m_acceptNotifier->setEnabled(true);
    });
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
    if (!m_listener->listen(QHostAddress::Any, port))
        return false;
    // The listener only listens; the server accepts on its descriptor.
    m_listener->pauseAccepting();
    m_acceptNotifier = new QSocketNotifier(m_listener->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &TciServer::onAcceptable);
    m_wireTimer->start();
    m_pingTimer->start();
    m_open = true;
    return true;
}

QString TciServer::errorString() const
{
    return m_listener->errorString();
}

void TciServer::close()
{
    if (!m_open)
        return;
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    m_acceptRetry->stop();
    m_wireTimer->stop();
    m_pingTimer->stop();
    m_listener->close();
    // The connections in their handshake end with the server.
    for (const Handshaking& h : qAsConst(m_handshaking)) {
        disconnect(h.tcp, &QObject::destroyed, this, nullptr);
        h.tcp->abort();
        h.tcp->deleteLater();
    }
    m_handshaking.clear();
    m_handshakeTimer->stop();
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

int TciServer::handshakingCount() const
{
    return m_handshaking.size();
}

int TciServer::closingDrainCount() const
{
    return m_drains;
}

void TciServer::onAcceptable()
{
    const int listener = int(m_listener->socketDescriptor());
    for (int i = 0; i < AcceptsPerWakeUp; ++i) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            m_acceptFailing = false;
            takeConnection(fd);
            continue;
        }
        switch (errno) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return;
        // The connection failed before it was accepted (accept(2) hands the
        // network's errors on): the next one.
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENOPROTOOPT:
        case ENETDOWN:
        case ENETUNREACH:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENONET:
        case EOPNOTSUPP:
        case EPERM:
            continue;
        default:
            // Out of descriptors (EMFILE, ENFILE) or memory: the connection
            // stays in the kernel's queue and would wake the notifier again
            // at once. Try again later.
            if (!m_acceptFailing)
                qWarning("TCI server: cannot accept a connection (%s); trying again every %d ms", std::strerror(errno),
                         AcceptRetryMs);
            m_acceptFailing = true;
            m_acceptNotifier->setEnabled(false);
            m_acceptRetry->start();
            return;
        }
    }
}

void TciServer::takeConnection(int fd)
{
    if (m_handshaking.size() >= MaxHandshaking) {
        ::close(fd);
        return;
    }
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    QHostAddress address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        address = plainAddress(QHostAddress(reinterpret_cast<const sockaddr*>(&peer)));
    const int fromAddress = int(std::count_if(m_handshaking.cbegin(), m_handshaking.cend(),
                                              [&](const Handshaking& h) { return h.address == address; }));
    if (fromAddress >= MaxHandshakingPerAddress) {
        ::close(fd);
        return;
    }
    // Until its handshake is done the socket is the listener's child; one
    // that ends before is deleted here (the WebSocket server only lets go of
    // it), and leaves the list as it goes.
    auto* tcp = new QTcpSocket(m_listener);
    if (!tcp->setSocketDescriptor(fd)) {
        delete tcp;
        ::close(fd);
        return;
    }
    connect(tcp, &QAbstractSocket::disconnected, tcp, &QObject::deleteLater);
    connect(tcp, &QObject::destroyed, this, [this, tcp] { forgetHandshaking(tcp); });
    m_handshaking.append({tcp, QDeadlineTimer(HandshakeTimeoutMs, Qt::PreciseTimer), address});
    if (!m_handshakeTimer->isActive())
        startHandshakeTimer();
    m_server->handleConnection(tcp);
}

void TciServer::startHandshakeTimer()
{
    if (m_handshaking.isEmpty()) {
        m_handshakeTimer->stop();
        return;
    }
    m_handshakeTimer->start(int(qMax<qint64>(0, m_handshaking.first().deadline.remainingTime())));
}

void TciServer::onHandshakeTimeout()
{
    while (!m_handshaking.isEmpty() && m_handshaking.first().deadline.hasExpired()) {
        QTcpSocket* tcp = m_handshaking.takeFirst().tcp;
        disconnect(tcp, &QObject::destroyed, this, nullptr);
        tcp->abort();
        tcp->deleteLater();
    }
    startHandshakeTimer();
}

void TciServer::forgetHandshaking(QTcpSocket* tcp)
{
    for (int i = 0; i < m_handshaking.size(); ++i) {
        if (m_handshaking.at(i).tcp == tcp) {
            m_handshaking.removeAt(i);
            if (i == 0)
                startHandshakeTimer();
            return;
        }
    }
}

QTcpSocket* TciServer::takeTcpSocket(const QWebSocket* socket)
{
    // One connection per peer address and port at a time.
    for (int i = 0; i < m_handshaking.size(); ++i) {
        QTcpSocket* tcp = m_handshaking.at(i).tcp;
        if (tcp->peerPort() == socket->peerPort() && tcp->peerAddress() == socket->peerAddress()) {
            m_handshaking.removeAt(i);
            disconnect(tcp, &QObject::destroyed, this, nullptr);
            if (i == 0)
                startHandshakeTimer();
            return tcp;
        }
    }
    return nullptr;
}

void TciServer::startDrain(QTcpSocket* tcp)
{
    if (m_drains >= MaxClosingDrains)
        return;
    if (TciClosingDrain* drain = TciClosingDrain::start(tcp, this)) {
        ++m_drains;
        connect(drain, &QObject::destroyed, this, [this] { --m_drains; });
    }
}

void TciServer::onNewConnection()
{
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        // The item owns the socket from here; the server must not delete it.
        socket->setParent(nullptr);
        QTcpSocket* tcp = takeTcpSocket(socket);
        if (tcp) {
            // The WebSocket uses the TCP socket without owning it: it goes
            // with the WebSocket. Once the close frame is out, the drain takes
            // the end of the connection (while fewer than MaxClosingDrains run).
            disconnect(tcp, &QAbstractSocket::disconnected, tcp, &QObject::deleteLater);
            tcp->setParent(socket);
            connect(
                socket, &QWebSocket::aboutToClose, this, [this, tcp] { startDrain(tcp); },
                Qt::DirectConnection);
        }
        if (!socket->isValid()) {
            socket->deleteLater();
            continue;
        }
        QString reason;
        if (!makePlace(plainAddress(socket->peerAddress()), &reason)) {
            refuse(socket, reason);
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
        auto* item = new TciControlItem(m_state, socket, nullptr);
        connect(item, &TciControlItem::log, this, &TciServer::log);
        item->setTransport(tcp, qint64(MaxMessageBytes));
        // What a cut connection held (up to its bound of unsent bytes, in
        // many small blocks) goes back to the system, not only to the heap.
        connect(item, &TciControlItem::cut, this, [this] { m_trimDue = true; });
        connect(item, &QObject::destroyed, this, [this] {
            if (!m_trimDue)
                return;
            m_trimDue = false;
#ifdef __GLIBC__
            ::malloc_trim(0);
#endif
        });
        m_control.attach(item);
    }
}

void TciServer::refuse(QWebSocket* socket, const QString& reason)
{
    if (m_refusing >= MaxRefusing) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_refusing;
    connect(socket, &QObject::destroyed, this, [this] { --m_refusing; });
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(RefusedCloseMs, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
}

bool TciServer::makePlace(const QHostAddress& address, QString* reason)
{
    const QList<TciControlItem*> items = m_control.items();
    QHash<QString, int> perAddress;
    int live = 0;
    for (TciControlItem* item : items) {
        if (!item->isLive())
            continue;
        ++live;
        ++perAddress[item->peerAddress().toString()];
    }
    const bool addressFull = perAddress.value(address.toString()) >= MaxConnectionsPerAddress;
    if (!addressFull && live < MaxConnections)
        return true;
    // A connection that has said nothing gives way: of the address itself
    // when that one is full, else of an address with at least two more
    // connections than the new one's (so that places move towards the
    // addresses with fewer, and no host's new connections close its own
    // silent ones for nothing), the one with the most first.
    const int own = perAddress.value(address.toString());
    TciControlItem* silent = nullptr;
    int silentCount = 0;
    for (TciControlItem* item : items) {
        if (!item->isLive() || item->hasSpoken() || item->age() < SilentGraceMs)
            continue;
        const int count = perAddress.value(item->peerAddress().toString());
        if (addressFull ? item->peerAddress() != address : count < own + 2)
            continue;
        if (!silent || count > silentCount || (count == silentCount && item->age() > silent->age())) {
            silent = item;
            silentCount = count;
        }
    }
    if (silent) {
        silent->closeSilent();
        return true;
    }
    *reason = addressFull ? QStringLiteral("too many connections from one address")
                          : QStringLiteral("too many connections");
    return false;
}

void TciServer::onWireCheck()
{
    for (TciControlItem* item : m_control.items())
        item->checkUnsent();
}

void TciServer::onKeepAlive()
{
    for (TciControlItem* item : m_control.items())
        item->keepAlive(PingIntervalMs);
}

void TciServer::onClosed()
{
    m_control.removeAll();
}

} // namespace Kestrova
