#pragma once

#include "TciControl.h"

#include <QObject>
#include <QString>

class QWebSocketServer;

namespace Kestrova {

class TciTrxState;

// The TCI WebSocket server: plain WebSocket on every local address. Anybody
// who reaches the port may connect (there is no authentication), so what one
// client may cost is bounded: at most MaxConnections at once (the next is
// closed with code 1008), messages up to MaxMessageBytes (a larger one closes
// its connection with 1009), and a client that does not read is cut
// (TciControlItem::MaxUnsentBytes).
class TciServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxConnections = 32;
    static constexpr quint64 MaxMessageBytes = 1024 * 1024;

    TciServer(TciTrxState& state, QObject* parent = nullptr);
    ~TciServer() override;

    // False when already open; otherwise whether listening on port succeeded
    // (port 0 picks a free one, see serverPort()).
    bool open(quint16 port);
    void close();
    bool isOpen() const;
    quint16 serverPort() const;
    TciTrxState& trxState();
    TciControl& control();

signals:
    // Every text message received on any connection.
    void log(const QString& text);

public slots:
    void onNewConnection();
    void onClosed();

private:
    bool m_open = false;
    QWebSocketServer* m_server;
    TciTrxState& m_state;
    TciControl m_control;
};

} // namespace Kestrova
