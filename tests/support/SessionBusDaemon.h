#pragma once

// A session bus of the test's own: dbus-daemon with a configuration of its
// own (which names no service to be started), listening in a folder of the
// test's, for as long as it lives. It can be stopped (SIGSTOP): the bus
// then takes connections and never answers, as a desktop's hung bus does.
//
// The daemon ends with the test however the test ends: it is killed
// (SIGKILL, which ends a stopped process too) when the thread that started
// it ends, so a test that aborts, crashes or is killed leaves none behind.
// Start it from a thread that lives as long as it should, the main thread.

#include <QProcess>
#include <QString>

#include <sys/types.h>

class SessionBusDaemon
{
public:
    enum class Socket
    {
        Path,    // the socket file `dir`/bus
        Abstract // the abstract socket of that name
    };

    ~SessionBusDaemon();

    // Starts the daemon on `dir`/bus and waits for its address. False
    // without dbus-daemon, or when it gives no address.
    bool start(const QString& dir, Socket socket = Socket::Path);
    // "unix:path=..." or "unix:abstract=...", once started.
    QString address() const { return m_address; }
    // The daemon's process, once started.
    qint64 pid() const { return m_pid; }

    // Stops the daemon and waits until it is stopped; it goes on again
    // before it ends.
    bool stop();
    // Whether the daemon is stopped now ("T" in its /proc stat line).
    bool stopped() const;
    // Resumes and ends the daemon without waiting for it; safe from any
    // thread, and more than once.
    void end();

private:
    // The daemon's process: in a session of its own, and killed when the
    // thread that started it ends.
    class Process : public QProcess
    {
    public:
        pid_t parent = 0;

    protected:
        void setupChildProcess() override;
    };

    Process m_daemon;
    QString m_address;
    qint64 m_pid = 0;
};
