#include "TciClosingDrain.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Kestrova {

namespace {

constexpr int ScratchBytes = 64 * 1024;

} // namespace

TciClosingDrain* TciClosingDrain::start(QTcpSocket* socket, QObject* parent)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return nullptr;
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor < 0)
        return nullptr;
    // A second descriptor of the same connection: the socket closing its own
    // one then leaves the connection open.
    const int fd = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    return new TciClosingDrain(fd, socket, parent);
}

TciClosingDrain::TciClosingDrain(int fd, QTcpSocket* socket, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_socket(socket)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &TciClosingDrain::finish);
    m_bound.start(BoundMs);
    // The socket writes what it still holds (the close frame among it) before
    // it lets the connection go; it is gone when deleted unclosed as well.
    connect(socket, &QAbstractSocket::disconnected, this, &TciClosingDrain::begin);
    connect(socket, &QObject::destroyed, this, &TciClosingDrain::begin);
}

TciClosingDrain::~TciClosingDrain()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void TciClosingDrain::begin()
{
    if (m_begun || m_fd < 0)
        return;
    m_begun = true;
    if (m_socket)
        disconnect(m_socket, nullptr, this, nullptr);
    // Everything the server sends has reached the kernel: the client gets it
    // and then the end of the data.
    ::shutdown(m_fd, SHUT_WR);
    m_scratch.resize(ScratchBytes);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &TciClosingDrain::onReadable);
}

void TciClosingDrain::onReadable()
{
    // One read a wake-up: the notifier comes again while more is waiting.
    const ssize_t n = ::read(m_fd, m_scratch.data(), size_t(m_scratch.size()));
    if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
        return;
    // The client has ended its side (or the connection failed): nothing is
    // left unread, so closing sends no reset.
    finish();
}

void TciClosingDrain::finish()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_bound.stop();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    deleteLater();
}

} // namespace Kestrova
