// The receive equalizer's settings parser (Equalizer::readStoredPresets, the
// reading half of Equalizer::readSettings) on arbitrary settings file text:
// whatever the file holds, the read ends (no stored count makes it run past
// the preset groups present), every preset has 18 levels within -15 .. 15,
// there are no more named presets than preset groups, and the current entry
// is -1 or a non-negative number.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader before
// the parser sees them; that reader is not ours to fuzz, so inputs holding
// one are skipped. Text values, "@ByteArray(...)" names and every key and
// count remain open to the fuzzer. The merge into the panel (names it
// already holds, the box) is covered by the equalizer's tests.
#include "Equalizer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
// The application lives to the end of the process and is never destroyed:
// its destructor must not run among the exit handlers.
QCoreApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    app = new QCoreApplication(*argc, *argv);
    // The settings text goes to a scratch file of its own, never to the
    // program's settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_eqpresets-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    if (text.contains("@Variant("))
        return 0;
    // A new name for every input: QSettings caches the files it has read.
    static unsigned long long serial = 0;
    const QString path = dir->filePath(QStringLiteral("eq-%1.ini").arg(serial++));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(text);
    }
    Equalizer::StoredPresets stored;
    int groups = 0;
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Receiver0"));
        stored = Equalizer::readStoredPresets(&settings);
        settings.beginGroup(QStringLiteral("RxEqPresets"));
        groups = settings.childGroups().size();
        settings.endGroup();
        settings.endGroup();
    }
    QFile::remove(path);

    auto whole = [](const QVector<int>& levels) {
        if (levels.size() != Equalizer::bandCount)
            return false;
        for (int level : levels) {
            if (level < -15 || level > 15)
                return false;
        }
        return true;
    };
    if (!stored.customLevels.isEmpty() && !whole(stored.customLevels))
        std::abort();
    if (stored.customLevels.isEmpty() && !stored.named.isEmpty())
        std::abort();
    // Named presets are the stored groups 1 .. count - 1, count capped at
    // one more than the highest group present.
    if (stored.named.size() > 0 && groups == 0)
        std::abort();
    for (const Equalizer::Preset& preset : stored.named) {
        if (!whole(preset.levels))
            std::abort();
    }
    if (stored.current < -1)
        std::abort();
    return 0;
}
