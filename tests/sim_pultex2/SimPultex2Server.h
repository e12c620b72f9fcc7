#pragma once

// Serves a simulated panel over a local socket, for a program that reaches
// its panel through the socket back end of the panel link (the environment
// variable TARVOS_PULTEX2_SIM holding the socket's path). The messages are
// those of hid_socket_backend.h. Runs on the thread that builds it.

#include "SimPultex2.h"

#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QObject>

#include <memory>

class QLocalSocket;

class SimPultex2Server : public QObject
{
    Q_OBJECT

public:
    SimPultex2Server(std::shared_ptr<SimPultex2> panel, QObject* parent = nullptr);
    ~SimPultex2Server() override;

    // Listens at `socketPath` (an old socket file there is removed).
    bool listen(const QString& socketPath);
    QString errorString() const;
    // Opened devices read no more of what the program writes (Qt's buffer
    // takes one byte; the rest stays in the socket until it is full).
    void stall();
    // Requests of this type ('L' list, 'O' open) get no answer from now on.
    void hang(char request);

signals:
    void opened(const QString& path);

private:
    struct Client
    {
        QByteArray buffer;
        int device = 0; // the panel's id of the device this client opened
    };

    void onConnection();
    void onReadable(QLocalSocket* socket);
    void onGone(QLocalSocket* socket);

    std::shared_ptr<SimPultex2> m_panel;
    QLocalServer m_server;
    QHash<QLocalSocket*, Client> m_clients;
    bool m_stalled = false;
    QByteArray m_hung;
};
