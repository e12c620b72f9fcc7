#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QSocketNotifier;
class QTcpSocket;

namespace Kestrova {

// The end of a TCP connection whose WebSocket has sent its close frame. The
// WebSocket closes its TCP socket at once; closing a connection that still
// has unread data makes the kernel answer with a reset, which can throw
// away the close frame before the client reads it (a client in the middle
// of a message larger than the server takes then sees the connection drop,
// not the close code). The drain keeps its own handle on the connection:
// once the socket has let it go (its last bytes handed to the kernel), it
// half-closes it, so the client gets the close frame and then the end of
// the data, reads and discards whatever the client still sends until the
// client ends too, and closes after BoundMs at the latest, so that a client
// that keeps sending is cut. Built and used on the socket's thread.
class TciClosingDrain : public QObject
{
    Q_OBJECT
public:
    static constexpr int BoundMs = 5000;

    // Call while socket is connected, before it is closed; does nothing for
    // a socket that is not (nullptr). The drain is a child of parent and
    // deletes itself when done.
    static TciClosingDrain* start(QTcpSocket* socket, QObject* parent);

    ~TciClosingDrain() override;

private:
    TciClosingDrain(int fd, QTcpSocket* socket, QObject* parent);

    void begin();
    void onReadable();
    void finish();

    int m_fd;
    bool m_begun = false;
    QPointer<QTcpSocket> m_socket;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_bound;
    QByteArray m_scratch;
};

} // namespace Kestrova
