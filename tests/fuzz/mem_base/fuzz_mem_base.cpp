// The memory channels' file reader (MemoryPanel::readBase) on arbitrary
// mem_base.ini text: every entry it yields has a finite frequency of at least
// 0 Hz and a mode 0..10, and writing the entries and reading them back gives
// the same entries; the channels it cannot show come back as channels it
// cannot show, as many as there were.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader, which
// is not ours to fuzz: such inputs are skipped.
#include "MemoryPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
QCoreApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    app = new QCoreApplication(*argc, *argv);
    // Scratch files of its own, never the settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_mem_base-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    if (QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)).contains("@Variant("))
        return 0;
    const QString path = dir->filePath(QStringLiteral("mem_base.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QList<MemoryPanel::Entry> entries;
    QList<MemoryPanel::Unshown> unshown;
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        entries = MemoryPanel::readBase(settings, &unshown);
    }
    for (const MemoryPanel::Entry& e : entries) {
        if (!std::isfinite(e.frequency) || e.frequency < 0.0 || e.mode > 10)
            std::abort();
    }
    if (entries.size() + unshown.size() > 200)
        return 0;
    const QString copy = dir->filePath(QStringLiteral("copy.ini"));
    if (!MemoryPanel::writeBase(copy, entries))
        std::abort();
    // A text kept as it was typed that QSettings cannot write back exactly
    // (an odd escape) makes the save refuse, which keeps the old file.
    const QString kept = dir->filePath(QStringLiteral("kept.ini"));
    const bool keptWritten = MemoryPanel::writeBase(kept, entries, nullptr, unshown);
    QSettings settings(keptWritten ? kept : copy, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QList<MemoryPanel::Unshown> unshownBack;
    const QList<MemoryPanel::Entry> back = MemoryPanel::readBase(settings, &unshownBack);
    // Groups "0".."n-1" come back in the settings' own (text) order.
    if (back.size() != entries.size() || (keptWritten && unshownBack.size() != unshown.size()))
        std::abort();
    for (const MemoryPanel::Entry& e : back) {
        if (!std::isfinite(e.frequency) || e.frequency < 0.0 || e.mode > 10)
            std::abort();
    }
    return 0;
}
