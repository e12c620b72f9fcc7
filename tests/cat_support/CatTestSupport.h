#pragma once

#include "CwKeyControlAbstract.h"

#include <QByteArray>
#include <QProcess>
#include <QSerialPort>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <mutex>
#include <vector>

// Two linked pseudo-terminals from socat ("pty,raw,echo=0"): what is written
// on one end is read on the other. The names are unique per process, so
// tests running side by side never share a port lock.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    bool isReady() const { return m_ready; }
    // Ends the pair, as a null-modem pair whose program ends: both ends
    // hang up and the names go.
    void stop();
    // A new pair under the same names; true once both names are there.
    bool start();
    QString a() const { return m_a; }
    QString b() const { return m_b; }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_a, m_b;
    bool m_ready = false;
};

// The far end of a CAT port: a plain serial port on the other pseudo-terminal.
class PeerPort
{
public:
    bool open(const QString& name);
    void send(const QByteArray& bytes);
    // Everything read so far; waits (event loop running) until at least
    // `count` bytes are there or `ms` passed.
    QByteArray readAtLeast(int count, int ms = 10000);
    // Takes what has arrived so far without waiting.
    QByteArray take();
    QSerialPort& port() { return m_port; }

private:
    QSerialPort m_port;
    QByteArray m_received;
};

// A CW key service that records every call.
class RecordingKeys : public CwKeyControlAbstract
{
    Q_OBJECT
public:
    struct Call
    {
        QString kind; // "trx" or "key"
        uint transceiver;
        uint source;
        bool state;
        std::chrono::steady_clock::time_point at; // when the call came
    };

    void setKey(uint transceiver, uint source, bool dash, bool dot) override;
    void setKey(uint transceiver, uint source, bool key) override;
    void setTrx(uint transceiver, uint ptt, bool state) override;

    std::vector<Call> calls() const;
    int count() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Puts the pseudo-terminals into the channels' port lists.
void offerPorts(const QStringList& names);

// The channels' log lines about their port (those that speak of the "serial
// port"), kept from any thread once recordPortLog() installed its message
// handler; every message still reaches the handler that was there before.
void recordPortLog();
// How many of the lines kept contain `what`.
int portLogged(const char* what);
// Forgets the lines kept so far.
void clearPortLog();
