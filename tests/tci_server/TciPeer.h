#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The scripted WebSocket peer (tci_peer.py on python3-websockets) as the
// tests drive it: commands go to its standard input, its events come back as
// lines. Waiting functions keep the caller's event loop running, so a server
// on the test's own thread serves the peer meanwhile.
class TciPeer : public QObject
{
    Q_OBJECT
public:
    explicit TciPeer(QObject* parent = nullptr);
    ~TciPeer() override;

    bool start();
    void command(const QString& line);
    // Opens NAME on port (from the loopback address source, when given) and
    // waits until it is open (false on failure).
    bool open(const QString& name, quint16 port, bool noread = false, const QString& source = QString());
    void send(const QString& name, const QString& text);
    // Sends like send() and waits for the peer to tell when the message left
    // it: CLOCK_MONOTONIC, ns (-1 when it did not say so in time). The event
    // loop runs meanwhile.
    qint64 sendStamped(const QString& name, const QString& text, int timeoutMs = 20000);

    // Every text message NAME received so far, in order.
    QStringList received(const QString& name) const;
    // Waits until NAME has received at least count messages.
    bool waitReceived(const QString& name, int count, int timeoutMs = 20000);
    // Waits until NAME has received text (exactly) at index from or later;
    // returns its index or -1.
    int waitFor(const QString& name, const QString& text, int timeoutMs = 20000, int from = 0);
    // Waits for an event line (exact); false on time-out.
    bool waitEvent(const QString& line, int timeoutMs = 20000);
    // Close code of NAME once closed, -1 while open (waits up to timeoutMs).
    int waitClosed(const QString& name, int timeoutMs = 20000);
    // Receive times (ms since open) of NAME's messages.
    QList<int> times(const QString& name) const;
    void clear(const QString& name);

private:
    void readLines();

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_events;
    QHash<QString, QStringList> m_received;
    QHash<QString, QList<int>> m_times;
};
