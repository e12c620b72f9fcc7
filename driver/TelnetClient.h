#pragma once

#include <QString>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

#include "Spot.h"
#include "SpotRate.h"

class QTimer;

namespace SDR {
class Telnet_2;
}
using Telnet = SDR::Telnet_2;

// One receiver's Telnet connection to the CW Skimmer program. Runs on a
// thread of its own: logs in with the callsign (and the password when the
// server asks for one), starts the skimmer, then reads what the server
// sends. Received text is cut into lines first (LineCutter); spot lines
// become spots in the SpotServer (those of one read together), retune
// requests come out as freq(), and every line goes to the log: message() on
// the client's thread, and the log queue a log view takes in batches
// (takeLog(), told by logWaiting() when it gets its first line; it keeps the
// newest LogKept lines, so a server that floods costs the view no more than
// that). A dropped connection, or a
// server that cannot be reached, is tried again after RetryMs, the pause
// doubling with every attempt that hears nothing from the server up to
// MaxRetryMs, until close().
//
// The object belongs to the GUI thread: open() and close() are called
// there, send() from any thread. The Telnet connection itself lives on the
// client's thread, made and dropped inside run(); the log-off lines of
// close() go out from there too.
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

    // Cuts received pieces of text into lines: a line ends at a line feed
    // (a carriage return before it is dropped; empty lines are dropped).
    // What is left after the last line feed waits for the next piece; the
    // owner takes it as a line of its own when no more comes (a prompt has
    // no line feed). A rest longer than MaxLine is cut off as a line.
    class LineCutter
    {
    public:
        static constexpr int MaxLine = 65536;
        // The complete lines of what came so far.
        QStringList feed(const QString& piece);
        // The text after the last line feed, taken out.
        QString takeRest();
        const QString& rest() const { return m_rest; }
        void clear() { m_rest.clear(); }

    private:
        QString m_rest;
    };

    // The first pause before another attempt, and the longest, ms.
    static constexpr int RetryMs = 1000;
    static constexpr int MaxRetryMs = 30000;
    // A rest of a line with no line feed after it for this long is taken as
    // a line (a prompt, a server that ends no line), ms.
    static constexpr int RestMs = 250;
    // The log-off lines go out this far apart, ms; close() waits for the
    // client's thread at most CloseMs.
    static constexpr int LogOffGapMs = 100;
    static constexpr int CloseMs = 1000;
    // Lines the log queue keeps for a view that has not taken them yet.
    static constexpr int LogKept = 1000;

    explicit TelnetClient(QObject* parent = nullptr);
    // Logs off and waits for the thread (close()).
    ~TelnetClient() override;

    // Starts the connection to `host` (used trimmed) and `port`, closing an
    // open one first. An empty host is refused with a warning box: false.
    // Reaching the server is not waited for.
    bool open(const QString& host, quint16 port, const QString& callsign, const QString& password);
    // Stops the skimmer and logs off ("SKIMMER/STOP", "SKIMMER/SETT", "BYE",
    // 100 ms apart, sent from the client's thread), then ends the thread;
    // waits for it at most CloseMs and runs no event loop meanwhile.
    // Nothing when not open.
    void close();
    // Sends `text` and a line feed while connected; dropped otherwise.
    void send(const QString& text);
    bool isOpen() const { return m_open.load(); }

    // A line for the log queue (any thread); logWaiting() when the queue was
    // empty.
    void log(const QString& line);
    // The queued log lines, oldest first, and the queue emptied (any
    // thread). Lines dropped from the queue since the last call are told
    // by a line of their own in their place.
    QStringList takeLog();

public slots:
    // One received line, on the client's thread: the login steps, then
    // parse() with its spot, retune and log.
    void onMessage(const QString& data);
    // A piece of received text, on the client's thread: cut into lines,
    // each handed to onMessage().
    void onData(const QString& piece);
    // The connection ended: log in again from the start, after the pause.
    void onLoggedOut();

signals:
    // The login is done (callsign and password or start sent).
    void authorized();
    // A received text for the log (client's thread; connect directly: one
    // call per line).
    void message(const QString& text);
    // The log queue got its first line (the thread of log(): connect
    // queued, then takeLog()).
    void logWaiting();
    // Internal: the text of send() on its way to the connection.
    void sending(const QString& text);
    // Internal: close() asks the client's thread to log off.
    void closing();
    // An attempt to connect is made (client's thread).
    void connecting();
    // The skimmer asks to retune to `hz` (client's thread).
    void freq(double hz);

protected:
    void run() override;

private:
    void answer(const QString& text);
    void handle(const QString& data);
    void reconnect();
    void scheduleReconnect();
    void takeRest();
    void logOff();
    // onMessage() without handing the spots over.
    void readLine(const QString& data);
    // The line to message() and the log queue.
    void report(const QString& text);
    // The spots of the read go to the store.
    void flushSpots();

    std::atomic<bool> m_open{false};
    // close() asked the thread to log off and end.
    std::atomic<bool> m_closing{false};
    quint16 m_port = 7300;
    QString m_host;
    QString m_callsign;
    QString m_password;
    // 0 waiting for the prompt, 1 callsign sent, 2 authorized, 3 running.
    int m_step = 0;
    // Client's thread only.
    std::shared_ptr<Telnet> m_telnet;
    bool m_established = false;
    LineCutter m_lines;
    QTimer* m_retry = nullptr;
    QTimer* m_rest = nullptr;
    int m_retryMs = RetryMs;
    bool m_loggingOff = false;
    QList<Spot> m_batch;
    SpotRate m_rate;

    QMutex m_logLock;
    QStringList m_log;
    int m_logDropped = 0;
};
