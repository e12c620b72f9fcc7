#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace filefaults {

// Makes a FIFO at `path`; true when it exists afterwards.
bool makeFifo(const QString& path);

// Writes `head` at the start of a file of `size` bytes whose rest is a hole,
// so a file of hundreds of megabytes takes no disk space.
bool makeSparseFile(const QString& path, qint64 size, const QByteArray& head = QByteArray());

// Writes `data` to `path`, replacing it.
bool writeFile(const QString& path, const QByteArray& data);

// The bytes this process has read through read() and its kind so far
// (rchar of /proc/self/io); -1 when the kernel does not count them.
qint64 bytesReadSoFar();

// Frees a reader stuck on a FIFO: when it is still alive `afterMs` after its
// construction, it opens the FIFO for writing and closes it again (so a
// reader blocked in open() or read() sees the end of the file), and keeps
// doing so until it is destroyed. A path that is not a FIFO is left alone.
// A test that reads from the FIFO checks afterwards that it never had to
// (fired()), so a reader that blocks fails the test instead of hanging it.
class FifoWatchdog
{
public:
    FifoWatchdog(const QString& fifo, int afterMs);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool fired() const { return m_fired.load(); }

private:
    void watch(int afterMs);

    QByteArray m_fifo;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

} // namespace filefaults
