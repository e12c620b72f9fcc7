/*
 * Saves a profile file by preparing the complete new contents under another name and renaming that
 * over the target, and checks a path before it is opened for reading. Until the rename succeeds,
 * the target still has its old contents.
 */
#include "ProfileFile.h"

#include "SafeSave.h"
#include "TestSeam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtDebug>

#include <unistd.h>

namespace ProfileFile {

bool replace(const QString& path, const std::function<void(QSettings&)>& fill, QString* error)
{
    // Logs the reason, hands it to the caller if wanted and returns false, so every failing step
    // can leave in one statement.
    const auto fail = [error](const QString& text) {
        qWarning("Profiles not saved: %s", qPrintable(text));
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    if (!folder.exists() && !SafeSave::makeFolder(folder.absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder.absolutePath()));
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(path));

    // What a save that was stopped left beside the file is the only other
    // file removed.
    SafeSave::removeStale({path});
    // What of the old file could not be read stays, beside it.
    SafeSave::keepDamaged(path);
    QString prepared, step, why;
    QByteArray bytes;
    if (!SafeSave::prepareSettings(path, QByteArray(), fill, &prepared, &bytes, &step, &why))
        return fail(QStringLiteral("cannot write %1 (%2)").arg(path, why));
    // Holds the process with the new file prepared and the old one still in place. The loop is
    // needed because pause returns after a handled signal.
    if (TestSeam::stallBeforeProfileRename()) {
        TestSeam::report(QStringLiteral("profile save stalled before replacing %1 by %2").arg(path, prepared));
        for (;;)
            ::pause();
    }
    // On failure the prepared file would otherwise stay beside the target, so it is removed here.
    if (!SafeSave::renameOver(prepared, path, &why)) {
        QFile::remove(prepared);
        return fail(QStringLiteral("cannot replace %1 (%2)").arg(path, why));
    }
    return true;
}

bool readable(const QString& path)
{
    // An empty text means there is no objection to opening the path; otherwise it holds the
    // wording for the warning.
    const QString odd = SafeSave::notRegular(path);
    if (odd.isEmpty())
        return true;
    qWarning("Profiles not read: %s", qPrintable(odd));
    return false;
}

} // namespace ProfileFile
