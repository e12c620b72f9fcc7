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
// newest LogKept lines, each cut at LogLineChars, so a server that floods
// costs the view no more than that). A dropped connection, or a
// server that cannot be reached, is tried again after RetryMs, the pause
// doubling with every attempt that hears nothing from the server up to
// MaxRetryMs, until close(); so is a server that falls silent without a
// login prompt for PromptMs. The link's state goes to the log as it changes
// (connected and waiting for the login, logged in, refused, closed, no
// prompt) and comes out as stateChanged().
//
// Until the server has taken the login nothing but the login goes out: what
// send() is given meanwhile waits (the latest text of each command word) and
// follows the login.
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
    // Whether the words of a line (without their quotes, brackets and
    // colons) are the skimmer's retune line, "To ALL de SKIMMER <hhmmZ> :
    // Clicked on "<callsign>" at <kHz>" (the callsign may be empty). Only
    // that line retunes; other lines of nine or ten words are text.
    static bool isRetuneForm(const QStringList& words);

    // Cuts received pieces of text into lines: a line ends at a line feed
    // (a carriage return before it is dropped; empty lines are dropped).
    // What is left after the last line feed waits for the next piece; the
    // owner takes it as a line of its own when no more comes (a prompt has
    // no line feed). Of a line longer than MaxLine only the first MaxLine
    // characters are kept; the others are counted until the line ends.
    class LineCutter
    {
    public:
        static constexpr int MaxLine = 65536;
        // The complete lines of what came so far; with `more`, the count of
        // characters dropped from each of them, in the same order.
        QStringList feed(const QString& piece, QList<qint64>* more = nullptr);
        // The text after the last line feed, taken out (with `more`, the
        // characters dropped from it).
        QString takeRest(qint64* more = nullptr);
        const QString& rest() const { return m_rest; }
        // Characters dropped so far from the text after the last line feed.
        qint64 restMore() const { return m_restMore; }
        void clear()
        {
            m_rest.clear();
            m_restMore = 0;
            m_lastWasCr = false;
        }

    private:
        QString m_rest;
        qint64 m_restMore = 0;
        bool m_lastWasCr = false;
    };

    // The link's states as the log tells them.
    enum class State {
        Closed,          // not open, or the server ended the connection
        Connecting,      // an attempt is on its way
        WaitingForLogin, // connected, no login prompt yet
        LoggedIn,        // the login is sent and the server answered
        Refused,         // the server could not be reached
        NoPrompt         // no login prompt within PromptMs: connecting again
    };
    Q_ENUM(State)

    // The first pause before another attempt, and the longest, ms.
    static constexpr int RetryMs = 1000;
    static constexpr int MaxRetryMs = 30000;
    // A rest of a line with no line feed after it for this long is taken as
    // a line (a prompt, a server that ends no line), ms. Before the login
    // the pause is LoginRestMs, so that a prompt that comes slowly is read
    // whole; one that ends as a prompt does (":", ">" or "?") is answered
    // at once.
    static constexpr int RestMs = 250;
    static constexpr int LoginRestMs = 5000;
    // A server that sends no login prompt this long after the connection (or
    // after its last text before the login) is told and tried again, ms.
    static constexpr int PromptMs = 20000;
    // The longest line of the log queue, characters: a longer one is cut
    // there and says how many characters more it had.
    static constexpr int LogLineChars = 1024;
    // Texts of send() that wait for the login, at most (one per command word).
    static constexpr int HeldMost = 16;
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
    // 100 ms apart, sent from the client's thread; nothing before the
    // login), then ends the thread;
    // waits for it at most CloseMs and runs no event loop meanwhile.
    // Nothing when not open.
    void close();
    // Sends `text` and a line feed once logged in; before that it waits for
    // the login (the latest text of its command word, at most HeldMost
    // words), and is dropped when the link closes.
    void send(const QString& text);
    // The link's state (client's thread; stateChanged() tells it elsewhere).
    State state() const { return m_state; }
    bool isOpen() const { return m_open.load(); }

    // A line for the log queue (any thread); logWaiting() when the queue was
    // empty. A line longer than LogLineChars is cut there, followed by
    // " ... N more characters" (N counting `more`, characters the line had
    // lost before).
    void log(const QString& line, qint64 more = 0);
    // The log queue's form of a line: cut at LogLineChars, as log() keeps it.
    static QString logForm(const QString& line, qint64 more = 0);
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
    // The link's state changed (client's thread).
    void stateChanged(TelnetClient::State state);
    // The skimmer asks to retune to `hz` (client's thread).
    void freq(double hz);

protected:
    void run() override;

private:
    void answer(const QString& text);
    void handle(const QString& data, qint64 more = 0);
    void reconnect();
    void scheduleReconnect();
    void takeRest();
    void logOff();
    // send()'s text on the client's thread: out when logged in, held before.
    void sendOrHold(const QString& text);
    // The held texts go out.
    void sendHeld();
    // A new state: told in the log and by stateChanged() when it differs.
    void setState(State state, const QString& detail = QString());
    void onNoPrompt();
    // Whether unfinished text before the login asks for it and has ended.
    static bool endsAsPrompt(const QString& text);
    // onMessage() without handing the spots over; `more`: the characters
    // the line lost in the cutter.
    void readLine(const QString& data, qint64 more = 0);
    // The line to message() and the log queue.
    void report(const QString& text, qint64 more = 0);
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
    QTimer* m_prompt = nullptr;
    State m_state = State::Closed;
    // The connection is being closed for want of a prompt.
    bool m_noPromptClose = false;
    // Texts of send() waiting for the login.
    QStringList m_held;
    int m_retryMs = RetryMs;
    bool m_loggingOff = false;
    QList<Spot> m_batch;
    SpotRate m_rate;

    QMutex m_logLock;
    QStringList m_log;
    int m_logDropped = 0;
};
