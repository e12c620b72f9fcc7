/*
 * Forwards write, sync and close to the base SettingsBackup::FileCalls until failsNow() picks the
 * call to fail; the override then sets errno and returns -1, or stores only part of the data.
 */
#include "FaultyFileCalls.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

FaultyFileCalls::FaultyFileCalls(Fault fault, int failingCall)
    : m_fault(fault)
    , m_failingCall(failingCall)
{
    SettingsBackup::setFileCalls(this);
}

FaultyFileCalls::~FaultyFileCalls()
{
    SettingsBackup::setFileCalls(nullptr);
}

bool FaultyFileCalls::failsNow(Fault kind)
{
    const bool writes = m_fault == NoSpace || m_fault == ShortWrite;
    if (writes ? (kind != NoSpace && kind != ShortWrite) : kind != m_fault)
        return false;
    // A full disk stays full.
    if (m_hit && writes)
        return true;
    // Only calls of the faulty kind get this far and are counted: with SyncError and 2, the second
    // sync fails and the third passes again.
    if (m_failingCall <= 0 || ++m_calls != m_failingCall)
        return false;
    m_hit = true;
    return true;
}

qint64 FaultyFileCalls::write(int fd, const char* data, qint64 size)
{
    // Read before failsNow() sets m_hit, so the first failing write can be told from later ones:
    // of 10 bytes it stores 5, the next write gets ENOSPC.
    const bool full = m_hit;
    if (!failsNow(m_fault == ShortWrite ? ShortWrite : NoSpace))
        return SettingsBackup::FileCalls::write(fd, data, size);
    if (m_fault == ShortWrite && !full && size > 1)
        return SettingsBackup::FileCalls::write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}

int FaultyFileCalls::sync(int fd)
{
    if (!failsNow(SyncError))
        return SettingsBackup::FileCalls::sync(fd);
    errno = EIO;
    return -1;
}

int FaultyFileCalls::close(int fd)
{
    const int result = SettingsBackup::FileCalls::close(fd);
    if (!failsNow(CloseError))
        return result;
    errno = EIO;
    return -1;
}

QString FaultyFileCalls::reason() const
{
    return QString::fromLocal8Bit(std::strerror(m_fault == SyncError || m_fault == CloseError ? EIO : ENOSPC));
}
