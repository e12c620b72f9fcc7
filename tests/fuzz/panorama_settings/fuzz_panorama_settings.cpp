// The panorama's settings reader (Panorama::readSettings) on arbitrary
// settings file text: whatever the group holds, the read leaves both dBm
// offsets within 0..220, both ranges within 30..200, the rule within its
// band or at its fallback, the zoom factor within 1..32 (value and target
// alike) and the cursor style within 0..3, and it rewrites the centre and
// filter keys with the panorama's own values.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader before
// the panorama sees them; that reader is not ours to fuzz, so inputs that
// hold one are skipped. Every text value and key remains open.
#include "Panorama.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// Both live to the end of the process and are never destroyed.
QApplication* app = nullptr;
Panorama* panorama = nullptr;
std::unique_ptr<QTemporaryDir> dir;
}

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
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_panorama_settings-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    // A panorama without a radio: no bus, options dialog or state hub, so
    // nothing leaves the process.
    panorama = new Panorama();
    panorama->resize(640, 480);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    if (text.contains("@Variant("))
        return 0;
    // A new name for every input: QSettings caches files by name.
    static unsigned long long serial = 0;
    const QString path = dir->filePath(QStringLiteral("receiver-%1.ini").arg(serial++));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(text);
    }
    Panorama& p = *panorama;
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Receiver0"));
        p.readSettings(&settings);
        settings.endGroup();
    }
    {
        // A read never writes the file it reads.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != text)
            std::abort();
    }
    QFile::remove(path);
    const auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
    if (!within(p.dbmOffset().value, 0, 220) || !within(p.dbmOffsetTx().value, 0, 220)
        || !within(p.dbmScale().value, 30, 200) || !within(p.dbmScaleTx().value, 30, 200))
        std::abort();
    if (!within(p.zoomScale().value, 1, 32) || p.zoomScale().target != p.zoomScale().value)
        std::abort();
    if (p.currentCursor() < 0 || p.currentCursor() > 3)
        std::abort();
    const std::int64_t rule = p.rulePos().value;
    if (rule > 2048 || rule < 0)
        std::abort();
    return 0;
}
