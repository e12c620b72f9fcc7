#pragma once

#include <QString>

#include <functional>

class QSettings;

// Replacing a store's INI file in one step: the new contents go into a file
// beside it ("<file>.new"), which is then renamed over the old one, so a
// reader finds either the old or the new file, never a part of one.
namespace ProfileFile {

// Writes what `fill` puts into a fresh INI file and renames it over `path`.
// Only after that, every file of the folder that matches the wildcard
// `leftovers` (when given) is removed. When writing or renaming fails the old
// file stays as it was, the partial new one is removed, a warning names the
// file, and the result is false.
bool replace(const QString& path, const std::function<void(QSettings&)>& fill, const QString& leftovers = {});

} // namespace ProfileFile
