#include "ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ProfileFile {

bool replace(const QString& path, const std::function<void(QSettings&)>& fill, const QString& leftovers)
{
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) {
        qWarning("Profiles not saved: cannot create the folder %s", qPrintable(folder.absolutePath()));
        return false;
    }
    const QString fresh = path + QStringLiteral(".new");
    if (QFileInfo(fresh).isFile())
        QFile::remove(fresh);
    {
        QSettings settings(fresh, QSettings::IniFormat);
        settings.clear();
        fill(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            qWarning("Profiles not saved: cannot write %s", qPrintable(fresh));
            if (QFileInfo(fresh).isFile())
                QFile::remove(fresh);
            return false;
        }
    }
    // rename(2) replaces the target atomically; QFile::rename refuses an
    // existing target.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        qWarning("Profiles not saved: cannot replace %s (%s)", qPrintable(path), std::strerror(error));
        QFile::remove(fresh);
        return false;
    }
    if (!leftovers.isEmpty()) {
        for (const QString& name : folder.entryList({leftovers}, QDir::Files | QDir::Hidden | QDir::System))
            folder.remove(name);
    }
    return true;
}

} // namespace ProfileFile
