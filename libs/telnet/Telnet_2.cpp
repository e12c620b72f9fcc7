#include "Telnet_2.h"

#include "TelnetCodes.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTextCodec>
#include <QTextDecoder>

namespace SDR {

Telnet_2::Telnet_2(QObject* parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_text(QTextCodec::codecForLocale()->makeDecoder())
{
    m_socket->setReadBufferSize(ReadSliceBytes);
    connect(m_socket, &QTcpSocket::connected, this, &Telnet_2::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &Telnet_2::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &Telnet_2::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &Telnet_2::connectionError);
}

Telnet_2::~Telnet_2()
{
    // The socket goes with this object; its last signals must not reach a
    // half-destroyed one.
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_text;
}

void Telnet_2::connectToHost(const QString& host, quint16 port)
{
    if (m_connectPending || m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    m_host = host;
    m_port = port;
    m_connectPending = true;
    // A refused attempt on loopback fails inside QTcpSocket::connectToHost
    // and reports at once; started from the event loop, a caller that
    // reconnects from its error or state handler cannot recurse.
    QMetaObject::invokeMethod(this, &Telnet_2::startConnect, Qt::QueuedConnection);
}

void Telnet_2::startConnect()
{
    if (!m_connectPending)
        return;
    m_connectPending = false;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    m_decoder.reset();
    delete m_text;
    m_text = QTextCodec::codecForLocale()->makeDecoder();
    m_socket->connectToHost(m_host, m_port);
}

void Telnet_2::onConnected()
{
    m_established = true;
}

void Telnet_2::sendData(const QString& text)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray bytes = text.toLocal8Bit();
    bytes.replace(QByteArray(1, char(TelnetCode::IAC)), QByteArray(2, char(TelnetCode::IAC)));
    bytes.append(char(TelnetCode::LF));
    write(bytes.constData(), bytes.size());
}

bool Telnet_2::write(const char* data, qint64 size)
{
    const qint64 waiting = m_socket->bytesToWrite();
    if (waiting + size <= MaxQueuedBytes) {
        m_socket->write(data, size);
        return true;
    }
    if (!m_notReadingLogged) {
        m_notReadingLogged = true;
        qWarning().noquote() << QStringLiteral("Telnet: the server %1:%2 reads nothing of what is sent (%3 bytes "
                                               "wait); the connection is dropped and made again")
                                    .arg(m_host)
                                    .arg(m_port)
                                    .arg(waiting);
    }
    m_connectPending = false;
    // Reported as any end of an established session, once.
    m_dropping = true;
    m_socket->abort();
    onDisconnected();
    m_dropping = false;
    return false;
}

void Telnet_2::logout()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const char request[3] = {char(TelnetCode::IAC), char(TelnetCode::DO), char(TelnetCode::OptionLogout)};
    write(request, 3);
}

void Telnet_2::close()
{
    m_connectPending = false;
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
    m_notReadingLogged = false;
    m_socket->abort();
    // abort() reports the end of an established connection through
    // disconnected(); make sure it is reported once whatever the socket did.
    onDisconnected();
}

void Telnet_2::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    QByteArray replies;
    const QByteArray plain = m_decoder.decode(bytes, replies);
    if (!replies.isEmpty() && m_socket->state() == QAbstractSocket::ConnectedState
        && !write(replies.constData(), replies.size()))
        return;
    if (plain.isEmpty())
        return;
    const QString text = m_text->toUnicode(plain);
    if (!text.isEmpty())
        emit message(text);
}

void Telnet_2::onDisconnected()
{
    if (!m_established)
        return;
    // What the peer wrote just before it closed is still to be read.
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
    if (!m_established)
        return;
    m_established = false;
    if (!m_dropping)
        m_notReadingLogged = false;
    emit loggedOut();
}

} // namespace SDR
