/*
 * Forwards each send overload to the matching QUdpSocket write; the QNetworkDatagram form carries
 * its own destination, the others take host and port.
 */
#include "Control/driver/UdpSocket.h"

namespace SDR {

UdpSocket::UdpSocket(QObject* parent)
    : QUdpSocket(parent)
{
}

void UdpSocket::send(QNetworkDatagram datagram)
{
    writeDatagram(datagram);
}

void UdpSocket::send(const char* data, qint64 len, QHostAddress host, quint16 port)
{
    writeDatagram(data, len, host, port);
}

void UdpSocket::send(QByteArray data, QHostAddress host, quint16 port)
{
    writeDatagram(data, host, port);
}

} // namespace SDR
