#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

namespace SDR {
class Telnet_2;
}
using Telnet = SDR::Telnet_2;

// One receiver's Telnet connection to the CW Skimmer program. Runs on a
// thread of its own: logs in with the callsign (and the password when the
// server asks for one), starts the skimmer, then reads what the server
// sends. Spot lines become spots in the SpotServer, retune requests come out
// as freq(), and every text goes to the log through message(). A dropped
// connection is made again until close(); a server that cannot be reached
// is tried again every second.
//
// The object belongs to the GUI thread: open() and close() are called
// there, send() from any thread. The Telnet connection itself lives on the
// client's thread, made and dropped inside run().
class TelnetClient : public QThread
{
    Q_OBJECT
public:
    // What one received text is, read as a line of the skimmer's.
    struct Line
    {
        enum Kind {
            Text,    // for the log only
            Spot,    // a spot: `callsign` on `frequency` Hz; logged
            Retune,  // a retune request to `hz`; logged
            Dropped  // a spot line that does not split as one: not even logged
        };
        Kind kind = Text;
        QString callsign;
        unsigned long long frequency = 0;
        double hz = 0.0;
    };
    // Reads a received text (the login done). Pure; any thread.
    static Line parse(const QString& data);

    // A failed attempt waits this long before the next one, ms.
    static constexpr int RetryMs = 1000;

    explicit TelnetClient(QObject* parent = nullptr);
    // Logs off and waits for the thread (close()).
    ~TelnetClient() override;

    // Starts the connection to `host` (used trimmed) and `port`, closing an
    // open one first. An empty host is refused with a warning box: false.
    // Reaching the server is not waited for.
    bool open(const QString& host, quint16 port, const QString& callsign, const QString& password);
    // Stops the skimmer and logs off ("SKIMMER/STOP", "SKIMMER/SETT", "BYE",
    // 100 ms apart, the GUI's event loop running), then ends the thread.
    // Nothing when not open.
    void close();
    // Sends `text` and a line feed while connected; dropped otherwise.
    void send(const QString& text);
    bool isOpen() const { return m_open.load(); }

public slots:
    // One received text, on the client's thread: the login steps, then
    // parse() with its spot, retune and log.
    void onMessage(const QString& data);
    // The connection ended: log in again from the start.
    void onLoggedOut();

signals:
    // The login is done (callsign and password or start sent).
    void authorized();
    // A received text for the log (client's thread; connect queued).
    void message(const QString& text);
    // Internal: the text of send() on its way to the connection.
    void sending(const QString& text);
    // The skimmer asks to retune to `hz` (client's thread).
    void freq(double hz);

protected:
    void run() override;

private:
    void answer(const QString& text);
    void handle(const QString& data);
    void reconnect();

    std::atomic<bool> m_open{false};
    quint16 m_port = 7300;
    QString m_host;
    QString m_callsign;
    QString m_password;
    // 0 waiting for the prompt, 1 callsign sent, 2 authorized, 3 running.
    int m_step = 0;
    // Client's thread only.
    std::shared_ptr<Telnet> m_telnet;
    bool m_established = false;
};
