#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// A server that a link's test points the link at, on 127.0.0.1, on a thread
// of its own (plain sockets, so that the test's event loop is the link's
// alone): it takes one connection at a time and, for each, sends a greeting
// and waits for a line (when it is given one), then sends the flood
// (`chunk` again and again) as fast as the socket takes it for `floodMs`,
// reading what comes (or never, `reads` false), and after the flood sends
// `after` once and keeps the connection, reading, until stop(). A connection
// that the link drops and makes again is served from the start. Bounded: the
// flood ends after floodMs whatever happens.
class FloodPeer
{
public:
    struct Script
    {
        QByteArray greeting;        // sent first (nothing: none)
        int linesBeforeFlood = 0;   // lines to wait for before the flood
        QByteArray afterGreeting;   // sent after those lines
        std::function<QByteArray(quint64)> chunk; // the n-th piece of the flood
        int floodMs = 3000;
        quint64 floodMostBytes = 0; // the flood also ends after this many bytes (0: no such bound)
        bool reads = true;          // reads (and drops) what the link sends
        QByteArray after;           // sent once the flood is over
    };

    // `count` spot lines of a DX cluster (spotter `spotter`), a callsign of
    // its own each (numbered from `first`), as a flood sends them.
    static QByteArray spotLines(const QByteArray& spotter, quint64 first, int count)
    {
        QByteArray out;
        out.reserve(count * 64);
        for (quint64 i = first; i < first + quint64(count); ++i)
            out += "DX de " + spotter + ": 14025.0 W" + QByteArray::number(i % 10) + "X"
                   + QByteArray::number(i % 100000) + " CW 599 1200Z\r\n";
        return out;
    }
    // Option requests (DO and WILL in turn) for 40 options, `rounds` times.
    static QByteArray optionRequests(int rounds)
    {
        QByteArray out;
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < 80; ++k) {
                const char request[3] = {char(255), char(k % 2 ? 251 : 253), char(1 + k / 2)};
                out.append(request, 3);
            }
        return out;
    }

    explicit FloodPeer(Script script) : m_script(std::move(script))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_listen, 4) == 0) {
            socklen_t length = sizeof address;
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
            m_port = ntohs(address.sin_port);
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~FloodPeer() { stop(); }

    quint16 port() const { return m_port; }
    // Connections taken, bytes of flood sent, and whether the flood of the
    // first connection is over.
    int connections() const { return m_connections.load(); }
    quint64 floodBytes() const { return m_floodBytes.load(); }
    bool floodOver() const { return m_floodOver.load(); }
    // The flood pieces sent so far.
    quint64 pieces() const { return m_pieces.load(); }
    // What the link sent (all connections; at most 1 MB is kept).
    QByteArray received() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received;
    }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }

private:
    bool waitFor(int fd, short events, int ms)
    {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, ms) > 0 && (p.revents & events);
    }
    // Reads what is there; false when the link closed.
    bool drain(int fd, int* lines = nullptr)
    {
        char buffer[65536];
        while (waitFor(fd, POLLIN, 0)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                return false;
            if (lines)
                *lines += int(std::count(buffer, buffer + n, '\n'));
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_received.size() < 1000000)
                m_received.append(buffer, int(n));
        }
        return true;
    }
    bool sendAll(int fd, const QByteArray& bytes)
    {
        qint64 at = 0;
        while (at < bytes.size() && !m_stop) {
            if (!waitFor(fd, POLLOUT, 100))
                continue;
            const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN)
                return false;
            at += std::max<ssize_t>(n, 0);
        }
        return true;
    }
    void serve()
    {
        while (!m_stop) {
            if (!waitFor(m_listen, POLLIN, 50))
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++m_connections;
            session(fd);
            ::close(fd);
        }
    }
    void session(int fd)
    {
        if (!m_script.greeting.isEmpty() && !sendAll(fd, m_script.greeting))
            return;
        int lines = 0;
        QElapsedTimer waited;
        waited.start();
        while (lines < m_script.linesBeforeFlood && !m_stop && waited.elapsed() < 30000) {
            waitFor(fd, POLLIN, 50);
            if (!drain(fd, &lines))
                return;
        }
        if (!m_script.afterGreeting.isEmpty() && !sendAll(fd, m_script.afterGreeting))
            return;
        if (!m_floodOver) {
            QElapsedTimer flood;
            flood.start();
            QByteArray piece;
            qint64 at = 0;
            while (flood.elapsed() < m_script.floodMs && !m_stop
                   && (m_script.floodMostBytes == 0 || m_floodBytes.load() < m_script.floodMostBytes)) {
                if (at >= piece.size()) {
                    piece = m_script.chunk(m_pieces++);
                    at = 0;
                }
                if (m_script.reads && !drain(fd))
                    break;
                if (!waitFor(fd, POLLOUT, 20))
                    continue;
                qint64 room = piece.size() - at;
                if (m_script.floodMostBytes > 0)
                    room = std::min<qint64>(room, qint64(m_script.floodMostBytes - m_floodBytes.load()));
                const ssize_t n = ::send(fd, piece.constData() + at, size_t(room), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN)
                    break;
                at += std::max<ssize_t>(n, 0);
                m_floodBytes += quint64(std::max<ssize_t>(n, 0));
            }
            m_floodOver = true;
            if (m_stop)
                return;
            // A link dropped during the flood is served its `after` on the
            // connection it makes again.
            if (!drain(fd) && m_script.reads)
                return;
        }
        if (!sendAll(fd, m_script.after))
            return;
        while (!m_stop) {
            waitFor(fd, POLLIN, 50);
            if (!drain(fd))
                return;
        }
    }

    Script m_script;
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_floodOver{false};
    std::atomic<int> m_connections{0};
    std::atomic<quint64> m_floodBytes{0};
    std::atomic<quint64> m_pieces{0};
    mutable std::mutex m_lock;
    QByteArray m_received;
};

// What a test measures of its own process and event loop while a link is
// flooded: the resident memory's growth (MB) and the longest time the
// test's thread did not come back to its event loop (a 10 ms timer's
// longest gap).
class LoopWatch
{
public:
    LoopWatch()
    {
        m_startMb = residentMb();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_last.isValid())
                m_longestMs = std::max(m_longestMs, m_last.restart());
            else
                m_last.start();
            m_peakMb = std::max(m_peakMb, residentMb());
        });
        m_timer.start();
    }
    qint64 longestStopMs() const { return m_longestMs; }
    double growthMb() const { return std::max(m_peakMb, residentMb()) - m_startMb; }
    double nowGrowthMb() const { return residentMb() - m_startMb; }
    static double residentMb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0.0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        return 0.0;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_last;
    qint64 m_longestMs = 0;
    double m_startMb = 0.0;
    double m_peakMb = 0.0;
};
