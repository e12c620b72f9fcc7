#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <memory>

namespace SDR {
class Telnet_2;
}

// One DX-cluster server connection: a Telnet session that logs in with the
// user's callsign, turns the server's spot lines into spots in the spot
// store and reconnects when the server drops an established session. It
// lives on the thread that created it (the cluster thread) and serves its
// Telnet signals there.
//
// The address text is host:port:callsign:colour, colour being a QRgb in
// decimal; the key is host:port, as the settings page lists the server.
class ClusterConnect : public QObject
{
    Q_OBJECT
public:
    // Connection states as the page shows them.
    enum Status {
        Connecting = 0,     // connecting again after the server closed
        Authorization = 1,  // login prompt seen, callsign sent
        Working = 2,        // a block that looks like a spot line came
        Disconnected = 3,   // closed, by the user or by the server
    };

    // What one received block is to the client.
    struct Block
    {
        enum Kind {
            Other,     // neither a prompt nor a spot line
            Login,     // holds "call", "login" or "please enter"
            SpotLike,  // holds "dx" and "de" but gives no spot
            Spot,      // a spot: callsign (upper case) and frequency (Hz)
        };
        Kind kind = Other;
        QString callsign;
        unsigned long long hz = 0;
    };
    // Reads one block as the server delivered it (part of a line, a line or
    // several): a login prompt anywhere wins; a spot needs exactly one colon
    // run, at least three words after it, a frequency in kHz that is a
    // number of Hz (finite, not negative, within 64 bits) and a callsign.
    static Block readBlock(const QString& block);

    explicit ClusterConnect(QObject* parent = nullptr);
    ~ClusterConnect() override;

    // Accepts an address text and starts connecting; true when the
    // connection is (already) open. False, with nothing started, unless the
    // text has four non-empty parts and a port from 1 to 65535.
    bool open(const QString& address);
    // Closes an open connection (reports Disconnected); no reconnection.
    void close();

    QString key() const { return m_key; }
    QString address() const { return m_address; }
    bool isOpen() const { return m_open; }
    QColor color() const { return m_color; }

signals:
    // A change of state (never the same state twice in a row).
    void connectStatusChanged(QString key, int status);

private:
    void onMessage(const QString& block);
    void onLoggedOut();
    void onConnectStatusChanged(int status);

    std::unique_ptr<SDR::Telnet_2> m_telnet;
    bool m_open = false;
    quint16 m_port = 7300;
    QString m_host;
    QString m_callsign;
    QString m_address;
    QString m_key;
    QColor m_color;
    int m_status = -1;
};
