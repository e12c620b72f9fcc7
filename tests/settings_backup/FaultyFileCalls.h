#pragma once

#include "SettingsBackup.h"

// The settings writer's file calls, failing as a broken or full disk does:
// the n-th call of the faulty kind fails, and for a disk that is full every
// later write fails too. Installed while the object lives.
class FaultyFileCalls : public SettingsBackup::FileCalls
{
public:
    enum Fault {
        NoSpace,    // the write fails with ENOSPC
        ShortWrite, // the write stores half of its data, the next ones fail with ENOSPC
        SyncError,  // fsync fails with EIO
        CloseError, // close fails with EIO (the descriptor is closed, as on NFS)
    };

    // `failingCall` counts from 1; 0 never fails.
    FaultyFileCalls(Fault fault, int failingCall);
    ~FaultyFileCalls() override;
    FaultyFileCalls(const FaultyFileCalls&) = delete;
    FaultyFileCalls& operator=(const FaultyFileCalls&) = delete;

    qint64 write(int fd, const char* data, qint64 size) override;
    int sync(int fd) override;
    int close(int fd) override;

    // Whether the fault has happened.
    bool hit() const { return m_hit; }
    // The reason the writer gives for this fault.
    QString reason() const;

private:
    bool failsNow(Fault kind);

    Fault m_fault;
    int m_failingCall;
    int m_calls = 0;
    bool m_hit = false;
};
