/*
 * Gives the tests a disk they can really fill: enter() must succeed first, since a Tmpfs mounts
 * nothing without it, and fillLeaving() then uses up the space that freeBytes() measures.
 */
#include "PrivateMounts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace PrivateMounts {

namespace {
bool g_entered = false;
}

bool enter()
{
    // A new namespace can inherit shared propagation, so without the recursive MS_PRIVATE later
    // mounts could show up outside.
    g_entered = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return g_entered;
}

bool entered()
{
    return g_entered;
}

Tmpfs::Tmpfs(const QString& folder, qint64 bytes)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    m_mounted = g_entered
        && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

Tmpfs::~Tmpfs()
{
    // MNT_DETACH unmounts even while a file there is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

qint64 freeBytes(const QString& folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool fillLeaving(const QString& filler, qint64 leave)
{
    QFile file(filler);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    // A short write or -1 ends the loop, whatever the cause, hence the free space check below.
    while (file.write(block) == block.size()) {
    }
    // Full now; giving back the last `leave` bytes frees their pages.
    const qint64 full = file.size();
    file.close();
    if (freeBytes(QFileInfo(filler).absolutePath()) != 0)
        return false;
    // With full 1040384 and leave 8192 the file shrinks to 1032192; a leave above full empties it.
    return QFile::resize(filler, qMax<qint64>(0, full - leave));
}

} // namespace PrivateMounts
