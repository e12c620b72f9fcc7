// The receive equalizer's settings reader (Equalizer::readSettings) on
// arbitrary settings file text: whatever the file holds, the read ends (no
// stored count makes it loop past the preset groups present), the preset
// list runs parallel to the preset box, every preset has 18 levels within
// -15 .. 15, the custom preset keeps its name and no named preset is listed
// twice.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader before
// the panel sees them; that reader is not ours to fuzz, so inputs holding one
// are skipped. Text values, "@ByteArray(...)" names and every key and count
// remain open to the fuzzer.
#include "Equalizer.h"
#include "ui_Equalizer.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// The application lives to the end of the process and is never destroyed:
// its destructor must not run among the exit handlers.
QApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;
}

// Full stacks for every allocation while leaks are checked: Qt's offscreen
// platform fills its font database through fontconfig on first use, and only
// a full stack shows the frames that tests/lsan.supp names for that
// process-long memory.
extern "C" const char* __asan_default_options()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options && std::strstr(options, "detect_leaks=0"))
        return "";
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    // The settings text goes to a scratch file of its own, never to the
    // program's settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_eqpresets-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    // Let the font and style machinery set itself up outside any input.
    Equalizer warmUp(nullptr);
    (void)warmUp.grab();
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
    Equalizer eq(nullptr);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Receiver0"));
        eq.readSettings(&settings);
        settings.endGroup();
    }
    QFile::remove(path);

    const QVector<Equalizer::Preset>& presets = eq.presets();
    if (presets.isEmpty() || presets.size() != eq.ui->cbRxEqProfile->count())
        std::abort();
    if (presets.first().name != QLatin1String("Custom"))
        std::abort();
    QSet<QString> names;
    for (int i = 0; i < presets.size(); ++i) {
        if (presets[i].levels.size() != Equalizer::bandCount)
            std::abort();
        for (int level : presets[i].levels) {
            if (level < -15 || level > 15)
                std::abort();
        }
        if (eq.ui->cbRxEqProfile->itemText(i) != presets[i].name)
            std::abort();
        if (names.contains(presets[i].name))
            std::abort();
        names.insert(presets[i].name);
    }
    const int current = eq.ui->cbRxEqProfile->currentIndex();
    if (current < 0 || current >= presets.size())
        std::abort();
    const QList<int> shown = eq.rxEqValue();
    if (shown.size() != Equalizer::bandCount)
        std::abort();
    return 0;
}
