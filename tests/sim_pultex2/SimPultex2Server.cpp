/*
 * Offers the panel to other processes as framed messages over a local socket. Each socket has an
 * entry in m_clients with its unparsed bytes and the id of the device it opened, 0 meaning none.
 * onReadable cuts the bytes into frames and turns 'L' into enumerate, 'O' into attachRemote and
 * 'W' into remoteWrite; the panel's reports come back through the callback given at 'O' and leave
 * as 'R' frames. When a socket ends, onGone detaches its device before the socket is deleted.
 */
#include "SimPultex2Server.h"

#include "hid_socket_backend.h"

#include <QLocalSocket>
#include <QThread>

namespace frames = hid_api::socket_frames;

namespace {

QByteArray message(char type, const QByteArray& payload)
{
    const std::string bytes = frames::encode(type, payload.toStdString());
    return QByteArray(bytes.data(), int(bytes.size()));
}

} // namespace

SimPultex2Server::SimPultex2Server(std::shared_ptr<SimPultex2> panel, QObject* parent)
    : QObject(parent), m_panel(std::move(panel))
{
    connect(&m_server, &QLocalServer::newConnection, this, &SimPultex2Server::onConnection);
}

// The panel is shared and may live on, so its callbacks, which hold raw socket pointers, must be
// taken out of it here.
SimPultex2Server::~SimPultex2Server()
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        if (it->device)
            m_panel->detachRemote(it->device);
}

bool SimPultex2Server::listen(const QString& socketPath)
{
    // A socket file left behind by a process that crashed would make listen fail.
    QLocalServer::removeServer(socketPath);
    return m_server.listen(socketPath);
}

QString SimPultex2Server::errorString() const
{
    return m_server.errorString();
}

// Clients with an open device are no longer read. The one-byte buffer limit keeps Qt from draining
// the socket in the background, so their writes back up on the client's side. Clients without a
// device are still served.
void SimPultex2Server::stall()
{
    m_stalled = true;
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        if (it->device)
            it.key()->setReadBufferSize(1);
}

void SimPultex2Server::hang(char request)
{
    m_hung += request;
}

void SimPultex2Server::onConnection()
{
    // One signal can stand for several waiting connections, hence the loop.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        m_clients.insert(socket, Client());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { onGone(socket); });
    }
}

void SimPultex2Server::onReadable(QLocalSocket* socket)
{
    auto found = m_clients.find(socket);
    if (found == m_clients.end())
        return;
    if (m_stalled && found->device)
        return;
    found->buffer += socket->readAll();
    std::string buffer = found->buffer.toStdString();
    frames::frame f;
    int taken = 0;
    // A result of 1 means a whole frame was taken; a negative one ends the connection below.
    while ((taken = frames::take(buffer, f)) == 1) {
        const QByteArray payload(f.payload.data(), int(f.payload.size()));
        if (m_hung.contains(f.type))
            continue; // the connection stays, unanswered
        if (f.type == 'L' && payload.size() == 4) {
            // Low byte first: C9 1F 04 00 asks for vendor 0x1FC9, product 0x0004. The quint8 casts
            // stop a signed char such as C9 from turning negative.
            const unsigned vendor = quint8(payload[0]) | (unsigned(quint8(payload[1])) << 8);
            const unsigned product = quint8(payload[2]) | (unsigned(quint8(payload[3])) << 8);
            QByteArray list;
            for (const auto& r : m_panel->enumerate(quint16(vendor), quint16(product))) {
                // Each path follows its length byte: "sim-pultex2/1" goes out as 13 and then 13
                // characters.
                list += char(r.path.size());
                list += QByteArray::fromStdString(r.path);
            }
            socket->write(message('l', list));
        } else if (f.type == 'O' && !found->device) {
            const int id = m_panel->attachRemote(
                f.payload,
                // The paced microphone sends from the panel's own thread: its
                // reports go over to the socket's thread, in order.
                [socket](const SimPultex2::report& r) {
                    const QByteArray m =
                        message('R', QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size())));
                    if (QThread::currentThread() == socket->thread())
                        socket->write(m);
                    else
                        QMetaObject::invokeMethod(socket, [socket, m] { socket->write(m); }, Qt::QueuedConnection);
                },
                // Called under the panel's lock: the socket goes later, so that
                // its end does not call back into the panel from here.
                [socket] { QMetaObject::invokeMethod(socket, [socket] { socket->abort(); }, Qt::QueuedConnection); });
            // A refused open leaves 0 here, so the client may send 'O' again; once a device is
            // open, further 'O' frames are ignored.
            found->device = id;
            socket->write(message('o', QByteArray(1, id ? '\x01' : '\x00')));
            if (id)
                emit opened(QString::fromStdString(f.payload));
        } else if (f.type == 'W' && found->device) {
            if (m_panel->remoteWrite(found->device, payload) < 0) {
                // The abort can run onGone at once and erase the entry, so found must not be used
                // after it.
                socket->abort();
                return;
            }
        }
    }
    // Slots run by the loop, such as one on opened, may have ended the connection, so the entry is
    // looked up afresh.
    found = m_clients.find(socket);
    if (found == m_clients.end())
        return;
    if (taken < 0) {
        socket->abort();
        return;
    }
    // An incomplete frame waits here for the next readyRead.
    found->buffer = QByteArray::fromStdString(buffer);
}

void SimPultex2Server::onGone(QLocalSocket* socket)
{
    const auto found = m_clients.find(socket);
    if (found == m_clients.end())
        return;
    // Detaching takes the panel's lock, so afterwards no callback can be using the socket, and
    // deleting it is left to the event loop.
    if (found->device)
        m_panel->detachRemote(found->device);
    m_clients.erase(found);
    socket->deleteLater();
}
