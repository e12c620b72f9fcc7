#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// Reads a file that the user names (a firmware key file, a calibration file)
// without letting the name stall or swamp the program: only a regular file is
// opened (a pipe, a device, a socket or a folder is refused without blocking),
// and only one of at most `maxBytes` bytes is read; a larger one is refused
// before a byte of it is read.
namespace BoundedFile {

// Largest bound a caller may ask for.
constexpr qint64 largestBound = 64 * 1024 * 1024;

// The whole content, or nothing and the reason in `error` (a sentence that
// names the file, for the user).
std::optional<QByteArray> read(const QString& path, qint64 maxBytes, QString* error = nullptr);

} // namespace BoundedFile
