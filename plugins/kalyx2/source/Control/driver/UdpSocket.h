#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace SDR {

// A UDP socket whose sends are slots, so a datagram can be handed to the
// thread that owns the socket. Each send is one writeDatagram call; a failed
// write is not reported (the command channel's resends and time-outs cover it).
class UdpSocket : public QUdpSocket
{
    Q_OBJECT
public:
    explicit UdpSocket(QObject* parent = nullptr);

public slots:
    void send(QNetworkDatagram datagram);
    void send(const char* data, qint64 len, QHostAddress host, quint16 port);
    void send(QByteArray data, QHostAddress host, quint16 port);
};

} // namespace SDR
