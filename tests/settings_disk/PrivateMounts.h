#pragma once

#include <QString>

// A full disk for the tests: a small tmpfs mounted in a mount namespace of
// the test process's own, so nothing is seen outside it (processes the test
// starts share it).
namespace PrivateMounts {

// Moves this process into a new mount namespace whose mounts do not
// propagate back. Call it before any thread starts; false when the system
// does not allow it (the tests then skip).
bool enter();
bool entered();

// A tmpfs of `bytes` mounted on `folder` (created when missing) while the
// object lives.
class Tmpfs
{
public:
    Tmpfs(const QString& folder, qint64 bytes);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool isMounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Bytes a file in `folder` can still take.
qint64 freeBytes(const QString& folder);
// Fills the file system of `folder` with the file `filler` until only
// `leave` bytes (rounded to pages) are free; false when it could not.
bool fillLeaving(const QString& filler, qint64 leave);

} // namespace PrivateMounts
