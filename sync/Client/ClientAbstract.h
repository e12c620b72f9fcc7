#pragma once

#include <QString>

// What the watchdog (AutoConnect) needs of the client it keeps connected.
class ClientAbstract
{
public:
    virtual ~ClientAbstract() = default;
    // Drops any connection and connects to address:port.
    virtual void Start(QString address, int port) = 0;
    // Drops the connection.
    virtual void Stop() = 0;
    virtual QString getAddr() = 0;
    virtual int getPort() = 0;
    // The socket's QAbstractSocket::SocketState.
    virtual int getSocketState() = 0;
};
