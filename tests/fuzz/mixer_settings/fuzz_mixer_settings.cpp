// The mixer's settings and profile readers (tarvVolumeControl::readSettings,
// readProfile) on arbitrary settings file text: whatever the file holds, the
// volumes stay within -60..0 dB and the balances within -40..40, and what is
// written back reads back unchanged.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader, which
// is not ours to fuzz: such inputs are skipped.
#include "tarvVolumeControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
QApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;
tarvVolumeControl* mixer = nullptr;

void checkRanges()
{
    for (unsigned channel : {0u, 1u}) {
        const int v = mixer->volume(channel);
        const int b = mixer->balance(channel);
        if (v < -60 || v > 0 || b < -40 || b > 40)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    // The text goes to a scratch file of its own, never to the settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_mixer_settings-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    // No buses and no state hub: reading reaches only the sliders.
    mixer = new tarvVolumeControl(nullptr, 0, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    if (QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)).contains("@Variant("))
        return 0;
    const QString path = dir->filePath(QStringLiteral("in.ini"));
    const QString copy = dir->filePath(QStringLiteral("out.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    for (bool profile : {false, true}) {
        {
            QSettings settings(path, QSettings::IniFormat);
            if (profile)
                mixer->readProfile(&settings);
            else
                mixer->readSettings(&settings);
        }
        checkRanges();
        const int before[4] = {mixer->volume(0), mixer->volume(1), mixer->balance(0), mixer->balance(1)};
        QFile::remove(copy);
        {
            QSettings out(copy, QSettings::IniFormat);
            mixer->writeSettings(&out);
            out.sync();
        }
        {
            QSettings in(copy, QSettings::IniFormat);
            mixer->readSettings(&in);
        }
        const int after[4] = {mixer->volume(0), mixer->volume(1), mixer->balance(0), mixer->balance(1)};
        for (int i = 0; i < 4; ++i)
            if (before[i] != after[i])
                std::abort();
    }
    QFile::remove(path);
    return 0;
}
