#include "ProfileFile.h"

#include "TestSeam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace ProfileFile {

namespace {

bool fail(QString* error, const QString& text)
{
    qWarning("Profiles not saved: %s", qPrintable(text));
    if (error)
        *error = text;
    return false;
}

// Flushes a written file's data to the disk.
bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Makes a finished rename durable; a folder that cannot be opened for this
// only loses that guarantee.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString temporaryPath(const QString& path)
{
    return path + QStringLiteral(".new");
}

bool replace(const QString& path, const std::function<void(QSettings&)>& fill, QString* error)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        return fail(error, QStringLiteral("cannot create the folder %1").arg(folder.absolutePath()));
    if (target.isDir())
        return fail(error, QStringLiteral("%1 is a folder").arg(path));

    const QString fresh = temporaryPath(path);
    // A leftover of a save that was stopped is the only file removed.
    if (QFileInfo(fresh).isFile())
        QFile::remove(fresh);
    {
        QSettings settings(fresh, QSettings::IniFormat);
        fill(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError || !QFileInfo(fresh).isFile()) {
            QFile::remove(fresh);
            return fail(error, QStringLiteral("cannot write %1").arg(fresh));
        }
    }
    if (!syncFile(fresh)) {
        const int code = errno;
        QFile::remove(fresh);
        return fail(error, QStringLiteral("cannot flush %1 (%2)").arg(fresh, QString::fromLocal8Bit(std::strerror(code))));
    }
    if (TestSeam::stallBeforeProfileRename()) {
        TestSeam::report(QStringLiteral("profile save stalled before replacing %1").arg(path));
        for (;;)
            ::pause();
    }
    // rename(2) replaces the target atomically; QFile::rename refuses an
    // existing target.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        const int code = errno;
        QFile::remove(fresh);
        return fail(error, QStringLiteral("cannot replace %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(code))));
    }
    syncFolder(folder.absolutePath());
    return true;
}

} // namespace ProfileFile
