#pragma once

#include <QString>

#include <functional>

class QSettings;

// Replacing a profile file in one step through SafeSave: the new contents
// go into a temporary file beside it, which is checked, flushed to the disk
// and then renamed over the old one, so a reader (or the next start after a
// kill or a full disk) finds either the whole old or the whole new file,
// never a part or an empty one. The old file is never deleted or emptied
// first.
namespace ProfileFile {

// Writes what `fill` puts into a fresh INI file and renames it over `path`.
// When writing, checking, flushing or renaming fails the old file stays as
// it was, the partial new one is removed, a warning names the file, `error` (when given)
// says what failed, and the result is false. Other files of the folder are
// left alone.
bool replace(const QString& path, const std::function<void(QSettings&)>& fill, QString* error = nullptr);

// Whether `path` may be opened to be read: a regular file, or nothing
// there. A FIFO (which would hold the reader), a device or a folder is not,
// and a warning names it.
bool readable(const QString& path);

} // namespace ProfileFile
