#pragma once

#include "AutoConnect.h"
#include "ClientAbstract.h"
#include "SyncReader.h"
#include "eSyncDatagram.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpSocket;

// The TCP link to the synchronisation service: it writes one 53-byte record
// per send and announces the records it reads. Its watchdog starts it again
// every second while the connection is down. The client only ever connects
// to the address it is given; the service's records carry no credentials.
//
// What is read is announced as the latest state only: of the records that
// came since the last announcement, the last state of each receiver and one
// "resend all", in the order of their last arrival, at most once per
// HandOverMs (a burst of a thousand states for one receiver retunes it once,
// to the last). The socket takes at most ReadSliceBytes from the system at a
// time. What waits to be sent is bounded: a record that would leave more
// than MaxQueuedBytes unsent drops the connection (the watchdog makes it
// again), logged once naming the service until a session ends otherwise.
// GUI thread only.
class Client : public QObject, public ClientAbstract
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 50040;
    enum State { Disconnected = 0, Connected = 1, Connecting = 2 };
    static constexpr int HandOverMs = 20;
    static constexpr qint64 MaxQueuedBytes = 64 * 1024;
    static constexpr qint64 ReadSliceBytes = 64 * 1024;

    // Does not connect yet: Start does.
    explicit Client(QObject* parent = nullptr);
    ~Client() override;

    // Drops the link (state 0), then connects to address:port (state 2).
    // The address is an IP address; anything else is never looked up, and
    // the attempt fails at once.
    void Start(QString address, int port) override;
    // Drops the link and what was read of an unfinished record (state 0).
    void Stop() override;
    QString getAddr() override { return m_address; }
    int getPort() override { return m_port; }
    int getSocketState() override;
    int state() const { return m_state; }
    // Bytes of an unfinished record waiting for the rest.
    int buffered() const { return m_reader.buffered(); }

    // A request record (marker, kind 2, 51 zero bytes) to the service, while
    // connected.
    void sendRequest();
    // The record with the marker and kind "state" written into it, then its
    // 53 bytes in one write, while connected.
    void sendState(std::shared_ptr<eSyncDatagram>& record);

    // The request record as it goes out.
    static eSyncDatagram requestRecord();

signals:
    // A state record (kind 0), as received.
    void stateChanged(eSyncDatagram datagram);
    // A "resend all" record (kind 1), as received.
    void resendState(eSyncDatagram datagram);
    // 0 disconnected, 1 connected, 2 connecting; on every change of state.
    void clientState(int state);
    // The watchdog's notice, passed on.
    void changeServerIcon(QString file, QString message);

private slots:
    void slotConnected();
    void slotDisconnected();
    void slotReadyRead();

private:
    void setState(int state);
    void write(const eSyncDatagram& record);
    // The records kept since the last announcement go out.
    void handOver();

    QTcpSocket* m_socket;
    QString m_address;
    int m_port = DefaultPort;
    int m_state = Disconnected;
    SyncReader m_reader;
    AutoConnect m_watchdog;
    // The latest record of each receiver (a state) or -1 ("resend all"), with
    // its arrival number.
    QMap<int, QPair<quint64, eSyncDatagram>> m_latest;
    quint64 m_arrival = 0;
    QTimer m_handOverTimer;
    QElapsedTimer m_lastHandOver;
    bool m_notReadingLogged = false;
    bool m_dropping = false;
};
