#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QString>

class ClientAbstract;

// Keeps a client connected: once a second it looks at the client's socket
// and, while the socket is down, starts the client again with the address
// and port it holds. A connection attempt in progress is left alone.
// GUI thread only.
class AutoConnect : public QObject
{
    Q_OBJECT
public:
    static constexpr int PeriodMs = 1000;

    // The client outlives the watchdog (it holds it as a member).
    explicit AutoConnect(ClientAbstract* client, QObject* parent = nullptr);

public slots:
    // The socket went down: the client stops (state 0), and the next tick
    // starts it again.
    void disconnected();

signals:
    // The link's state as a picture and a word, once a second.
    void changeServerIcon(QString file, QString message);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    ClientAbstract* m_client;
    QBasicTimer m_timer;
};
