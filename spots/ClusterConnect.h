#pragma once

#include <QAbstractSocket>
#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QList>
#include <QStringList>

#include <memory>

#include "Spot.h"
#include "SpotRate.h"

class QTimer;

namespace SDR {
class Telnet_2;
}

// One DX-cluster server connection: a Telnet session that logs in with the
// user's callsign at the server's first prompt, turns the server's spot
// lines into spots in the spot store, and connects again when the server
// drops the session or cannot be reached, after a pause that starts at one
// second and doubles up to a minute (back to one second once a session has
// lasted a minute). It lives on the thread that created it (the cluster
// thread) and serves its Telnet signals there.
//
// Received text is cut into lines (CR, LF or both end one); each line is read
// alone, so a line may arrive in pieces and several may arrive at once. A
// prompt is the one text read before its line ends; once answered it is
// dropped, so the server's next line starts a line of its own. The spots of
// one read go to the store together; a server that floods is told once in
// the log (SpotRate). A server that connects but falls silent without a
// prompt for PromptMs is told, closed and tried again.
//
// The address text is host:port:callsign:colour, colour being a QRgb in
// decimal; the key is host:port, as the settings page lists the server.
class ClusterConnect : public QObject
{
    Q_OBJECT
public:
    // Connection states as the page shows them.
    enum Status {
        Connecting = 0,     // connecting again after a pause
        Authorization = 1,  // login prompt seen, callsign sent
        Working = 2,        // a line that looks like a spot line came
        Disconnected = 3,   // closed, by the user or by the server
        WaitingForLogin = 4, // connected, no login prompt yet
        Refused = 5,        // the server could not be reached: refused, unreachable, no such host
        NoPrompt = 6,       // connected, but no login prompt came within PromptMs; connecting again
    };

    // The pause before connecting again: first, most, and how long a session
    // must last to start the pauses from the first again (milliseconds).
    static constexpr int RetryFirstMs = 1000;
    static constexpr int RetryMostMs = 60000;
    static constexpr int SteadySessionMs = 60000;
    // Text without a line end kept at most (characters); a longer run is no
    // cluster line and is dropped.
    static constexpr int PendingMostChars = 4096;
    // A server that sends no login prompt this long after the connection (or
    // after its last text before the login) is told (NoPrompt, and in the
    // log), closed and tried again as a closed one is (ms).
    static constexpr int PromptMs = 20000;
    // A connection still without a prompt this long after it was made shows
    // WaitingForLogin (a prompt that comes at once shows no such step), ms.
    static constexpr int WaitShownMs = 2000;

    // What one line is to the client.
    struct Line
    {
        enum Kind {
            Other,     // neither a prompt nor a spot line
            Login,     // holds "call", "login" or "please enter" before the login
            SpotLike,  // holds "dx" and "de" but gives no spot
            Spot,      // a spot: callsign (upper case) and frequency (Hz)
        };
        Kind kind = Other;
        QString callsign;
        unsigned long long hz = 0;
    };
    // Reads one line (without its line end) of a session that is `loggedIn`
    // or not yet. Until the login a prompt word makes any line a login
    // prompt, whatever else it holds; after it, prompt words mean nothing.
    // Otherwise a line with "dx" and "de" is a spot line: after its first
    // colon (the first after "DX de" where the line holds that) come the
    // frequency in kHz (a number of Hz that is finite, not negative and
    // within 64 bits), the callsign (Spot::isCallsign) and at least one word
    // more (comment, time; colons allowed).
    static Line readLine(const QString& line, bool loggedIn);
    // Takes the complete lines out of `pending` (non-empty ones, without
    // their ends) and leaves the unfinished rest there.
    static QStringList takeLines(QString& pending);
    // Whether unfinished text is a login prompt (as readLine before the login).
    static bool isPrompt(const QString& text);

    explicit ClusterConnect(QObject* parent = nullptr);
    ~ClusterConnect() override;

    // Takes an address text without connecting; false (and nothing kept but
    // the text) unless it has four non-empty parts, a port from 1 to 65535,
    // a host and a callsign.
    bool setAddress(const QString& address);
    // Takes an address text and starts connecting; true when the
    // connection is (already) open. False, with nothing started, when
    // setAddress refuses the text.
    bool open(const QString& address);
    // Closes an open connection (reports Disconnected); no reconnection.
    void close();

    QString key() const { return m_key; }
    QString address() const { return m_address; }
    bool isOpen() const { return m_open; }
    QColor color() const { return m_color; }

    // Reports a state (emits connectStatusChanged when it differs from the
    // last one reported).
    void onConnectStatusChanged(int status);

signals:
    // A change of state (never the same state twice in a row).
    void connectStatusChanged(QString key, int status);

private:
    void onMessage(const QString& block);
    void onConnected();
    void onLoggedOut();
    void onConnectionError(QAbstractSocket::SocketError error);
    void readLineOf(const QString& line);
    void logIn();
    void startSession();
    void retryLater();
    void onNoPrompt();

    std::unique_ptr<SDR::Telnet_2> m_telnet;
    QTimer* m_retry = nullptr;
    QTimer* m_prompt = nullptr;
    QTimer* m_waitShown = nullptr;
    int m_retryMs = RetryFirstMs;
    QElapsedTimer m_session;
    bool m_open = false;
    bool m_connected = false;
    bool m_loggedIn = false;
    // The connection is being closed for want of a prompt.
    bool m_noPrompt = false;
    QString m_pending;
    // The spots of the read being taken apart.
    QList<::Spot> m_batch;
    SpotRate m_rate;
    quint16 m_port = 7300;
    QString m_host;
    QString m_callsign;
    QString m_address;
    QString m_key;
    QColor m_color;
    int m_status = -1;
};
