/*
 * Creates FIFOs, sparse files and plain files, reports how much the process has read, and frees
 * readers stuck on a FIFO. A FifoWatchdog is started before the call that may block; its thread
 * waits, then briefly opens the write end again and again until destruction. m_stop, guarded by
 * m_lock and signalled through m_wake, ends it.
 */
#include "FileFaults.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filefaults {

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeSparseFile(const QString& path, qint64 size, const QByteArray& head)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The head goes first; ftruncate then extends the file with a hole that reads as zeros, or
    // cuts it if size is smaller.
    bool ok = head.isEmpty() || ::write(fd, head.constData(), static_cast<size_t>(head.size())) == head.size();
    ok = ok && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    // close() stands first so that it runs even when ok is already false.
    return ::close(fd) == 0 && ok;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Counts reads of the whole process, cached ones included, so callers compare two values. Gives -1
// where the count is unavailable.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The count includes the few hundred bytes of this file read so far.
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            bool ok = false;
            const qint64 n = line.mid(6).trimmed().toLongLong(&ok);
            return ok ? n : -1;
        }
    }
    return -1;
}

FifoWatchdog::FifoWatchdog(const QString& fifo, int afterMs)
    : m_fifo(QFile::encodeName(fifo))
    , m_thread([this, afterMs] { watch(afterMs); })
{
}

FifoWatchdog::~FifoWatchdog()
{
    {
        // Setting the flag under the lock keeps watch() from missing the wake-up between its test
        // and its sleep.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FifoWatchdog::watch(int afterMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_wake.wait_for(guard, std::chrono::milliseconds(afterMs), [this] { return m_stop; }))
        return;
    struct stat st;
    if (::stat(m_fifo.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
        return; // nothing to free
    while (!m_stop) {
        // Succeeds only while somebody has the FIFO open for reading (or is
        // blocked opening it); never blocks itself.
        const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            // The blocked open has now returned, and with the writer closed the reader sees end of
            // file.
            m_fired = true;
        }
        // Releases the lock while waiting, so the destructor can set m_stop.
        m_wake.wait_for(guard, std::chrono::milliseconds(50), [this] { return m_stop; });
    }
}

} // namespace filefaults
