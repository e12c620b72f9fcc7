#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The far end of a pseudo-terminal (a CAT port) as a plain raw descriptor:
// it reads only when the test says so, as a peer that does not read would
// (a QSerialPort would read whenever the event loop runs).
class RawPtyPeer
{
public:
    enum class WhileBlocked {
        RunEvents, // the event loop runs while the port takes no more
        DropAnswers, // what came back is read and dropped meanwhile
    };

    RawPtyPeer() = default;
    RawPtyPeer(const RawPtyPeer&) = delete;
    RawPtyPeer& operator=(const RawPtyPeer&) = delete;
    ~RawPtyPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(const QString& name)
    {
        return adopt(::open(QFile::encodeName(name).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    }
    // Takes an open non-blocking descriptor (a pseudo-terminal's master).
    bool adopt(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
        if (m_fd < 0)
            return false;
        termios t{};
        if (::tcgetattr(m_fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_fd, TCSANOW, &t);
        }
        return true;
    }

    // Writes all of `bytes` within `ms`.
    bool send(const QByteArray& bytes, int ms, WhileBlocked meanwhile)
    {
        qint64 done = 0;
        QElapsedTimer clock;
        clock.start();
        while (done < bytes.size() && clock.elapsed() < ms) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (meanwhile == WhileBlocked::DropAnswers)
                drain();
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
            if (meanwhile == WhileBlocked::RunEvents)
                QCoreApplication::processEvents();
        }
        if (meanwhile == WhileBlocked::DropAnswers)
            drain();
        return done == bytes.size();
    }

    // What has arrived by now, waiting up to `ms` for the first byte.
    QByteArray read(int ms)
    {
        QByteArray out;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return out;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, int(n));
        }
        return out;
    }

    // Reads and drops what has arrived.
    void drain()
    {
        char buffer[4096];
        while (::read(m_fd, buffer, sizeof buffer) > 0) {
        }
    }

private:
    int m_fd = -1;
};
