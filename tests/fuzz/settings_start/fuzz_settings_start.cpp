// The start's reading of the settings (SettingsBackup::init) on arbitrary
// text in both files of the pair, as a person's edit with the digest
// removed leaves them: the start either sets the file aside or leaves a
// work copy that QSettings reads wholly (with its digest when it was
// mended); a second start on what the first left changes nothing more; a
// file that read without an error keeps every key with its value; and a
// key the program writes as a number never holds a value that is no finite
// number.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader, which
// is not ours to fuzz: such inputs are skipped.
#include "SafeSave.h"
#include "SettingsBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// Ends the run, naming the check that failed.
#define CHECK(condition)                                                                                          \
    do {                                                                                                           \
        if (!(condition)) {                                                                                        \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition);                          \
            std::abort();                                                                                          \
        }                                                                                                          \
    } while (false)

namespace {
QCoreApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    app = new QCoreApplication(*argc, *argv);
    // Scratch files of its own, never the settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_settings_start-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    if (input.contains("@Variant("))
        return 0;
    QDir folder(dir->path());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
    const QString original = dir->filePath(QStringLiteral("options.ini"));
    writeAll(original, input);
    writeAll(original + QStringLiteral(".back"), input);
    const QString inputCopy = dir->filePath(QStringLiteral("input.ini"));
    writeAll(inputCopy, input);

    SettingsBackup* backup = SettingsBackup::instance();
    backup->setSettingsFile(original);
    // The program writes "Band/last" as a number and "Mine/name" as text.
    backup->setProgramKeys([](const QString& key) {
        return key == QLatin1String("Band/last") ? QVariant(7)
               : key == QLatin1String("Mine/name") ? QVariant(QStringLiteral("x"))
                                                   : QVariant();
    });
    backup->init();
    if (!backup->setAside().isEmpty())
        return 0;
    const QString work = backup->settingsFile();
    const QByteArray first = readAll(work);
    if (!first.isEmpty()) {
        QSettings settings(work, QSettings::IniFormat);
        SafeSave::useFileEncoding(settings);
        const QStringList keys = settings.allKeys();
        CHECK(settings.status() == QSettings::NoError);
        CHECK(first == input || backup->checkBecup());
        // A file QSettings reads without an error (the byte-order mark
        // aside) keeps every key with its value, but for a number that is
        // not finite, and but for a last line without a line end.
        QByteArray bare = input;
        while (bare.startsWith("\xef\xbb\xbf"))
            bare.remove(0, 3);
        writeAll(inputCopy, bare);
        QSettings read(inputCopy, QSettings::IniFormat);
        SafeSave::useFileEncoding(read);
        const QStringList before = read.allKeys();
        if (read.status() == QSettings::NoError && bare.endsWith('\n')) {
            static const QRegularExpression nonFinite(QStringLiteral("^\"?\\s*[+-]?(nan|inf|infinity|[0-9.]+e[0-9]+)\\s*\"?$"),
                                                      QRegularExpression::CaseInsensitiveOption);
            for (const QString& key : before) {
                // A key QSettings lists but cannot fetch ("/a", from "\\a")
                // has no value to keep.
                if (!read.contains(key))
                    continue;
                const QString value = read.value(key).toString();
                CHECK(nonFinite.match(value).hasMatch() ||
                      (keys.contains(key) && settings.value(key).toString() == value));
            }
        }
        bool ok = false;
        const double last = settings.value(QStringLiteral("Band/last")).toString().toDouble(&ok);
        CHECK(!ok || std::isfinite(last));
    }
    // A second start finds nothing more to mend.
    backup->init();
    CHECK(backup->setAside().isEmpty());
    CHECK(readAll(work) == first);
    return 0;
}
